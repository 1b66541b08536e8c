// log_replay_test.cpp: the long-shot log with its rotation, the frame dumps, and the replay of recorded
// frames by velmora-stitch.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "longshot/longshot_fixture.h"
#include "longshot/longshot_log.h"
#include "longshot/stitch/replay.h"

namespace velmora {
namespace {
namespace fs = std::filesystem;

// Gives each test its own folder, named suite.test plus the suffix, so it works only while a test
// is running. The folder is wiped first, which keeps files of an earlier run from satisfying an
// exists check. A second call with the same suffix in one test deletes what the first call's
// folder held.
fs::path scratch(std::string_view name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = fs::path(VELMORA_TEST_OUT) / "longshot" /
                         (std::string(info->test_suite_name()) + "." + info->name() + std::string(name));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LongshotLogFile, LinesCountMillisecondsFromTheFirst) {
    const fs::path path = scratch("") / "velmora-longshot.log";
    LongshotLog log(path);
    log.append("capture#1 hash=0000000000000001");
    log.append("second");
    const std::string text = read_text(path);
    EXPECT_TRUE(text.starts_with("[0] capture#1 hash=0000000000000001\n")) << text;
    // The elapsed milliseconds of the second line vary from run to run, so only digits are
    // required. The leading newline and the closing anchor pin it as a whole line at the end of
    // the text.
    EXPECT_TRUE(std::regex_search(text, std::regex("\n\\[[0-9]+\\] second\n$"))) << text;
}

// Tries a file of exactly 4194304 bytes, which must be appended to, and one a single byte larger,
// which must be moved to the .1 name before the line is written.
TEST(LongshotLogFile, RotatesOnlyAboveTheLimit) {
    for (const std::uint64_t size : {std::uint64_t{4194304}, std::uint64_t{4194305}}) {
        const fs::path dir = scratch(fmt::format("{}", size));
        const fs::path path = dir / "velmora-longshot.log";
        // The temporary stream closes at the end of this statement, so the full size is on disk
        // before the log opens the file.
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        {
            LongshotLog log(path);
            log.append("line");  // opening takes the file's size as the byte count
        }
        // At 4194304 the comparison is false and the old file grows by the 9 bytes of "[0]
        // line\n". At 4194305 the old content moves over unchanged and the new file holds just
        // that line.
        const bool rotated = size > 4194304;
        EXPECT_EQ(fs::exists(dir / "velmora-longshot.log.1"), rotated) << size;
        if (rotated) {
            EXPECT_EQ(fs::file_size(dir / "velmora-longshot.log.1"), size);
            EXPECT_EQ(read_text(path), "[0] line\n");
        } else {
            EXPECT_EQ(fs::file_size(path), size + 9);
        }
    }
}

// A failed open must not disable the log for good: once the folder exists, the next append on the
// same object opens the file and writes.
TEST(LongshotLogFile, AFileThatCannotBeOpenedDropsTheLine) {
    const fs::path dir = scratch("");
    LongshotLog log(dir / "missing" / "velmora-longshot.log");
    log.append("dropped");  // no crash, nothing written
    fs::create_directories(dir / "missing");
    log.append("kept");
    EXPECT_TRUE(read_text(dir / "missing" / "velmora-longshot.log").ends_with("] kept\n"));
}

TEST(LongshotDumps, AtMostSixPairsAndTheFirstFrameApart) {
    const fs::path dir = scratch("");
    FrameDumps dumps(dir);
    // Four bytes per pixel for a 3 by 2 frame, 24 bytes in all, matching the width and height
    // passed below.
    const std::vector<std::uint8_t> frame(4 * 3 * 2, 0xFF);
    for (int i = 0; i < 10; ++i) dumps.dump("failed", frame, frame, 3, 2);
    // Called after the pair limit is used up, to show that the first frame does not depend on that
    // limit.
    dumps.first_frame(frame, 3, 2);
    for (int n = 1; n <= 6; ++n) {
        EXPECT_TRUE(fs::exists(dir / fmt::format("velmora-longshot-failed-{}-prev.png", n))) << n;
        EXPECT_TRUE(fs::exists(dir / fmt::format("velmora-longshot-failed-{}-new.png", n))) << n;
    }
    EXPECT_FALSE(fs::exists(dir / "velmora-longshot-failed-7-prev.png"));
    EXPECT_TRUE(fs::exists(dir / "velmora-longshot-frame0.png"));
    // A frame of the wrong size is counted but not written.
    FrameDumps other(dir / "other");
    // The previous frame has 5 bytes instead of 24 and is skipped, while the new one still gets
    // its file. The two halves of a pair are checked separately and share the number 1.
    other.dump("seq", std::vector<std::uint8_t>(5), frame, 3, 2);
    EXPECT_FALSE(fs::exists(dir / "other" / "velmora-longshot-seq-1-prev.png"));
    EXPECT_TRUE(fs::exists(dir / "other" / "velmora-longshot-seq-1-new.png"));
}

TEST(LongshotDumps, SampleHashOfKnownWords) {
    // Room for three 8-byte words at offsets 0, 776 and 1552, the last ending exactly at the
    // buffer's end. With low bytes 1, 2 and 4, the hash goes 32, then (32 ^ 2) * 32 = 1088, then
    // (1088 ^ 4) * 32 = 34944.
    std::vector<std::uint8_t> frame(776 * 2 + 8, 0);
    frame[0] = 1;
    frame[776] = 2;
    frame[1552] = 4;
    // ((rotl(1, 5) ^ 2) rotl 5 ^ 4) rotl 5
    std::uint64_t h = std::rotl(std::uint64_t{1}, 5);
    h = std::rotl(h ^ 2, 5);
    h = std::rotl(h ^ 4, 5);
    EXPECT_EQ(frame_sample_hash(frame), h);
    EXPECT_EQ(frame_sample_hash(std::vector<std::uint8_t>(7, 0xFF)), 0u);  // no whole word
}

// The frames of a scripted scroll as NNNN.png files with an undo marker, the recorder's layout.
std::vector<test::Tick> record(const test::PageScene& scene, const fs::path& dir) {
    // Frames and undos share one numbering: the undo is the fifth step and becomes 0004.undo, and
    // the frames after it are 0005 to 0007. The script also holds a repeated position and a step
    // back from 90 to 60.
    const std::vector<test::Tick> ticks{test::at(0),  test::at(0),  test::at(30), test::at(60),
                                        test::undo(), test::at(90), test::at(60), test::at(100)};
    FrameRecorder recorder(dir);
    for (const test::Tick& t : ticks) {
        if (t.kind == test::Tick::Undo)
            recorder.undo();
        else
            recorder.frame(scene.frame(t.pos), scene.width, scene.height);
    }
    return ticks;
}

// The size is asserted first so that the pixel reads stay inside the image. A failed ASSERT leaves
// only this helper, not the calling test.
void expect_page(const StraightRgbaImage& image, const test::PageScene& scene, std::uint32_t rows) {
    ASSERT_EQ(image.width(), scene.width);
    ASSERT_EQ(image.height(), rows);
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < scene.width; ++x)
            ASSERT_EQ(test::pixel_at(image, x, y), scene.page(x, y)) << x << "," << y;
}

TEST(StitchReplay, RecordedFramesReplayLikeTheSession) {
    const fs::path dir = scratch("");
    // Header, footer and scroll bar stay at their default of 0, so frames show page pixels only
    // and the stitched result can be compared with the page directly.
    test::PageScene scene;
    scene.width = 40;
    scene.height = 80;
    const std::vector<test::Tick> ticks = record(scene, dir);
    EXPECT_TRUE(fs::exists(dir / "0004.undo"));
    EXPECT_TRUE(fs::exists(dir / "0006.png"));

    Result<ReplayPlan> plan = read_replay_plan(dir);
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->frames.size(), 7u);
    // Counts frames, not file numbers: four frames come before the undo, so it applies before
    // frame index 4, which is 0005.png.
    EXPECT_EQ(plan->undo_before, std::vector<std::uint32_t>{4});
    test::RecordedLines lines;
    // The limit equals the default of run_script, so the replay and the direct run work under the
    // same conditions and their log lines can be compared one for one.
    Result<StraightRgbaImage> replayed = replay_frames(*plan, 30000, &lines);
    ASSERT_TRUE(replayed) << replayed.error();

