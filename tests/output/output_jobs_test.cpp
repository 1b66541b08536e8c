// Output jobs with recording effects: what each job writes, stores in its slot, posts and shows, and
// quick saves racing for the same name.
#include "output/output_jobs.h"

#include <gtest/gtest.h>

#include <latch>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "app/app_messages.h"
#include "i18n/texts.h"
#include "output/codec_support.h"
#include "output/image_file.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::folder_names;
using test::sample_image;

// Runs the output jobs with effects that record their calls in place of a real clipboard, windows
// and clock, then checks files, slots, posts and error boxes. A job that somebody waits for
// follows a fixed order: new_result_generation gives a round, await registers it in the slot, the
// job stores its result under that round and posts a message, and take collects it. If the round
// is no longer awaited, the job posts nothing and shows a failure itself. The main window slot is
// shared by the whole process, so tests that set it clear it at the end.
const FileNameTime kTime{{2026, 3, 5, 9, 4, 7}, 1772701447123};

// The effects capture a pointer to this object, so it must stay alive and in place while a job can
// still call them. The mutex covers the lists and the counter because the racing quick saves share
// one recorder.
struct Recorder {
    std::mutex m;
    std::vector<std::pair<WindowHandle, std::uint32_t>> posts;
    std::vector<std::pair<std::optional<WindowHandle>, std::string>> boxes;
    int copies = 0;
    std::optional<std::string> copy_error;  // set: every copy fails with it

    // Without an argument the jobs see an empty environment, and every variable lookup returns
    // nullopt.
    OutputEffects effects(std::map<std::string, std::string> env = {}) {
        return OutputEffects{
            .copy_image = [this](const StraightRgbaImage&) -> Result<void> {
                std::lock_guard l(m);
                // Counted before the error check, so failed attempts are included: a copy that
                // fails still leaves copies at 1.
                ++copies;
                if (copy_error) return fail(*copy_error);
                return ok();
            },
            .post =
                [this](WindowHandle w, std::uint32_t msg) {
                    std::lock_guard l(m);
                    posts.emplace_back(w, msg);
                },
            .show_error =
                [this](std::optional<WindowHandle> owner, std::string_view text) {
                    std::lock_guard l(m);
                    // The text arrives as a view that may end with the call, so the recorder keeps
                    // its own copy.
                    boxes.emplace_back(owner, std::string(text));
                },
            .now = [] { return kTime; },
            .env = [env = std::move(env)](std::string_view n) -> std::optional<std::string> {
                auto it = env.find(std::string(n));
                if (it == env.end()) return std::nullopt;
                return it->second;
            },
        };
    }
};

fs::path scratch(const std::string& name) { return test::scratch_folder(name, VELMORA_TEST_OUT); }

// Sets only the folder, the name and the rule. The format keeps its default, which the expected
// names below show to be PNG.
QuickSaveConfig quick(const fs::path& dir, std::string name, OnExist on_exist = OnExist::Rename) {
    QuickSaveConfig c;
    c.dir = dir.string();
    c.name = std::move(name);
    c.on_exist = on_exist;
    return c;
}

// As with the file errors, an empty `e` gives the part of the text before the reason, for prefix
// comparison.
std::string with_e(OverlayText id, std::string_view e) {
    return fill_placeholders(overlay_text(id), {{"e", e}});
}

TEST(OutputJobs, QuickSaveAppliesTheOnExistRule) {
    struct Case {
        OnExist rule;
        std::vector<const char*> present;
        const char* written;
    };
    // Rename takes the lowest free number rather than one past the highest: with shot.png and
    // shot-2.png present, the gap shot-1.png is filled. Overwrite ignores the numbered files and
    // writes the plain name.
    const Case cases[] = {
        {OnExist::Rename, {}, "shot.png"},
        {OnExist::Rename, {"shot.png"}, "shot-1.png"},
        {OnExist::Rename, {"shot.png", "shot-1.png"}, "shot-2.png"},
        {OnExist::Rename, {"shot.png", "shot-2.png"}, "shot-1.png"},
        {OnExist::Overwrite, {"shot.png", "shot-1.png"}, "shot.png"},
    };
    int k = 0;
    for (const Case& c : cases) {
        // Each case gets its own folder, since files left by an earlier one would change which
        // name is free.
        const fs::path dir = scratch("quick_rule_" + std::to_string(k++));
        for (const char* p : c.present) test::write_file(dir / p, "OLD");
        Recorder rec;
        // The job owns the image it is given. The same size and seed produce equal bytes, so this
        // second image serves for the comparison.
        const StraightRgbaImage img = sample_image(6, 5, false);
        const std::uint64_t g = new_result_generation();
        // Must come before the job runs: for a round that is not awaited the job would store no
        // result here and post nothing.
        quick_save_job_slot().await(g);
        run_quick_save_job(QuickSaveJob{sample_image(6, 5, false), quick(dir, "shot", c.rule), 42, g},
                           rec.effects());
        auto stored = quick_save_job_slot().take(g);
        // Two layers are tested: the outer value says whether the slot held a result, the inner
        // one whether the save succeeded.
        ASSERT_TRUE(stored && *stored) << (stored ? stored->error() : "empty slot");
        EXPECT_EQ(**stored, (dir / c.written).string());
        ASSERT_EQ(rec.posts.size(), 1u);
        EXPECT_EQ(rec.posts[0], (std::pair<WindowHandle, std::uint32_t>{42, WM_APP_QUICK_SAVE_DONE}));
        auto back = test::decode_png(test::read_file(dir / c.written));
        ASSERT_TRUE(back) << c.written;
        EXPECT_TRUE(test::same_pixels(img, *back));
        // Rename adds one file to those present and Overwrite adds none, so a leftover temporary
        // file breaks the count under either rule.
        EXPECT_EQ(folder_names(dir).size(), c.present.size() + (c.rule == OnExist::Rename ? 1 : 0));
    }
}

