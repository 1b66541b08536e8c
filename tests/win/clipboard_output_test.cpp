// The clipboard under Wine: an image read back as CF_DIB, as "PNG" and through X with xclip; texts in
// and out with their bounds; the "PNG" left off when something else was copied meanwhile; and the
// retries while another thread or another process holds the clipboard open.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/utf.h"
#include "output/clipboard_win.h"
#include "output/codec_support.h"
#include "output/dib_block.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

UINT png_format() { return RegisterClipboardFormatW(L"PNG"); }

// Runs xclip from inside Wine through /bin/sh (the Z: drive maps the Unix root). Wine hands a Unix child
// neither a usable process handle nor our pipe handles, so the output goes to a file and the shell
// writes the exit code to a second file when xclip is done.
std::optional<std::vector<std::uint8_t>> run_xclip(const std::string& args) {
    static int counter = 0;
    const std::string base =
        "/tmp/velmora-xclip-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    const std::wstring out_file = L"Z:" + to_wide(base + ".out"), rc_file = L"Z:" + to_wide(base + ".rc");
    std::wstring cmd =
        to_wide("/bin/sh -c \"/usr/bin/xclip -selection clipboard -o " + args + " >" + base +
                ".out 2>/dev/null; echo $? >" + base + ".rc.part; mv " + base + ".rc.part " + base + ".rc\"");
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(L"Z:\\bin\\sh", cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return std::nullopt;
    const fs::path rc(rc_file), out(out_file);
    for (int i = 0; i < 1000 && !fs::exists(rc); ++i) Sleep(10);
    const auto code = test::read_file(rc);
    auto bytes = test::read_file(out);
    std::error_code ec;
    fs::remove(rc, ec);
    fs::remove(out, ec);
    if (code.empty() || code[0] != '0') return std::nullopt;
    return bytes;
}

// The X side picks up a new clipboard owner asynchronously: ask until it answers (or 10 s pass).
std::optional<std::vector<std::uint8_t>> xclip_out(const char* target) {
    for (int i = 0; i < 50; ++i) {
        if (auto out = run_xclip(std::string("-t ") + target); out && !out->empty()) return out;
        Sleep(200);
    }
    return std::nullopt;
}

bool xclip_available() {
    return std::getenv("DISPLAY") && GetFileAttributesW(L"Z:\\usr\\bin\\xclip") != INVALID_FILE_ATTRIBUTES;
}

std::optional<StraightRgbaImage> clipboard_dib() {
    auto bytes = clipboard_read_bytes(CF_DIB);
    if (!bytes) return std::nullopt;
    auto image = decode_dib_block(*bytes);
    if (!image) return std::nullopt;
    return std::move(*image);
}

bool same(const StraightRgbaImage& a, const StraightRgbaImage& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.bytes().begin(), a.bytes().end(), b.bytes().begin(), b.bytes().end());
}

TEST(ClipboardOutput, ImageReadsBackAsDibAsPngAndThroughX) {
    // Partly transparent: the PNG keeps straight alpha, the DIB carries the same fourth byte.
    const StraightRgbaImage img = test::sample_image(37, 23, true);
    ASSERT_TRUE(clipboard_set_image(img));

    auto dib = clipboard_dib();
    ASSERT_TRUE(dib);
    EXPECT_TRUE(same(*dib, img));

    auto png = clipboard_read_bytes(png_format());
    ASSERT_TRUE(png);
    auto decoded = test::decode_png(*png);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(test::same_pixels(img, *decoded));

    if (!xclip_available()) GTEST_SKIP() << "no X display or xclip";
    auto from_x = xclip_out("image/png");
    ASSERT_TRUE(from_x);
    EXPECT_EQ(*from_x, *png);  // byte-exact through the X selection
    auto x_decoded = test::decode_png(*from_x);
    ASSERT_TRUE(x_decoded);
    EXPECT_TRUE(test::same_pixels(img, *x_decoded));
}

TEST(ClipboardOutput, OnePixelIsAFortyFourByteDib) {
    ASSERT_TRUE(clipboard_set_image(test::make_image(1, 1, {1, 2, 3, 255})));
    auto bytes = clipboard_read_bytes(CF_DIB);
    ASSERT_TRUE(bytes);
    ASSERT_GE(bytes->size(), 44u);
    std::int32_t height = 0;
    std::uint32_t image_size = 0;
    std::memcpy(&height, bytes->data() + 8, 4);
    std::memcpy(&image_size, bytes->data() + 20, 4);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(image_size, 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin() + 40, bytes->begin() + 44),
              (std::vector<std::uint8_t>{3, 2, 1, 255}));
}

