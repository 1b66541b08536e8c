// longshot_frames_test.cpp: the long screenshot under Wine: the region grab is the painted pattern,
// opaque RGBA, the session's frame source answers with it on every call, and the log rotates over an
// earlier rotated file.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "longshot/frame_source_win.h"
#include "longshot/longshot_log.h"
#include "win/capture_screen_support.h"

namespace velmora {
namespace {

using test::PatternWindow;
using test::ScreenRect;

// Grabs a screen area covered by a window with a known pattern and compares it with the RGBA bytes
// computed for that pattern, first through a single call and then through a source that is opened
// once and grabbed repeatedly. Window, grab and expected bytes all take their size from this one
// rectangle, so they stay in step. The log test is separate and works on files in a temporary
// folder.
constexpr ScreenRect pattern{211, 93, 173, 149};

TEST(LongshotFrames, RegionGrabIsThePaintedPatternInRgba) {
    PatternWindow window(pattern);
    ASSERT_TRUE(window.get());
    const auto expected = test::expected_pattern_rgba(pattern.width, pattern.height);
    const std::size_t bad = test::grab_until_shown([&] {
        Result<std::vector<std::uint8_t>> px =
            grab_region_gdi(pattern.x, pattern.y, pattern.width, pattern.height);
        if (!px) {
            ADD_FAILURE() << px.error();
            // A failed grab returns the full byte count, 173 * 149 * 4 = 103108, so it can never
            // pass for zero mismatches.
            return expected.size();
        }
        return test::mismatching_pixels(*px, expected);
    });
    EXPECT_EQ(bad, 0u);
    // A zero width and a negative height are refused with the same message.
    EXPECT_EQ(grab_region_gdi(0, 0, 0, 10).error(), "Region has zero size");
    EXPECT_EQ(grab_region_gdi(0, 0, 10, -1).error(), "Region has zero size");
}

TEST(LongshotFrames, FallbackSourceGivesTheRegionOnEveryCall) {
    PatternWindow window(pattern);
    ASSERT_TRUE(window.get());
    Result<std::unique_ptr<FallbackFrameSource>> source =
        FallbackFrameSource::open(pattern.x, pattern.y, pattern.width, pattern.height);
    ASSERT_TRUE(source) << source.error();
    const auto expected = test::expected_pattern_rgba(pattern.width, pattern.height);
    EXPECT_EQ(test::grab_until_shown([&] {
                  Result<std::vector<std::uint8_t>> px = (*source)->grab();
                  return px ? test::mismatching_pixels(*px, expected) : expected.size();
              }),
              0u);
    // One more grab from the same open source; its size shows four bytes per pixel and no row
    // padding.
    Result<std::vector<std::uint8_t>> again = (*source)->grab();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), std::size_t(pattern.width) * pattern.height * 4);
}

TEST(LongshotLogRotation, ReplacesAnEarlierRotatedFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "velmora-longshot-log-test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path path = dir / "velmora-longshot.log";
    std::ofstream(dir / "velmora-longshot.log.1", std::ios::binary) << "older";
    // One byte more than 4 * 1024 * 1024. The temporary stream closes at the end of the statement,
    // so the whole file is on disk before the log opens it.
    std::ofstream(path, std::ios::binary) << std::string(4194305, 'x');
    {
        LongshotLog log(path);
        log.append("fresh");
    }
    // The exact size shows that the five bytes of "older" were replaced and not appended to.
    EXPECT_EQ(fs::file_size(dir / "velmora-longshot.log.1"), 4194305u);
    {
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[0] fresh\n");
    }
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing.
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace velmora