TEST(OutputJobs, QuickSaveFailuresAreLocalizedAndWriteNothing) {
    const fs::path dir = scratch("quick_fail");
    // A plain file where a parent folder is needed makes creating `sub` below it fail.
    test::write_file(dir / "file", "x");
    struct Case {
        QuickSaveConfig config;
        std::string error_prefix;
    };
    const std::string folder = (dir / "file" / "sub").string();
    // The name is checked with its extension attached, which is why the error for a:b shows
    // a:b.png. The control character case has a text without placeholders, so the whole message is
    // known.
    const Case cases[] = {
        {quick(dir / "file" / "sub", "shot"),
         fill_placeholders(settings_text(SettingsText::CreateFolderFailed), {{"dir", folder}, {"e", ""}})},
        {quick(dir, "a:b"), settings_text_with(SettingsText::FileNameInvalidCharacters, {"name", "a:b.png"})},
        {quick(dir, "a\x01"), std::string(settings_text(SettingsText::FileNameControlCharacters))},
    };
    for (const Case& c : cases) {
        Recorder rec;
        const std::uint64_t g = new_result_generation();
        quick_save_job_slot().await(g);
        run_quick_save_job(QuickSaveJob{sample_image(2, 2, false), c.config, 7, g}, rec.effects());
        auto stored = quick_save_job_slot().take(g);
        ASSERT_TRUE(stored && !*stored);
        EXPECT_TRUE(stored->error().starts_with(c.error_prefix)) << stored->error();
        EXPECT_EQ(rec.posts.size(), 1u);  // the overlay hears of failures too
        EXPECT_EQ(rec.copies, 0);
        // Only the blocking file remains: the rejected names left neither an image nor a temporary
        // file.
        EXPECT_EQ(folder_names(dir), std::vector<std::string>{"file"});
    }
}

TEST(OutputJobs, QuickSaveReportsThePathWhenTheExtraCopyFails) {
    const fs::path dir = scratch("quick_copy");
    Recorder rec;
    // Makes the extra copy fail while the save itself can succeed, which separates the two
    // outcomes.
    rec.copy_error = "OpenClipboard failed: busy";
    QuickSaveConfig config = quick(dir, "c");
    config.also_copy = true;
    config.format = SaveFormat::Webp;
    const std::uint64_t g = new_result_generation();
    quick_save_job_slot().await(g);
    run_quick_save_job(QuickSaveJob{sample_image(3, 3, true), config, 1, g}, rec.effects());
    auto stored = quick_save_job_slot().take(g);
    // The stored result is the path of the saved file; the failed copy does not turn it into an
    // error, and no box is shown either.
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ(**stored, (dir / "c.webp").string());
    EXPECT_EQ(rec.copies, 1);
    EXPECT_TRUE(rec.boxes.empty());
}

