// Output on Windows file semantics and threads: replacing and not replacing files through the C
// runtime's renames, a read-only target, quick saves racing for one name, and the job threads posting
// their messages to a real window.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <thread>

#include "app/app_messages.h"
#include "common/latch.h"
#include "common/utf.h"
#include "output/clipboard_win.h"
#include "output/codec_support.h"
#include "output/image_file.h"
#include "output/output_jobs_win.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Saves images into a folder per test and reads them back, then runs the same work through the
// background jobs. Several file tests compare the folder's complete name list, so a leftover
// temporary file fails them too. The job tests keep one order: take a new generation, tell the
// slot to await it, start the job, wait for its posted message, then take the result under that
// generation.
fs::path scratch(const std::string& name) {
    return test::scratch_folder(name, fs::temp_directory_path() / "velmora-tests");
}

TEST(OutputFiles, ReplacingKeepsTheOldFileUntilTheNewOneIsWhole) {
    const fs::path dir = scratch("win_replace");
    test::write_file(dir / "a.png", "OLD");
    // JPEG stores its dimensions in 16 bits, so 70000 rows cannot be encoded. The write must fail
    // and leave no a.jpg behind.
    auto tall = StraightRgbaImage::create(1, 70000);
    ASSERT_TRUE(tall);
    EXPECT_FALSE(write_image_file(*tall, dir / "a.jpg"));
    EXPECT_FALSE(fs::exists(dir / "a.jpg"));
    const StraightRgbaImage img = test::sample_image(9, 7, true);
    ASSERT_TRUE(write_image_file(img, dir / "a.png"));
    auto back = test::decode_png(test::read_file(dir / "a.png"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(test::same_pixels(img, *back));
    EXPECT_EQ(test::folder_names(dir), std::vector<std::string>{"a.png"});
}

TEST(OutputFiles, AReadOnlyFileIsNotReplaced) {
    const fs::path dir = scratch("win_readonly");
    test::write_file(dir / "ro.png", "OLD");
    fs::permissions(dir / "ro.png", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_FALSE(write_image_file(test::sample_image(2, 2, false), dir / "ro.png"));
    EXPECT_EQ(test::read_file(dir / "ro.png"), std::vector<std::uint8_t>({'O', 'L', 'D'}));
    EXPECT_EQ(test::folder_names(dir), std::vector<std::string>{"ro.png"});
    // Windows refuses to delete a read-only file, so write access is given back for later clean-up
    // of the folder.
    fs::permissions(dir / "ro.png", fs::perms::owner_write, fs::perm_options::add);
}

TEST(OutputFiles, PlacingUnderANewNameNeverReplaces) {
    const fs::path dir = scratch("win_place");
    // Both files are prepared before either is placed, so both aim at x.png while the name is
    // still free.
    auto first = prepare_image_file(test::sample_image(3, 3, false, 1), dir / "x.png");
    auto second = prepare_image_file(test::sample_image(3, 3, false, 2), dir / "x.png");
    ASSERT_TRUE(first && second);
    auto a = first->place_new(dir / "x.png");
    auto b = second->place_new(dir / "x.png");
    // The outer result says whether the attempt worked, the inner bool whether the name was won. A
    // taken name is therefore a false value and not an error.
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(*a);
    EXPECT_FALSE(*b);
    // Losing a name does not use up the prepared file; it can still be placed under another one.
    auto c = second->place_new(dir / "x-1.png");
    ASSERT_TRUE(c);
    EXPECT_TRUE(*c);
    EXPECT_EQ(test::folder_names(dir), (std::vector<std::string>{"x-1.png", "x.png"}));
}

TEST(OutputFiles, QuickSavesAtTheSameTimeNeverShareAName) {
    const fs::path dir = scratch("win_race");
    constexpr int kJobs = 8;
    std::vector<StraightRgbaImage> images;
    for (int i = 0; i < kJobs; ++i) images.push_back(test::sample_image(48, 48, false, 50 + i));
    OutputEffects fx = system_output_effects();
    // A fixed time keeps the clock from telling the names apart, so all eight jobs want "same".
    fx.now = [] { return FileNameTime{{2026, 3, 5, 9, 4, 7}, 1}; };
    QuickSaveConfig config;
    config.dir = dir.string();
    config.name = "same";
    // Each thread writes only its own element, so no lock is needed. An element that is never
    // written reports "not run".
    std::vector<Result<std::string>> results(kJobs, fail("not run"));
    // The latch opens when the eighth thread arrives, which makes the saves start as close
    // together as possible.
    Latch start(kJobs);
    {
        // The jthreads join at the end of this scope, so the results are complete before they are
        // read below.
        std::vector<std::jthread> threads;
        for (int i = 0; i < kJobs; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                results[i] = quick_save_image(images[i], config, fx);
            });
    }
    std::set<std::string> paths;
    for (int i = 0; i < kJobs; ++i) {
        ASSERT_TRUE(results[i]) << results[i].error();
        paths.insert(*results[i]);
        auto back = test::decode_png(test::read_file(fs::path(to_wide(*results[i]))));
        ASSERT_TRUE(back) << *results[i];
        // Comparing with the job's own image catches a path that holds another job's picture.
        EXPECT_TRUE(test::same_pixels(images[i], *back));
    }
    // The set drops duplicates, so its size is 8 only if all the paths differ.
    EXPECT_EQ(paths.size(), std::size_t{kJobs});
    EXPECT_TRUE(paths.count((dir / "same.png").string()));
}

// A message-only window on the test thread and a wait for one posted message.
class Receiver {
  public:
    Receiver() {
        // STATIC is a predefined window class, so nothing has to be registered. Messages can be
        // read only on the thread that created the window, so wait_for must run on that thread
        // too.
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~Receiver() { DestroyWindow(window_); }
    WindowHandle handle() const { return reinterpret_cast<WindowHandle>(window_); }
    // Removes this window's queued messages, dropping those with another number. The first match
    // ends the wait, and it counts as success only if both of its parameters are 0.
    bool wait_for(UINT message, DWORD timeout_ms = 20000) {
        const DWORD end = GetTickCount() + timeout_ms;
        for (;;) {
            MSG msg;
            while (PeekMessageW(&msg, window_, 0, 0, PM_REMOVE))
                if (msg.message == message) return msg.wParam == 0 && msg.lParam == 0;
            const DWORD now = GetTickCount();
            if (now >= end) return false;
            // Sleeps until a message is posted or the remaining time is over: with end at 20000
            // and now at 5000, at most 15000 ms. The return value is not needed, because the loop
            // checks the queue and the time again. The test above keeps the unsigned subtraction
            // from wrapping below zero.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_POSTMESSAGE);
        }
    }

  private:
    HWND window_ = nullptr;
};

TEST(OutputJobsWin, QuickSaveThreadStoresThePathAndPosts) {
    const fs::path dir = scratch("win_job");
    Receiver overlay;
    ASSERT_NE(overlay.handle(), 0u);
    QuickSaveConfig config;
    // The test does not create sub, so the save has to. The trailing backslash must not be doubled
    // in the stored path.
    config.dir = dir.string() + "\\sub\\";
    config.name = "job_$yyyy$";
    config.format = SaveFormat::Jpg;
    const std::uint64_t g = new_result_generation();
    // The slot learns which generation to expect before the thread starts, so even a very quick
    // job finds it ready.
    quick_save_job_slot().await(g);
    start_quick_save_job(QuickSaveJob{test::sample_image(16, 16, false), config, overlay.handle(), g});
    ASSERT_TRUE(overlay.wait_for(WM_APP_QUICK_SAVE_DONE));
    auto stored = quick_save_job_slot().take(g);
    // stored is empty if the slot had nothing for this generation; the value inside it is the
    // save's own success or error.
    ASSERT_TRUE(stored && *stored) << (stored ? stored->error() : "empty");
    // Only the start and the end of the path are checked, so the test does not depend on what
    // $yyyy$ turns into.
    EXPECT_TRUE(stored->value().starts_with((dir / "sub" / "job_").string())) << **stored;
    EXPECT_TRUE(stored->value().ends_with(".jpg"));
    EXPECT_TRUE(test::decode_jpeg(test::read_file(fs::path(to_wide(**stored)))));
}

TEST(OutputJobsWin, CopyThreadStoresTheResultAndPosts) {
    Receiver overlay;
    const std::uint64_t g = new_result_generation();
    copy_job_slot().await(g);
    start_copy_job(CopyJob{test::sample_image(7, 3, false), overlay.handle(), g});
    ASSERT_TRUE(overlay.wait_for(WM_APP_COPY_DONE));
    auto stored = copy_job_slot().take(g);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(*stored) << stored->error();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
}

TEST(OutputJobsWin, FileNameClockAgreesWithTheSystem) {
    const FileNameTime t = now_for_file_name();
    SYSTEMTIME st{};
    GetLocalTime(&st);
    // Minutes counted from the day of the month, so midnight is no jump: day 5 at 23:59 gives 8639
    // and day 6 at 00:00 gives 8640. The two clocks are read one after the other, hence the
    // tolerance of one minute.
    const auto minutes = [](int d, int h, int m) { return (d * 24 + h) * 60 + m; };
    EXPECT_EQ(t.local.year, st.wYear);
    EXPECT_LE(
        std::abs(minutes(st.wDay, st.wHour, st.wMinute) - minutes(t.local.day, t.local.hour, t.local.minute)),
        1);
    EXPECT_LE(
        std::llabs(static_cast<long long>(t.unix_ms / 1000) - static_cast<long long>(std::time(nullptr))), 2);
}

}  // namespace
}  // namespace velmora