TEST(ClipboardOutput, TextGoesInAndComesOut) {
    const std::string text = "h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9D\x84\x9E";  // héllo ✓ and a non-BMP clef
    ASSERT_TRUE(clipboard_set_text(text));
    EXPECT_EQ(clipboard_get_text(), text);
    if (xclip_available()) {
        auto from_x = xclip_out("UTF8_STRING");
        ASSERT_TRUE(from_x);
        EXPECT_EQ(std::string(from_x->begin(), from_x->end()), text);
    }

    // An empty text is a single 0 unit.
    ASSERT_TRUE(clipboard_set_text(""));
    auto raw = clipboard_read_bytes(CF_UNICODETEXT);
    ASSERT_TRUE(raw);
    ASSERT_GE(raw->size(), 2u);
    EXPECT_EQ((*raw)[0], 0);
    EXPECT_EQ((*raw)[1], 0);
    EXPECT_EQ(clipboard_get_text(), std::string());
}

// Puts a CF_UNICODETEXT block of exactly these units, without a terminating 0.
void put_raw_text(const std::u16string& units) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, units.size() * 2);
    ASSERT_TRUE(h);
    std::memcpy(GlobalLock(h), units.data(), units.size() * 2);
    GlobalUnlock(h);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (!SetClipboardData(CF_UNICODETEXT, h)) GlobalFree(h);
    CloseClipboard();
}

TEST(ClipboardOutput, ReadingTextStaysInsideItsBounds) {
    // No terminator: the block's size ends the text (Wine cuts the last unit to terminate it).
    put_raw_text(u"abc");
    auto t = clipboard_get_text();
    ASSERT_TRUE(t);
    EXPECT_TRUE(std::string("abc").starts_with(*t)) << *t;
    EXPECT_GE(t->size(), 2u);

    std::u16string longer(0x100000 + 10, u'x');
    longer.push_back(u'\0');
    put_raw_text(longer);
    auto l = clipboard_get_text();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->size(), 0x100000u);  // at most 1,048,576 units

    put_raw_text(std::u16string{u'a', char16_t(0xD800), u'b', u'\0'});
    EXPECT_EQ(clipboard_get_text(),
              "a\xEF\xBF\xBD"
              "b");  // a lone surrogate becomes U+FFFD
}

TEST(ClipboardOutput, PngIsNotAttachedToWhatWasCopiedMeanwhile) {
    ClipboardImageOptions options;
    options.before_png_step = [] { ASSERT_TRUE(clipboard_set_text("copied meanwhile")); };
    ASSERT_TRUE(clipboard_set_image(test::sample_image(8, 8, false), options));
    EXPECT_FALSE(IsClipboardFormatAvailable(png_format()));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_EQ(clipboard_get_text(), "copied meanwhile");
}

// Opens the clipboard for a window of its own: Wine lets two threads that both open it without a
// window share it, Windows does not; with a window the exclusion is the same on both.
HWND open_clipboard_with_window() {
    HWND w = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (w && OpenClipboard(w)) return w;
    if (w) DestroyWindow(w);
    return nullptr;
}

// Holds the clipboard open on its own thread until released.
class ThreadHolder {
  public:
    ThreadHolder() {
        thread_ = std::jthread([this] {
            HWND w = open_clipboard_with_window();
            opened_ = w != nullptr;
            SetEvent(opened_event_);
            WaitForSingleObject(release_event_, INFINITE);
            if (opened_) {
                CloseClipboard();
                DestroyWindow(w);
            }
        });
        WaitForSingleObject(opened_event_, INFINITE);
    }
    ~ThreadHolder() {
        release();
        CloseHandle(opened_event_);
        CloseHandle(release_event_);
    }
    bool holding() const { return opened_; }
    void release() {
        SetEvent(release_event_);
        if (thread_.joinable()) thread_.join();
    }

  private:
    HANDLE opened_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool opened_ = false;
    std::jthread thread_;
};