TEST(OutputJobs, QuickSavesAtTheSameTimeNeverShareAName) {
    const fs::path dir = scratch("quick_race");
    test::write_file(dir / "same.png", "OLD");  // every job starts from the same numbered guess
    constexpr int kJobs = 12;
    std::vector<StraightRgbaImage> images;
    // Seeds 100 to 111 give each job different noise, so a file holding another job's image would
    // not match.
    for (int i = 0; i < kJobs; ++i) images.push_back(sample_image(64, 64, false, 100 + i));
    Recorder rec;
    const OutputEffects fx = rec.effects();
    // Sized in advance so that each thread assigns only its own element and nothing reallocates. A
    // job that never ran would show up as "not run".
    std::vector<Result<std::string>> results(kJobs, fail("not run"));
    // Holds every thread until the twelfth has arrived, so that the saves start together and
    // compete for the same names.
    std::latch start(kJobs);
    {
        // The jthreads join when this block ends, so all results are complete before they are read
        // below.
        std::vector<std::jthread> threads;
        for (int i = 0; i < kJobs; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                results[i] = quick_save_image(images[i], quick(dir, "same"), fx);
            });
    }
    std::set<std::string> paths;
    for (int i = 0; i < kJobs; ++i) {
        ASSERT_TRUE(results[i]) << results[i].error();
        paths.insert(*results[i]);
        // Each name holds the image of the job that reported it, whole.
        auto back = test::decode_png(test::read_file(*results[i]));
        ASSERT_TRUE(back);
        EXPECT_TRUE(test::same_pixels(images[i], *back)) << *results[i];
    }
    // The set drops duplicates, so twelve entries mean twelve different names. The folder then
    // holds 13 files, the untouched same.png included.
    EXPECT_EQ(paths.size(), std::size_t{kJobs});
    EXPECT_EQ(folder_names(dir).size(), std::size_t{kJobs} + 1);
    EXPECT_EQ(test::read_file(dir / "same.png"), std::vector<std::uint8_t>({'O', 'L', 'D'}));
}

TEST(OutputJobs, ANameTakenAfterTheCheckIsNotReplaced) {
    const fs::path dir = scratch("place_race");
    // Both images are prepared for the same name before either is placed, the state two racing
    // jobs reach when each has found the name free.
    auto first = prepare_image_file(sample_image(4, 4, false, 1), dir / "x.png");
    auto second = prepare_image_file(sample_image(4, 4, false, 2), dir / "x.png");
    ASSERT_TRUE(first && second);
    // place_new separates two outcomes that are not errors: true when the file took the name,
    // false when the name was already in use. The caller can then try another name, while a real
    // failure arrives as an error.
    auto a = first->place_new(dir / "x.png");
    auto b = second->place_new(dir / "x.png");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(*a);
    EXPECT_FALSE(*b);
    auto back = test::decode_png(test::read_file(dir / "x.png"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(test::same_pixels(sample_image(4, 4, false, 1), *back));
    second = fail("dropped");  // removes its temporary file
    EXPECT_EQ(folder_names(dir), std::vector<std::string>{"x.png"});
}

TEST(OutputJobs, CopyJobStoresItsResultAndPosts) {
    for (const bool fails : {false, true}) {
        Recorder rec;
        if (fails) rec.copy_error = "OpenClipboard failed: busy";
        const std::uint64_t g = new_result_generation();
        copy_job_slot().await(g);
        run_copy_job(CopyJob{sample_image(2, 2, false), 9, g}, rec.effects());
        auto stored = copy_job_slot().take(g);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->has_value(), !fails);
        if (fails) {
            EXPECT_EQ(stored->error(), "OpenClipboard failed: busy");  // raw: the overlay wraps it
        }
        // The message goes to the window named in the job, 9, after success and failure alike; it
        // carries no result, so the receiver has to look in the slot.
        EXPECT_EQ(rec.posts, (std::vector<std::pair<WindowHandle, std::uint32_t>>{{9, WM_APP_COPY_DONE}}));
    }
}

// A job whose overlay stopped waiting (closed after its timeout, or recaptured) posts nothing: its result
// cannot end a newer session, and a failure is shown by the job itself.
TEST(OutputJobs, ResultsNobodyWaitsForAreReportedByTheJob) {
    main_window_slot().set(WindowHandle{77});
    // Two rounds stand for two sessions: the job below still carries the old one while the slot
    // already waits for the new one.
    const std::uint64_t old_round = new_result_generation();
    const std::uint64_t new_round = new_result_generation();
    for (const bool fails : {false, true}) {
        Recorder rec;
        if (fails) rec.copy_error = "OpenClipboard failed: busy";
        copy_job_slot().await(new_round);
        run_copy_job(CopyJob{sample_image(2, 2, false), 9, old_round}, rec.effects());
        EXPECT_TRUE(rec.posts.empty());
        // take returns nothing, so the late result did not fill the slot, and the newer round can
        // still receive its own.
        EXPECT_FALSE(copy_job_slot().take(new_round));  // the newer copy is still awaited
        if (fails) {
            ASSERT_EQ(rec.boxes.size(), 1u);
            // The box belongs to the main window, 77, and not to window 9 of the job, whose
            // session is over.
            EXPECT_EQ(rec.boxes[0].first, std::optional<WindowHandle>(77));
            EXPECT_EQ(rec.boxes[0].second, with_e(OverlayText::CopyFailed, "OpenClipboard failed: busy"));
        } else {
            EXPECT_TRUE(rec.boxes.empty());
        }
    }
    {
        Recorder rec;
        const fs::path dir = scratch("quick_late");
        test::write_file(dir / "file", "x");
        // This time the job's round equals the one registered, but the wait has been given up, so
        // a matching number alone must not lead to a post.
        quick_save_job_slot().await(new_round);
        (void)quick_save_job_slot().abandon(new_round);  // the overlay closed
        run_quick_save_job(QuickSaveJob{sample_image(2, 2, false), quick(dir / "file" / "sub", "s"), 7, new_round},
                           rec.effects());
        EXPECT_TRUE(rec.posts.empty());
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_TRUE(rec.boxes[0].second.starts_with(with_e(OverlayText::QuickSaveFailed, ""))) << rec.boxes[0].second;
    }
    // Cleared so that later tests in this process do not find handle 77 as the owner of their
    // boxes.
    main_window_slot().set(std::nullopt);
}

TEST(OutputJobs, SaveAndPinJobsReportFailuresInBoxes) {
    const fs::path dir = scratch("boxes");
    main_window_slot().set(WindowHandle{77});
    const std::string unsupported =
        fill_placeholders(app_text(AppText::UnsupportedImageFormat), {{"ext", "bmp"}});
    {
        Recorder rec;
        run_save_as_job(SaveJob{sample_image(2, 2, false), dir / "a.bmp"}, rec.effects());
        // Shares the recorder with the failing save above. A successful save shows nothing, so the
        // single box belongs to the .bmp job.
        run_pin_save_job(SaveJob{sample_image(2, 2, false), dir / "ok.png"}, rec.effects());
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].first, std::nullopt);  // save as: no owner
        EXPECT_EQ(rec.boxes[0].second, with_e(OverlayText::SaveFailed, unsupported));
        EXPECT_TRUE(fs::exists(dir / "ok.png"));
    }
    {
        Recorder rec;
        // With no file involved, the copy error is all that can be reported; it is wrapped in the
        // text for pins, not in the general copy text.
        rec.copy_error = "EmptyClipboard failed";
        run_pin_copy_job(sample_image(2, 2, false), rec.effects());
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].first, WindowHandle{77});
        EXPECT_EQ(rec.boxes[0].second, with_e(OverlayText::PinCopyFailed, "EmptyClipboard failed"));
    }
    main_window_slot().set(std::nullopt);
}