    test::ScriptRun direct = test::run_script(scene, ticks);
    direct.engine->set_finished(true);
    Result<StraightRgbaImage> expected = direct.engine->take_result();
    ASSERT_TRUE(expected);
    EXPECT_EQ(lines.lines, direct.lines->lines);
    // The last position is 100 and a frame is 80 rows high, so the page is covered down to row
    // 180.
    expect_page(*replayed, scene, 180);
}

// A missing folder is an error, and so is one whose files do not fit the recorder's naming:
// 12a.png has the right extension but not a purely numeric name.
TEST(StitchReplay, FoldersWithoutFrames) {
    EXPECT_FALSE(read_replay_plan(scratch("") / "absent"));
    const fs::path dir = scratch("empty");
    std::ofstream(dir / "notes.txt") << "x";
    std::ofstream(dir / "12a.png") << "x";
    EXPECT_FALSE(read_replay_plan(dir));
}

TEST(StitchTool, WritesTheStitchedPageAndPrintsTheLog) {
    const fs::path dir = scratch("");
    const fs::path frames = dir / "frames";
    fs::create_directories(frames);
    test::PageScene scene;
    scene.width = 40;
    scene.height = 80;
    (void)record(scene, frames);
    // Both outputs lie beside the frames folder, not in it, so the second run below reads the same
    // recording.
    const fs::path out = dir / "out.png", printed = dir / "stdout.txt";
    const std::string cmd = fmt::format("\"{}\" \"{}\" \"{}\" > \"{}\"", VELMORA_STITCH_EXE, frames.string(),
                                        out.string(), printed.string());
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string text = read_text(printed);
    EXPECT_NE(text.find("capture#1 hash="), std::string::npos);
    // The step from position 0 to 30 adds 30 rows to the first frame's 80.
    EXPECT_NE(text.find("appended +30, total 110"), std::string::npos);
    Result<ReplayFrame> result = read_frame_png(out);
    ASSERT_TRUE(result) << result.error();
    Result<StraightRgbaImage> image =
        StraightRgbaImage::from_rgba(std::move(result->pixels), result->width, result->height);
    ASSERT_TRUE(image);
    expect_page(*image, scene, 180);

    // The height limit, and the usage errors.
    ASSERT_EQ(std::system(fmt::format("\"{}\" \"{}\" \"{}\" --max-height 100 > /dev/null", VELMORA_STITCH_EXE,
                                      frames.string(), out.string())
                              .c_str()),
              0);
    // The second run wrote to the same out.png, so the full page had to be read and checked before
    // it.
    Result<ReplayFrame> limited = read_frame_png(out);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->height, 80u);  // 80 + 30 would pass the limit of max(100, 80)
    // Running without arguments, and then with a frames folder that does not exist, must each give
    // a nonzero exit status.
    EXPECT_NE(std::system(fmt::format("\"{}\" 2> /dev/null", VELMORA_STITCH_EXE).c_str()), 0);
    EXPECT_NE(std::system(fmt::format("\"{}\" \"{}\" \"{}\" 2> /dev/null", VELMORA_STITCH_EXE,
                                      (dir / "none").string(), out.string())
                              .c_str()),
              0);
}

}  // namespace
}  // namespace velmora