TEST(ClipboardOutput, RetriesWhileAnotherThreadHoldsTheClipboard) {
    ASSERT_TRUE(clipboard_set_text("before"));
    std::vector<int> sleeps;
    {
        ThreadHolder holder;
        ASSERT_TRUE(holder.holding());
        ClipboardImageOptions options;
        // The holder lets go during the third wait: attempts 0 to 2 fail, attempt 3 succeeds.
        options.sleep = [&](milliseconds ms) {
            sleeps.push_back(int(ms.count()));
            if (sleeps.size() == 3) holder.release();
        };
        ASSERT_TRUE(clipboard_set_image(test::sample_image(4, 4, false), options));
    }
    EXPECT_EQ(sleeps, (std::vector<int>{10, 20, 40}));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(IsClipboardFormatAvailable(png_format()));
}

TEST(ClipboardOutput, GivesUpAfterSevenAttempts) {
    ThreadHolder holder;
    ASSERT_TRUE(holder.holding());
    std::vector<int> sleeps;
    ClipboardImageOptions options;
    options.sleep = [&](milliseconds ms) { sleeps.push_back(int(ms.count())); };
    auto r = clipboard_set_image(test::sample_image(4, 4, false), options);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("OpenClipboard failed: ")) << r.error();
    EXPECT_EQ(sleeps, (std::vector<int>{10, 20, 40, 80, 160, 320}));
}

TEST(ClipboardOutput, AFailedPngStepStillSucceedsWithTheDibInPlace) {
    std::optional<ThreadHolder> holder;
    int sleeps = 0;
    ClipboardImageOptions options;
    options.before_png_step = [&] { holder.emplace(); };  // someone grabs the clipboard between the steps
    options.sleep = [&](milliseconds) { ++sleeps; };
    const StraightRgbaImage img = test::sample_image(6, 6, false);
    ASSERT_TRUE(clipboard_set_image(img, options));
    EXPECT_EQ(sleeps, 6);  // every "PNG" attempt failed
    holder.reset();
    EXPECT_FALSE(IsClipboardFormatAvailable(png_format()));
    auto dib = clipboard_dib();
    ASSERT_TRUE(dib);
    EXPECT_TRUE(same(*dib, img));
}

// The other process of the next test: holds the clipboard until told to let go. Skipped when run on
// its own.
TEST(ClipboardHolder, HoldsTheClipboardForAnotherProcess) {
    const char* name = std::getenv("VELMORA_CLIPBOARD_HOLDER");
    if (!name) GTEST_SKIP() << "only as the helper process of RetriesWhileAnotherProcessHoldsTheClipboard";
    const std::wstring base = to_wide(name);
    HANDLE opened = OpenEventW(EVENT_MODIFY_STATE, FALSE, (base + L".opened").c_str());
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, (base + L".release").c_str());
    ASSERT_TRUE(opened && release);
    HWND w = open_clipboard_with_window();
    ASSERT_TRUE(w);
    SetEvent(opened);
    WaitForSingleObject(release, 30000);
    CloseClipboard();
    DestroyWindow(w);
}

TEST(ClipboardOutput, RetriesWhileAnotherProcessHoldsTheClipboard) {
    const std::wstring base = L"velmora-test-holder-" + std::to_wstring(GetCurrentProcessId());
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, (base + L".opened").c_str());
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, (base + L".release").c_str());
    ASSERT_TRUE(opened && release);
    wchar_t exe[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
    std::wstring cmd = L"\"" + std::wstring(exe) + L"\" --gtest_filter=ClipboardHolder.*";
    SetEnvironmentVariableW(L"VELMORA_CLIPBOARD_HOLDER", base.c_str());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const BOOL started =
        CreateProcessW(exe, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(L"VELMORA_CLIPBOARD_HOLDER", nullptr);
    ASSERT_TRUE(started);
    ASSERT_EQ(WaitForSingleObject(opened, 30000), WAIT_OBJECT_0);

    std::vector<int> sleeps;
    ClipboardImageOptions options;
    options.sleep = [&](milliseconds ms) {
        sleeps.push_back(int(ms.count()));
        if (sleeps.size() == 2) {
            SetEvent(release);
            WaitForSingleObject(pi.hProcess, 30000);
        }
    };
    const auto r = clipboard_set_image(test::sample_image(5, 5, false), options);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(opened);
    CloseHandle(release);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(sleeps, (std::vector<int>{10, 20}));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
}

}  // namespace
}  // namespace velmora