TEST(OutputJobs, LongshotResultIsSavedEvenWhenTheCopyFails) {
    const fs::path home = scratch("longshot");
    main_window_slot().set(WindowHandle{5});
    Recorder rec;
    rec.copy_error = "OpenClipboard failed: busy";
    const StraightRgbaImage img = sample_image(3, 40000, false);  // taller than any canvas
    // Without a path the job has to build one itself from the USERPROFILE variable and the
    // recorded clock.
    run_longshot_output_job(LongshotOutputJob{sample_image(3, 40000, false), std::nullopt},
                            rec.effects({{"USERPROFILE", home.string()}}));
    // Exactly one box, for the copy: the save still ran afterwards and succeeded without a
    // message.
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0],
              (std::pair<std::optional<WindowHandle>, std::string>{
                  WindowHandle{5}, with_e(OverlayText::CopyFailed, "OpenClipboard failed: busy")}));
    // Hour 9, minute 4 and second 7 are padded to 090407. The scratch folder started empty, so the
    // job must also have created both folders below it.
    const fs::path file = home / "Pictures" / "velmora" / "velmora-20260305-090407.png";
    auto back = test::decode_png(test::read_file(file));
    ASSERT_TRUE(back);
    EXPECT_TRUE(test::same_pixels(img, *back));

    // A given path is used as it is; a write failure is the second box.
    Recorder rec2;
    // The folder of a given path is not created, unlike that of the default path, so this write
    // fails.
    run_longshot_output_job(LongshotOutputJob{sample_image(2, 2, false), home / "missing" / "x.png"},
                            rec2.effects());
    // This recorder has no copy error set, so the copy succeeds and the write failure is the only
    // box.
    ASSERT_EQ(rec2.boxes.size(), 1u);
    const std::string shown = (home / "missing" / "x.png").string();
    const std::string write_failed =
        fill_placeholders(app_text(AppText::FileWriteFailed), {{"path", shown}, {"e", ""}});
    // The texts are nested: the file error fills {e} of the save error. Both end with their
    // reason, so the combination still works as a prefix.
    EXPECT_TRUE(rec2.boxes[0].second.starts_with(with_e(OverlayText::SaveFailed, write_failed)))
        << rec2.boxes[0].second;
    main_window_slot().set(std::nullopt);
}


}  // namespace
}  // namespace velmora
