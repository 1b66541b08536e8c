// engine_test.cpp: the stitching engine on synthetic pages: every scripted scroll compared with the page
// it came from, pixel for pixel, and the signature and overlap maths on their own.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "longshot/engine/longshot_engine.h"
#include "longshot/engine/row_signature.h"
#include "longshot/engine/row_store.h"
#include "longshot/longshot_fixture.h"

namespace velmora {
namespace {

using test::at;
using test::PageScene;
using test::pixel_at;
using test::Tick;
using test::undo;

// The first mismatch of the result against header + page rows [first, first + rows) + footer, over the
// columns [0, cols) (all when cols is 0), as text; empty when equal.
std::string compare_with_page(const StraightRgbaImage& image, const PageScene& s, std::uint32_t first,
                              std::uint32_t rows, std::uint32_t cols = 0) {
    const std::uint32_t want_h = s.header + rows + s.footer;
    if (image.width() != s.width || image.height() != want_h)
        return fmt::format("size {}x{}, want {}x{}", image.width(), image.height(), s.width, want_h);
    if (cols == 0) cols = s.width;
    for (std::uint32_t y = 0; y < want_h; ++y)
        for (std::uint32_t x = 0; x < cols; ++x) {
            std::uint32_t want;
            if (y < s.header)
                want = s.header_pixel(x, y);
            else if (y >= s.header + rows)
                want = s.footer_pixel(x, y - s.header - rows);
            else
                want = s.page(x, first + y - s.header);
            if (pixel_at(image, x, y) != want) return fmt::format("pixel ({}, {}) differs", x, y);
        }
    return {};
}

struct ScrollCase {
    const char* name;
    std::vector<Tick> ticks;
    std::uint32_t first;  // page rows expected in the result: [first, last)
    std::uint32_t last;
};

class ScrollScripts : public testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollScripts, ResultEqualsThePageRowsScrolledThrough) {
    PageScene scene;
    const ScrollCase& c = GetParam();
    test::ScriptRun run = test::run_script(scene, c.ticks);
    EXPECT_EQ(run.engine->locate_failures(), 0u);
    Result<StraightRgbaImage> image = run.engine->take_result();
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(compare_with_page(*image, scene, c.first, c.last - c.first), "");
}

// Frames are 120 rows tall; the first tick only takes the first frame.
INSTANTIATE_TEST_SUITE_P(
    Engine, ScrollScripts,
    testing::Values(
        ScrollCase{"down", {at(0), at(0), at(30), at(70), at(110), at(111)}, 0, 231},
        ScrollCase{"up", {at(600), at(600), at(560), at(500), at(420)}, 420, 720},
        ScrollCase{
            "reversal", {at(0), at(0), at(40), at(80), at(40), at(0), at(40), at(80), at(100)}, 0, 220},
        ScrollCase{"up_then_down_past_both_ends",
                   {at(300), at(300), at(260), at(220), at(260), at(300), at(340), at(380)},
                   220,
                   500},
        ScrollCase{"undo_then_continue", {at(0), at(0), at(40), at(80), undo(), at(120), at(160)}, 0, 280},
        ScrollCase{"undo_twice_then_continue",
                   {at(0), at(0), at(40), at(80), undo(), undo(), at(60), at(100)},
                   0,
                   220},
        ScrollCase{
            "undo_at_top_then_continue_up", {at(500), at(500), at(460), at(420), undo(), at(380)}, 380, 620},
        ScrollCase{"undo_then_back_and_on", {at(0), at(0), at(50), at(100), undo(), at(60), at(140)}, 0, 260},
        ScrollCase{"still_frames_between", {at(0), at(0), at(0), at(50), at(50), at(90)}, 0, 210},
        ScrollCase{
            "a_frame_that_does_not_overlap_is_skipped", {at(0), at(0), at(60), at(400), at(100)}, 0, 220}),
    [](const testing::TestParamInfo<ScrollCase>& p) { return std::string(p.param.name); });

TEST(Engine, OffsetsAndPushesOfAPlainScroll) {
    PageScene scene;
    scene.height = 300;
    scene.page_rows = 4000;
    test::ScriptRun run = test::run_script(scene, {at(0), at(0), at(120)});
    // A page scrolled by 120 rows between two ticks: offset +120, the new rows start at h - 120.
    EXPECT_EQ(run.lines->count_prefix(
                  "push: offset=120 start=180 end=300 confident=true fixed_top=0 fixed_bottom=0"),
              1u);
    EXPECT_EQ(run.lines->count_prefix("appended +120, total 420"), 1u);
    EXPECT_EQ(run.engine->rows(), 420u);
    EXPECT_EQ(run.lines->count_prefix("capture#"), 3u);
    EXPECT_EQ(run.lines->lines.front().substr(0, 14), "capture#1 hash");
}

TEST(Engine, NonOverlappingFrameIsALocateFailureAndKeepsTheReference) {
    PageScene scene;
    test::ScriptRun run = test::run_script(scene, {at(0), at(0), at(500), at(900)});
    EXPECT_EQ(run.engine->locate_failures(), 2u);
    EXPECT_EQ(run.engine->rows(), 120u);
    EXPECT_EQ(run.lines->count_prefix("failed: locate mismatch"), 2u);
    EXPECT_FALSE(run.engine->has_push_record());
}

TEST(Engine, FixedHeaderAndFooterAreCutOnceAndKeptAtTheEnds) {
    PageScene scene;
    scene.height = 300;
    scene.header = 60;
    scene.footer = 40;
    test::ScriptRun run = test::run_script(scene, {at(0), at(0), at(50), at(120), at(60), at(200)});
    EXPECT_EQ(run.engine->fixed_top(), 60u);
    EXPECT_EQ(run.engine->fixed_bottom(), 40u);
    Result<StraightRgbaImage> image = run.engine->take_result();
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(compare_with_page(*image, scene, 0, 200 + 200), "");
}

TEST(Engine, AFrameEqualToTheReferenceCutsNoFixedRows) {
    PageScene scene;
    scene.height = 200;
    // Equal frames (leading = h) are still; the first move then has no fixed rows to cut.
    test::ScriptRun run = test::run_script(scene, {at(0), at(0), at(0), at(30)});
    EXPECT_EQ(run.engine->fixed_top(), 0u);
    EXPECT_EQ(run.engine->fixed_bottom(), 0u);
    EXPECT_EQ(run.engine->rows(), 230u);
}

TEST(Engine, StillScrollBarColumnsArePaintedInTheirTrackColour) {
    PageScene scene;
    scene.width = 96;
    scene.height = 200;
    scene.bar = 12;
    scene.page_rows = 6000;  // a long page: the thumb moves a pixel or so per push
    test::ScriptRun run = test::run_script(scene, {at(0), at(0), at(40), at(80), at(160), at(240)});
    ASSERT_EQ(run.engine->sticky_ranges().size(), 1u);
    EXPECT_EQ(run.engine->sticky_ranges()[0], (StickyRange{84, 96, PageScene::kTrack}));
    Result<StraightRgbaImage> image = run.engine->take_result();
    ASSERT_TRUE(image) << image.error();
    // The page columns are exact; below the first frame the bar is one colour, with no stray thumbs.
    EXPECT_EQ(compare_with_page(*image, scene, 0, 440, 84), "");
    for (std::uint32_t y = 200; y < image->height(); ++y)
        for (std::uint32_t x = 84; x < 96; ++x)
            ASSERT_EQ(pixel_at(*image, x, y), PageScene::kTrack) << x << "," << y;
}

TEST(Engine, StillColumnsAreOnlyLookedForOnPushesOf16RowsOrMore) {
    PageScene scene;
    scene.width = 96;
    scene.height = 200;
    scene.bar = 12;
    scene.page_rows = 6000;
    test::ScriptRun small = test::run_script(scene, {at(0), at(0), at(10), at(20), at(30), at(40)});
    EXPECT_TRUE(small.engine->sticky_ranges().empty());
    // Small pushes count no attempt: the first push of 16 rows or more finds the bar.
    test::ScriptRun later = test::run_script(scene, {at(0), at(0), at(10), at(40)});
    EXPECT_EQ(later.engine->sticky_ranges().size(), 1u);
}

TEST(Engine, HeightLimitFinishesWithoutTakingTheRowsThatWouldPassIt) {
    PageScene scene;
    scene.height = 200;
    // max 1000 rows: 200 + 7 x 100 = 900 fit, the next 100 would too (1000), the one after does not.
    std::vector<Tick> ticks{at(0), at(0)};
    for (std::uint32_t p = 100; p <= 1000; p += 100) ticks.push_back(at(p));
    test::ScriptRun run = test::run_script(scene, ticks, 1000);
    EXPECT_TRUE(run.engine->finished());
    EXPECT_EQ(run.engine->rows(), 1000u);
    EXPECT_FALSE(run.engine->step());
    Result<StraightRgbaImage> image = run.engine->take_result();
    ASSERT_TRUE(image);
    EXPECT_EQ(compare_with_page(*image, scene, 0, 1000), "");
}

TEST(Engine, MaxHeightIsBoundedToTheFrameAndTheCanvasLimit) {
    struct Case {
        std::uint64_t configured;
        std::uint32_t frame;
        std::uint32_t want;
    };
    for (const Case& c :
         {Case{30000, 600, 30000}, Case{0, 600, 600}, Case{100, 600, 600}, Case{40000, 600, 32767},
          Case{std::uint64_t{1} << 40, 600, 32767}, Case{4294967295u, 1, 32767}, Case{50, 40000, 32767}})
        EXPECT_EQ(bounded_max_rows(c.configured, c.frame), c.want) << c.configured << " " << c.frame;
}

TEST(Engine, RepetitiveContentNeverTearsTheResult) {
    PageScene scene;
    scene.period = 40;  // the page repeats every 40 rows; a 50-row scroll looks like 10
    test::ScriptRun run = test::run_script(scene, {at(0), at(0), at(50), at(100), at(150)});
    Result<StraightRgbaImage> image = run.engine->take_result();
    ASSERT_TRUE(image) << image.error();
    ASSERT_GE(image->height(), scene.height);
    EXPECT_EQ(compare_with_page(*image, scene, 0, image->height()), "");
}

TEST(Engine, UndoRemovesPushesInTurnAndThenNothing) {
    PageScene scene;
    test::ScriptRun run = test::run_script(scene, {at(0), at(0), at(30), at(80)});
    ASSERT_EQ(run.engine->rows(), 200u);
    run.engine->undo();
    EXPECT_EQ(run.engine->rows(), 150u);
    run.engine->undo();
    EXPECT_EQ(run.engine->rows(), 120u);
    EXPECT_FALSE(run.engine->has_push_record());
    run.engine->undo();
    EXPECT_EQ(run.engine->rows(), 120u);
}

TEST(Engine, RevisionChangesWithEveryChangeOfTheStitchedRows) {
    PageScene scene;
    test::ScriptRun run = test::run_script(scene, {at(0), at(0)});
    const std::uint64_t first = run.engine->revision();
    run.engine->undo();  // nothing to undo
    EXPECT_EQ(run.engine->revision(), first);
    test::ScriptRun moved = test::run_script(scene, {at(0), at(0), at(20)});
    const std::uint64_t pushed = moved.engine->revision();
    EXPECT_GT(pushed, first);
    moved.engine->undo();
    EXPECT_GT(moved.engine->revision(), pushed);
}

TEST(Engine, GrabErrorsAreFailedTicksUntilTooManyInARow) {
    PageScene scene;
    test::ScriptRun run =
        test::run_script(scene, {at(0), at(0), test::grab_error(), at(40), test::grab_error(),
                                 test::grab_error(), test::grab_error(), test::grab_error()});
    EXPECT_FALSE(run.engine->finished());
    EXPECT_EQ(run.engine->rows(), 160u);
    run.engine->step();  // the script has ended: a fifth error in a row
    EXPECT_TRUE(run.engine->finished());
    EXPECT_FALSE(run.engine->stopped());
    EXPECT_TRUE(run.engine->ended_by_grab_errors());
    Result<StraightRgbaImage> image = run.engine->take_result();
    ASSERT_TRUE(image);
    EXPECT_EQ(compare_with_page(*image, scene, 0, 160), "");
}

TEST(Engine, WrongSizedFrameIsAGrabError) {
    auto source = std::make_unique<test::ScriptedSource>();
    source->frames.push_back(std::vector<std::uint8_t>(10));
    LongshotEngine engine(4, 4, 100, std::move(source), nullptr);
    EXPECT_TRUE(engine.step());
    EXPECT_EQ(engine.last_grab_error(), "Frame size mismatch");
}

TEST(Engine, ResultErrors) {
    LongshotEngine empty(8, 8, 100, std::make_unique<test::ScriptedSource>(), nullptr);
    EXPECT_EQ(empty.take_result().error(), "Canvas is empty");
}

// ---- Signatures and the overlap search ------------------------------------------------------------

TEST(RowSignatures, HashesOfKnownRows) {
    // 16 pixels: eight 8-byte segments of one word each.
    std::vector<std::uint8_t> row(64, 0);
    for (int i = 0; i < 8; ++i) row[8 + i] = static_cast<std::uint8_t>(i + 1);  // segment 1 = bytes 1 ... 8
    const std::vector<RowSignature> sigs = compute_row_signatures(row, 16, 1);
    ASSERT_EQ(sigs.size(), 1u);
    EXPECT_EQ(sigs[0].hashes[0], 0xaf63bd4c8601b7dfull);  // basis x prime: the zero word
    EXPECT_EQ(sigs[0].hashes[1], 0x1b77512cb84b502cull);
    EXPECT_EQ(sigs[0].differs, 1);

    // Every other word only: bytes 8 ... 15 of a 16-byte segment do not count.
    std::vector<std::uint8_t> wide(128, 0), changed(128, 0);
    changed[8] = 1;   // second word of segment 0
    changed[16] = 1;  // first word of segment 1
    const auto a = compute_row_signatures(wide, 32, 1), b = compute_row_signatures(changed, 32, 1);
    EXPECT_EQ(a[0].hashes[0], b[0].hashes[0]);
    EXPECT_NE(a[0].hashes[1], b[0].hashes[1]);
}

TEST(RowSignatures, SegmentsOfOddWidthsAndShortFrames) {
    // 3 pixels = 12 bytes: cuts at 0, 0, 0, 4, 4, 4, 8, 8, 12; a short last word is zero-extended.
    std::vector<std::uint8_t> row(12);
    for (int i = 0; i < 12; ++i) row[i] = static_cast<std::uint8_t>(0x10 + i);
    const auto s = compute_row_signatures(row, 3, 1)[0];
    constexpr std::uint64_t basis = 0xcbf29ce484222325ull, prime = 0x100000001b3ull;
    const auto word = [&](int from, int n) {
        std::uint64_t w = 0;
        for (int k = 0; k < n; ++k) w |= std::uint64_t{row[from + k]} << (8 * k);
        return w;
    };
    EXPECT_EQ(s.hashes[0], basis);
    EXPECT_EQ(s.hashes[2], (basis ^ word(0, 4)) * prime);
    EXPECT_EQ(s.hashes[5], (basis ^ word(4, 4)) * prime);
    EXPECT_EQ(s.hashes[7], (basis ^ word(8, 4)) * prime);
    // A frame shorter than its rows gets signatures for its whole rows only.
    EXPECT_EQ(compute_row_signatures(std::vector<std::uint8_t>(12 * 2 + 5), 3, 4).size(), 2u);
}

TEST(RowSignatures, InformativeFlagsAndMatching) {
    std::vector<std::uint8_t> frame(64 * 3, 7);
    frame[64 * 2] = 9;  // row 2 differs from row 1
    const auto sigs = compute_row_signatures(frame, 16, 3);
    EXPECT_EQ(sigs[0].differs, 1);
    EXPECT_EQ(sigs[1].differs, 0);
    EXPECT_EQ(sigs[2].differs, 1);

    RowSignature a, b;
    for (int i = 0; i < 8; ++i) a.hashes[i] = b.hashes[i] = i;
    b.hashes[0] = b.hashes[1] = b.hashes[2] = 99;
    EXPECT_TRUE(rows_match(a, b));  // 5 equal
    b.hashes[3] = 99;
    EXPECT_FALSE(rows_match(a, b));  // 4 equal
}

// Rows with distinct ids; equal ids give equal signatures.
std::vector<RowSignature> sig_rows(const std::vector<int>& ids) {
    std::vector<RowSignature> out;
    for (int id : ids) {
        RowSignature s;
        s.hashes.fill(static_cast<std::uint64_t>(id));
        s.differs = out.empty() || out.back().hashes != s.hashes;
        out.push_back(s);
    }
    return out;
}

TEST(OverlapSearch, ThresholdStopIsDecidedInFloat) {
    // 10 informative reference rows, the threshold 0.6: stop once 0.6 x 10 > 10 - mismatches, i.e. at
    // the 5th mismatch (6 > 5); 4 mismatches still give a valid ratio of 0.6.
    std::vector<int> ref_ids, four, five;
    for (int i = 0; i < 10; ++i) ref_ids.push_back(i + 1);
    four = ref_ids;
    five = ref_ids;
    for (int i = 0; i < 4; ++i) four[i] = 100 + i;
    for (int i = 0; i < 5; ++i) five[i] = 100 + i;
    const auto ref = sig_rows(ref_ids);
    const auto prefix = informative_prefix(ref);
    const ScoreResult s4 =
        score_scroll_offset(ref, sig_rows(four), prefix, 0, 10, 0, ScrollDirection::Down, 0.6f);
    EXPECT_TRUE(s4.valid);
    EXPECT_EQ(s4.ratio, 6.0f / 10.0f);
    EXPECT_FALSE(
        score_scroll_offset(ref, sig_rows(five), prefix, 0, 10, 0, ScrollDirection::Down, 0.6f).valid);
    // 7 informative rows at 0.6: 0.6f x 7 = 4.2 > 7 - 3 stops at the third mismatch.
    const auto seven = sig_rows({1, 2, 3, 4, 5, 6, 7});
    EXPECT_FALSE(score_scroll_offset(seven, sig_rows({9, 8, 7, 4, 5, 6, 7}), informative_prefix(seven), 0, 7,
                                     0, ScrollDirection::Down, 0.6f)
                     .valid);
    EXPECT_TRUE(score_scroll_offset(seven, sig_rows({9, 8, 3, 4, 5, 6, 7}), informative_prefix(seven), 0, 7,
                                    0, ScrollDirection::Down, 0.6f)
                    .valid);

    // Fewer than 6 informative rows compared: never valid.
    const auto plain = sig_rows({1, 1, 1, 2, 2, 2, 3, 4, 5, 5});
    EXPECT_FALSE(
        score_scroll_offset(plain, plain, informative_prefix(plain), 0, 10, 0, ScrollDirection::Down, 0)
            .valid);
}

TEST(OverlapSearch, DirectionsAndResults) {
    std::vector<int> page;
    for (int i = 0; i < 200; ++i) page.push_back(i + 1);
    const auto view = [&](int top) {
        return sig_rows(std::vector<int>(page.begin() + top, page.begin() + top + 50));
    };
    EXPECT_EQ(locate_scroll_offset(view(20), view(32), 50, 0, 0, 0.6f), (LocateResult{12, 38, 50, true}));
    EXPECT_EQ(locate_scroll_offset(view(32), view(20), 50, 0, 0, 0.6f), (LocateResult{-12, 0, 12, true}));
    EXPECT_EQ(locate_scroll_offset(view(20), view(20), 50, 0, 0, 0.6f), (LocateResult{0, 50, 50, true}));
    // No overlap, a window under 8 rows, short lists: not confident.
    EXPECT_EQ(locate_scroll_offset(view(0), view(120), 50, 0, 0, 0.6f), (LocateResult{0, 50, 50, false}));
    EXPECT_FALSE(locate_scroll_offset(view(0), view(3), 50, 22, 21, 0.6f).confident);
    EXPECT_FALSE(locate_scroll_offset(view(0), view(3), 60, 0, 0, 0.6f).confident);
    // With fixed rows the new rows sit inside the window.
    EXPECT_EQ(locate_scroll_offset(view(20), view(30), 50, 5, 5, 0.6f), (LocateResult{10, 35, 45, true}));
}

TEST(OverlapSearch, PlainPageScoresNothingAndIsStillWhenItMatchesInPlace) {
    std::vector<int> ids(40, 1);
    for (int i = 0; i < 4; ++i) ids[i * 10] = 50 + i;  // 5 informative rows at most
    const auto ref = sig_rows(ids);
    EXPECT_EQ(locate_scroll_offset(ref, ref, 40, 0, 0, 0.6f), (LocateResult{0, 40, 40, true}));
    std::vector<int> other(40, 2);
    EXPECT_FALSE(locate_scroll_offset(ref, sig_rows(other), 40, 0, 0, 0.6f).confident);
}

// ---- Row store -------------------------------------------------------------------------------------

TEST(RowStoreOps, BothEndsKeepTopToBottomOrderAcrossBlocks) {
    RowStore store(1 << 17);                                // 512 KiB rows: 8 rows per block
    std::vector<std::uint8_t> frame(std::size_t{1} << 24);  // 32 rows
    const std::size_t rb = store.row_bytes();
    for (std::size_t r = 0; r < 32; ++r) frame[r * rb] = static_cast<std::uint8_t>(r);
    EXPECT_EQ(store.push_frame_rows(frame, 10, 30), 20u);
    EXPECT_EQ(store.push_frame_rows_front(frame, 0, 10), 10u);
    ASSERT_EQ(store.size(), 30u);
    for (std::size_t i = 0; i < 30; ++i) ASSERT_EQ(store.row(i)[0], i);
    EXPECT_EQ(store.pop_front_rows(9), 9u);
    EXPECT_EQ(store.pop_back_rows(5), 5u);
    EXPECT_EQ(store.row(0)[0], 9);
    EXPECT_EQ(store.row(store.size() - 1)[0], 24);
    EXPECT_LE(store.allocated_bytes(), (store.size() + 2 * store.block_rows()) * rb);
    EXPECT_EQ(store.pop_back_rows(100), 16u);
    EXPECT_EQ(store.allocated_bytes(), 0u);
    // Rows past the frame's bytes are skipped.
    EXPECT_EQ(store.push_frame_rows(frame, 30, 40), 2u);
}

TEST(RowStoreOps, StickyPaintAndAppendAll) {
    std::vector<std::uint8_t> row(4 * 6, 0);
    const StickyRange ranges[] = {{1, 3, 0x04030201u}, {5, 9, 0xFFu}};
    paint_sticky_columns(row, ranges);
    EXPECT_EQ(row[4], 1);
    EXPECT_EQ(row[11], 4);
    EXPECT_EQ(row[12], 0);
    EXPECT_EQ(row[20], 0xFF);
    RowStore a(6), b(6);
    a.push_frame_rows(row, 0, 1);
    b.append_all_rows(a);
    b.append_all_rows(a);
    EXPECT_EQ(b.size(), 2u);
    EXPECT_EQ(b.row(1)[20], 0xFF);
}

TEST(StickyRanges, NarrowRunsAndWideCoverageAreDropped) {
    PageScene scene;
    scene.width = 40;
    scene.height = 100;
    scene.bar = 6;  // under 8 columns: no range
    EXPECT_TRUE(find_sticky_ranges(scene.frame(0), scene.frame(30), 40, 100, 0, 0).empty());
    scene.bar = 24;  // more than half the width: dropped
    EXPECT_TRUE(find_sticky_ranges(scene.frame(0), scene.frame(30), 40, 100, 0, 0).empty());
    scene.bar = 12;
    const auto r = find_sticky_ranges(scene.frame(0), scene.frame(30), 40, 100, 0, 0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], (StickyRange{28, 40, PageScene::kTrack}));
}

}  // namespace
}  // namespace velmora
