// frame_test.cpp: the overlay frame: a dirty rectangle composes exactly what a full redraw shows, the
// dirty rectangle grows over touched objects and decorations, the layers stack in their order, and the
// fast pixel passes (presentation rows, dimming, the helper pool) match their plain definitions.
#include "overlay/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "editor/annotation.h"
#include "overlay/overlay_geometry.h"
#include "overlay/selection_state.h"
#include "support/fixed_text.h"

namespace velmora {
namespace {

using testing::FixedTextEngine;

// Every channel is a wrapping function of x and y, so neighbouring pixels differ and a copy
// shifted by a pixel shows up. Pixel (10, 10) gets R 70 + 30 = 100, G 50 xor 110 = 92 and B 10 +
// 20 = 30. Alpha stays 255, so straight and premultiplied values are the same and tests can
// compare canvas pixels directly.
CapturedImage pattern_image(std::uint32_t w, std::uint32_t h) {
    CapturedImage img = CapturedImage::blank(w, h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // Rows are packed with no padding, four bytes to a pixel in B, G, R, A order. The cast
            // makes the index arithmetic run in size_t instead of 32 bits.
            std::uint8_t* p = &img.bgra[(std::size_t(y) * w + x) * 4];
            p[2] = std::uint8_t(x * 7 + y * 3);       // R
            p[1] = std::uint8_t((x * 5) ^ (y * 11));  // G
            p[0] = std::uint8_t(x + y * 2);           // B
            p[3] = 255;
        }
    }
    return img;
}

// Keeps the rectangle of each present call in order and ignores the canvas. The list grows across
// repaints, so a test that counts presents has to clear it first.
struct RecordingPresenter final : FramePresenter {
    std::vector<IRect> rects;
    void present(const Canvas&, IRect r) override { rects.push_back(r); }
};

class FrameFixture : public ::testing::Test {
  protected:
    static constexpr std::uint32_t kW = 160, kH = 120;

    // Builds the session through build_overlay_state, so the clean and dimmed canvases come from
    // the pattern image. Key hints are switched off; a test that wants the hint panel sets its
    // rectangle itself.
    OverlayState make_state(float scale = 1) {
        OverlayRequest request;
        request.key_hints = false;
        auto built = build_overlay_state(pattern_image(kW, kH), request, scale);
        EXPECT_TRUE(built.has_value());
        // The state only borrows the fixture's text engine. The tests keep their states as locals
        // of the test body, which are destroyed before the fixture and its engine.
        built->text = &text_;
        return std::move(*built);
    }

    // With an opaque colour the interior shows exactly that colour, which the layer test relies on
    // when it reads pixels back.
    static Annotation filled_rect(float x0, float y0, float x1, float y1, Rgba color) {
        Annotation a;
        a.data = RectData{CornerBox{x0, y0, x1, y1}, 0, true};
        a.style.color = color;
        return a;
    }
    static Annotation outlined_ellipse(float x0, float y0, float x1, float y1) {
        Annotation a;
        a.data = EllipseData{CornerBox{x0, y0, x1, y1}, false};
        a.style.color = {0, 200, 60, 255};
        a.style.width = 3;
        return a;
    }
    static Annotation arrow(PointF from, PointF to) {
        Annotation a;
        a.data = arrow_from_segment(from, to);
        a.style.color = {240, 240, 0, 255};
        a.style.width = 5;
        return a;
    }
    // The colour is translucent (alpha 200), so a partial repaint that painted the stroke again
    // over its old pixels, without restoring the background first, would come out darker than a
    // full redraw.
    static Annotation freehand(std::vector<PointF> points) {
        Annotation a;
        a.data = FreehandData{FreehandPoints(std::move(points))};
        a.style.color = {30, 30, 220, 200};
        a.style.width = 6;
        return a;
    }
    static Annotation glow(float x0, float y0, float x1, float y1, float radius) {
        Annotation a;
        a.data = GlowData{CornerBox{x0, y0, x1, y1}, radius};
        return a;
    }

    // A scene with something of every layer this module paints.
    void decorate(OverlayState& s) {
        // Covers x 30 to 130 and y 20 to 100, so the objects below lie inside it while the right
        // and bottom of the 160 by 120 image stay outside.
        s.selection = IRect{30, 20, 100, 80};
        s.document.objects.push_back(filled_rect(40, 30, 70, 55, {220, 40, 40, 255}));
        s.document.objects.push_back(outlined_ellipse(60, 45, 100, 80));
        s.document.objects.push_back(arrow({45, 90}, {115, 35}));
        s.document.objects.push_back(freehand({{35, 25}, {50, 40}, {52, 70}, {90, 95}}));
        // Index 1 is the ellipse. The index refers to the order of the pushes above, so reordering
        // them changes which object gets handles.
        s.selected_object = 1;
        // The hint spans x 95 to 125 and y 24 to 38 and so lies over the arrow's tip at (115, 35),
        // which makes the order of the two layers matter in a repaint.
        s.press_again_hint = PressAgainHint{"again", IRect{95, 24, 30, 14}, {}, false};
    }

    // Scans row by row and returns an empty string when the canvases match, so comparing the
    // result with "" prints the coordinates on failure. The bounds come from a alone; both
    // canvases must have the same size.
    static std::string first_difference(const Canvas& a, const Canvas& b) {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return "first difference at " + std::to_string(x) + "," + std::to_string(y);
        return {};
    }

    FixedTextEngine text_;
    RecordingPresenter presenter_;
};

// One state is painted in full and then patched with two partial repaints; a second state gets the
// same edits before its only, full, paint. Both frames must be identical, so any pixel the partial
// repaints forget, or paint twice, is reported.
TEST_F(FrameFixture, RepaintingAChangeEqualsAFullRedrawOfTheNewState) {
    // Each selected kind draws its own handles: the rectangle with its corner-radius disc, the ellipse,
    // the arrow with its control points.
    for (const auto& [scale, selected] : {std::pair{1.0f, 0}, std::pair{1.5f, 1}, std::pair{2.0f, 2}}) {
        SCOPED_TRACE(::testing::Message() << "scale " << scale << ", selected " << selected);
        OverlayState live = make_state(scale);
        decorate(live);
        // Overrides the selection made by decorate, and must be set the same way on the fresh
        // state below or the handles would differ.
        live.selected_object = std::size_t(selected);
        repaint_all(live, presenter_, {});

        // The selected ellipse moves, as an object drag repaints it: old and new area grown by 10 px.
        const IRect before = object_pixel_rect(live.document.objects[1]);
        // The old rectangle has to be read before this call, because the move changes the object
        // in place. The ellipse's box goes from 60..100 by 45..80 to 77..117 by 36..71.
        translate_annotation(live.document.objects[1], 17, -9);
        const IRect after = object_pixel_rect(live.document.objects[1]);
        // The union is needed so that the ellipse is erased where it was as well as drawn where it
        // is now. The boxes alone span 60..117 by 36..80 before the 10 px are added for stroke and
        // handles.
        repaint_rect(live, grow_rect(*union_rect(before, after), 10), presenter_, {});
        // A freehand point is added: only the new segment's box is repainted.
        live.document.objects[3].as<FreehandData>()->points.edit().push_back({120, 60});
        // The new segment runs from (90, 95) to (120, 60), so its box is 90..120 by 60..95. The
        // rectangle 88..122 by 58..98 adds 2 to 3 px around it, and the growth over touched
        // objects takes in the rest of the stroke.
        repaint_rect(live, IRect{88, 58, 34, 40}, presenter_, {});

        OverlayState fresh = make_state(scale);
        decorate(fresh);
        fresh.selected_object = std::size_t(selected);
        translate_annotation(fresh.document.objects[1], 17, -9);
        fresh.document.objects[3].as<FreehandData>()->points.edit().push_back({120, 60});
        repaint_all(fresh, presenter_, {});

        EXPECT_EQ(first_difference(live.frame_canvas, fresh.frame_canvas), "");
    }
}

// Repainting any part of an unchanged state must leave the frame as it was. That fails if a part
// is composed without its surroundings, for example if an object is cut at the rectangle's edge or
// a translucent layer is blended twice.
TEST_F(FrameFixture, ADirtyRectangleChangesNothingOutsideItAndPresentsWhatItComposed) {
    OverlayState reference = make_state(1.5f);
    decorate(reference);
    repaint_all(reference, presenter_, {});
    const IRect image{0, 0, int(kW), int(kH)};
    // Inside the selection (the frame is redrawn for it), across its edge, on an object's edge, on the
    // hint, partly outside the image, and single pixels.
    const IRect cases[] = {{60, 50, 8, 8},     {25, 15, 10, 10},   {69, 40, 2, 2}, {100, 26, 4, 4},
                           {150, 110, 40, 40}, {-20, -20, 30, 30}, {0, 0, 1, 1},   {129, 99, 1, 1}};
    for (const IRect r : cases) {
        SCOPED_TRACE(::testing::Message() << r.x << "," << r.y << " " << r.width << "x" << r.height);
        OverlayState s = make_state(1.5f);
        decorate(s);
        repaint_all(s, presenter_, {});
        // Drops what the full repaint recorded, so that the count below covers the partial one
        // alone.
        presenter_.rects.clear();
        repaint_rect(s, r, presenter_, {});
        EXPECT_EQ(first_difference(s.frame_canvas, reference.frame_canvas), "");
        // An assertion that ends the test, since the next line reads the first element.
        ASSERT_EQ(presenter_.rects.size(), 1u);
        const IRect shown = presenter_.rects[0];
        EXPECT_EQ(std::optional(shown), frame_dirty_rect(s, r));
        // A rectangle that equals its own intersection with the image lies wholly inside it.
        EXPECT_EQ(intersect_rect(shown, image), std::optional(shown));
        // The union adds nothing exactly when the presented rectangle already contains the visible
        // part of the request. For {150, 110, 40, 40} that part is {150, 110, 10, 10}.
        EXPECT_EQ(union_rect(shown, intersect_rect(r, image)), std::optional(shown));
    }
}

// Growth has to repeat until nothing more is touched: taking in one object can make the rectangle
// reach another that the request itself did not touch.
TEST_F(FrameFixture, DirtyRectangleGrowsOverTouchedObjectsTransitivelyAndStopsAtTheImage) {
    OverlayState s = make_state();
    // A and B share only the corner 28..30 by 28..30, so B can be reached from a request near (8,
    // 8) only by way of A.
    s.document.objects.push_back(filled_rect(10, 10, 30, 30, {255, 0, 0, 255}));     // A
    s.document.objects.push_back(filled_rect(28, 28, 60, 50, {0, 255, 0, 255}));     // B overlaps A
    s.document.objects.push_back(filled_rect(100, 90, 120, 110, {0, 0, 255, 255}));  // C apart
    const IRect a = object_pixel_rect(s.document.objects[0]);
    const IRect b = object_pixel_rect(s.document.objects[1]);

    struct Case {
        const char* name;
        IRect input;
        std::optional<IRect> expected;
    };
    // The request {8, 8, 3, 3} covers pixels 8 to 10 and so meets A at its corner pixel (10, 10).
    // The one near C ends at x 90 and y 80, 10 px short of C on both axes, and comes back
    // unchanged.
    const Case cases[] = {
        {"outside the image", {200, 10, 20, 20}, std::nullopt},
        {"empty", {20, 20, 0, 5}, std::nullopt},
        {"touching A's corner pulls in A, and B through it",
         {8, 8, 3, 3},
         union_rect(union_rect(a, b), IRect{8, 8, 3, 3})},
        {"near C without touching it", {80, 70, 10, 10}, IRect{80, 70, 10, 10}},
        {"clamped to the image", {150, 115, 30, 30}, IRect{150, 115, 10, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frame_dirty_rect(s, c.input), c.expected) << c.name;
    }

    // Nothing is drawn or presented for a rectangle that leaves nothing.
    presenter_.rects.clear();
    repaint_rect(s, IRect{-50, -50, 20, 20}, presenter_, {});
    EXPECT_TRUE(presenter_.rects.empty());

    // The selected object brings its handle margin, S(12).
    s.selected_object = 2;
    const IRect c_rect = object_pixel_rect(s.document.objects[2]);
    // At scale 1 the margin is 12 px. C's box 100..120 by 90..110 then reaches down to 122, past
    // the image's 120 rows, so the expected value has to be clipped as well.
    EXPECT_EQ(frame_dirty_rect(s, IRect{105, 95, 2, 2}),
              intersect_rect(grow_rect(c_rect, 12), IRect{0, 0, 160, 120}));
}

// The toast and the hint panel are each taken whole with 2 px around them, as soon as the request
// meets that enlarged rectangle.
TEST_F(FrameFixture, DecorationsTouchingTheRectangleJoinIt) {
    OverlayState s = make_state();
    s.toast = Toast{"saved", IRect{50, 50, 40, 20}};
    // The panel lies well below the toast, which ends at y 72 with its margin, so each check pulls
    // in only one of the two.
    s.hint_panel.rect = IRect{5, 90, 60, 25};
    // Touching the toast's 2 px margin takes the toast with its margin.
    EXPECT_EQ(frame_dirty_rect(s, IRect{40, 45, 9, 9}),
              union_rect(IRect{40, 45, 9, 9}, IRect{48, 48, 44, 24}));
    // The hint panel too.
    EXPECT_EQ(frame_dirty_rect(s, IRect{60, 100, 4, 4}),
              union_rect(IRect{3, 88, 64, 29}, IRect{60, 100, 4, 4}));
}

// ---- Layer order ------------------------------------------------------------------------------------

PremulPixel clean_of(const OverlayState& s, int x, int y) { return s.clean_canvas.pixel(x, y); }
// The background is the session's dimmed canvas; the snapped window is the clean one at 225/256.
PremulPixel dimmed_of(const OverlayState& s, int x, int y) { return s.dimmed_canvas.pixel(x, y); }
// Integer division rounds down, and the expectation is compared exactly, so the painting code must
// round the same way: 200 at factor 225 gives 45000 / 256 = 175. Alpha is left alone, so the pixel
// stays opaque.
PremulPixel scaled_of(const OverlayState& s, int x, int y, std::uint32_t factor) {
    PremulPixel p = s.clean_canvas.pixel(x, y);
    p.r = std::uint8_t(p.r * factor / 256);
    p.g = std::uint8_t(p.g * factor / 256);
    p.b = std::uint8_t(p.b * factor / 256);
    return p;
}
PremulPixel opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }

// Each case sets up a fresh state, paints it once and reads single pixels where two layers meet;
// the colour found there tells which layer is on top.
TEST_F(FrameFixture, LayersStackBackgroundCaptureAnnotationsChromeNotices) {
    using Where = std::function<IPoint(const OverlayState&)>;
    // Position and expected colour are functions of the state because some are known only once it
    // is set up: the label's place depends on the selection, and the clean and dimmed colours on
    // that state's canvases.
    struct Probe {
        Where where;
        std::function<PremulPixel(const OverlayState&)> expected;
        const char* what;
    };
    struct Case {
        const char* name;
        std::function<void(OverlayState&)> setup;
        std::vector<Probe> probes;
    };
    const auto at = [](int x, int y) -> Where { return [=](const OverlayState&) { return IPoint{x, y}; }; };
    // Inside the first glyph cell of the selection's size label.
    const Where label = [](const OverlayState& s) {
        // Reads the selection, so it may only be used in a case whose setup sets one.
        const IRect r = size_label_rect(s, *s.selection);
        return IPoint{r.x + 6 + 3, r.y + r.height / 2};
    };
    // The helpers return closures that are called long after the helper itself has returned, so
    // the coordinates are captured by value.
    const auto clean = [](int x, int y) { return [=](const OverlayState& s) { return clean_of(s, x, y); }; };
    const auto dimmed = [](int x, int y) {
        return [=](const OverlayState& s) { return dimmed_of(s, x, y); };
    };
    const auto brighter = [](int x, int y) {
        return [=](const OverlayState& s) { return scaled_of(s, x, y, kSnappedWindowFactor); };
    };
    const auto colour = [](PremulPixel p) { return [=](const OverlayState&) { return p; }; };

    const std::vector<Case> cases = {
        {"selection: clean inside, dimmed outside, frame and handles on top",
         [](OverlayState& s) {
             // Covers 40..120 by 30..90. The bottom handle sits at the middle of the lower edge, x
             // 40 + 80 / 2 = 80 and y 30 + 60 = 90.
             s.selection = IRect{40, 30, 80, 60};
         },
         {{at(10, 10), dimmed(10, 10), "outside"},
          {at(60, 50), clean(60, 50), "inside"},
          {at(40, 50), colour(opaque(26, 115, 232)), "left edge of the frame"},
          {at(40, 30), colour(opaque(255, 255, 255)), "top-left handle"},
          {at(80, 90), colour(opaque(255, 255, 255)), "bottom handle"}}},
        {"an annotation over the capture, under the selection frame",
         [](OverlayState& s) {
             // The left edge at x 40 runs through the annotation's span of 30 to 60, so one row of
             // probes meets it outside the selection, under the frame and inside.
             s.selection = IRect{40, 30, 80, 60};
             s.document.objects.push_back(filled_rect(30, 40, 60, 60, {0, 200, 0, 255}));
         },
         {{at(50, 50), colour(opaque(0, 200, 0)), "annotation inside"},
          {at(35, 50), colour(opaque(0, 200, 0)), "annotation outside the selection"},
          {at(40, 50), colour(opaque(26, 115, 232)), "frame over the annotation"}}},
        {"the press-again hint covers the frame",
         [](OverlayState& s) {
             s.selection = IRect{40, 30, 80, 60};
             // The text is empty so that no glyph can cover the probed pixel, and the hint
             // straddles the left edge of the frame at x 40.
             s.press_again_hint = PressAgainHint{"", IRect{30, 40, 30, 20}, {}, false};
         },
         {{at(40, 50), colour(opaque(255, 179, 0)), "hint over the frame"}}},
        {"size label in white",
         [](OverlayState& s) {
             s.selection = IRect{40, 30, 80, 60};
         },
         {{label, colour(opaque(255, 255, 255)), "label"}}},
        {"two spotlights: only their boxes are clean",
         [](OverlayState& s) {
             // The probe at (75, 70) lies inside this selection but in neither box: once there are
             // spotlights, being selected no longer keeps a pixel undimmed.
             s.selection = IRect{20, 20, 120, 80};
             s.document.objects.push_back(glow(30, 30, 60, 60, 0));
             s.document.objects.push_back(glow(90, 40, 130, 90, 0));
         },
         {{at(45, 45), clean(45, 45), "first box"},
          {at(100, 80), clean(100, 80), "second box"},
          {at(75, 70), dimmed(75, 70), "between them"},
          {at(10, 10), dimmed(10, 10), "outside the selection"}}},
        {"snapped window brighter than the dim, snapped control clean, outline blue",
         [](OverlayState& s) {
             // No selection is set here, so the window and the control inside it decide the
             // brightness. The control's left edge at x 50 carries the outline.
             s.window_rect = IRect{20, 20, 100, 80};
             s.snap_rect = IRect{50, 40, 40, 30};
         },
         {{at(30, 30), brighter(30, 30), "window"},
          {at(70, 55), clean(70, 55), "control"},
          {at(50, 55), colour(opaque(26, 115, 232)), "control outline"},
          {at(10, 10), dimmed(10, 10), "outside"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlayState s = make_state();
        c.setup(s);
        repaint_all(s, presenter_, {});
        for (const Probe& p : c.probes) {
            // Resolved against the finished state, after setup and paint.
            const IPoint q = p.where(s);
            EXPECT_EQ(s.frame_canvas.pixel(q.x, q.y), p.expected(s)) << p.what << " at " << q.x << "," << q.y;
        }
    }
}

// The hint holds full opacity for 1500 ms and then fades evenly over the next 500. At 1750 ms half
// the fade is over, and 255 / 2 rounds to 128.
TEST_F(FrameFixture, PressAgainHintIsOpaqueUntil1500MsAndGoneAt2000) {
    struct Case {
        int ms;
        std::uint8_t alpha;
    };
    for (const Case c : {Case{0, 255}, Case{1500, 255}, Case{1750, 128}, Case{2000, 0}, Case{2600, 0}}) {
        OverlayState s = make_state();
        // The clock only supplies a starting point. The frame's time is passed in as this value
        // plus an offset, so the test does not wait for the fade.
        const OverlayTime shown = OverlayClock::now();
        s.press_again_hint = PressAgainHint{"", IRect{20, 20, 40, 20}, shown, true};
        repaint_all(s, presenter_, FrameOptions{nullptr, shown + std::chrono::milliseconds(c.ms)});
        // Over black the premultiplied result shows the fill's own alpha.
        const PremulPixel p = s.frame_canvas.pixel(40, 30);
        // Pixel (40, 30) is the middle of the hint; with no hint it would show the dimmed
        // background.
        const PremulPixel under = dimmed_of(s, 40, 30);
        // A fully faded hint must leave the background exactly as it was, so no tolerance is
        // allowed here.
        if (c.alpha == 0) {
            EXPECT_EQ(p, under) << c.ms;
        } else {
            // Source-over blending with the hint's red of 255. At alpha 128 over a red of 50 it
            // gives 128 + 50 * 127 / 255 = 152; the tolerance of 2 allows for rounding.
            EXPECT_NEAR(p.r, 255 * c.alpha / 255 + under.r * (255 - c.alpha) / 255, 2) << c.ms;
        }
    }
}

// ---- Pixel passes -----------------------------------------------------------------------------------

Canvas noise_canvas(int w, int h, unsigned seed) {
    Canvas c = *Canvas::create(w, h);
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Alpha is drawn first because a premultiplied colour channel may not exceed it. The
            // remainder by a + 1 keeps each channel within 0..a, and for alpha 0 it is a remainder
            // by 1, which gives 0.
            const std::uint8_t a = std::uint8_t(rng());
            c.set_pixel(x, y,
                        {std::uint8_t(rng() % (a + 1u)), std::uint8_t(rng() % (a + 1u)),
                         std::uint8_t(rng() % (a + 1u)), a});
        }
    return c;
}

TEST(FramePixels, DibRowsMatchThePerPixelDefinitionOnOneThreadAndMany) {
    const Canvas frame = noise_canvas(700, 520, 7);
    FramePool pool(8);
    const IRect cases[] = {
        {0, 0, 700, 520}, {13, 7, 600, 500}, {5, 5, 600, 400}, {690, 510, 50, 50}, {-5, 3, 2, 2}};
    for (const IRect r : cases) {
        // Both buffers start with the same filler, so a byte written outside the clamped rectangle
        // differs from the reference just as a wrong pixel does.
        std::vector<std::uint8_t> fast(700 * 520 * 4, 0xAB), reference(700 * 520 * 4, 0xAB);
        copy_rows_to_dib(frame, fast, r, &pool);
        copy_rows_to_dib_reference(frame, reference, r);
        EXPECT_TRUE(fast == reference) << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
    // The full-frame case used helpers; they stay for the next frame.
    EXPECT_GT(pool.helpers_started(), 0u);
    // A DIB smaller than the frame is never written.
    std::vector<std::uint8_t> small(16, 0);
    // Sixteen bytes would hold the 2 by 2 rectangle by itself, but the buffer is laid out as the
    // whole 700 by 520 frame, so its size is what has to be checked.
    copy_rows_to_dib(frame, small, IRect{0, 0, 2, 2}, &pool);
    EXPECT_EQ(small, std::vector<std::uint8_t>(16, 0));
}

TEST(FramePixels, ThreadedDimmingMatchesTheReference) {
    std::mt19937 rng(3);
    // Below and above the 1 MiB threshold, with a tail that is not a whole pixel.
    for (const std::size_t bytes : {std::size_t{4096}, std::size_t{0x100000 + 4 * 333 + 3}}) {
        std::vector<std::uint8_t> base(bytes);
        for (auto& b : base) b = std::uint8_t(rng());
        std::vector<std::uint8_t> expected = base;
        dim_pixels_reference(expected);
        // The larger buffer holds 262,477 whole pixels, which neither 2, 3, 8 nor 16 divides
        // evenly, so the split has to cope with unequal shares, and a cut in the middle of a pixel
        // would show.
        for (const unsigned parallelism : {1u, 2u, 3u, 8u, 16u}) {
            std::vector<std::uint8_t> got = base;
            dim_pixels(got, parallelism);
            const auto diff = std::mismatch(got.begin(), got.end(), expected.begin());
            EXPECT_TRUE(diff.first == got.end())
                << bytes << " bytes on " << parallelism << ": first difference at byte "
                << (diff.first - got.begin());
        }
    }
}

TEST(FramePixels, CopyCanvasRectCopiesOnlyTheClampedRectangle) {
    const Canvas source = noise_canvas(640, 480, 11);
    Canvas target = *Canvas::create(640, 480);
    FramePool pool(4);
    // Only 40 by 30 pixels of this rectangle lie on the canvas.
    copy_canvas_rect(target, source, IRect{600, 450, 100, 100}, &pool);
    copy_canvas_rect(target, source, IRect{0, 0, 640, 430}, &pool);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // Rows 430 to 449, and the part left of x 600 below them, belong to neither copy and
            // must keep the zero pixels of a new canvas.
            const bool inside = y < 430 || (x >= 600 && y >= 450);
            ASSERT_EQ(target.pixel(x, y), inside ? source.pixel(x, y) : PremulPixel{}) << x << "," << y;
        }
}

// The calling thread counts towards the pool's size, so a pool of 4 starts at most 3 helpers, and
// a single chunk needs none.
TEST(FramePool, EveryChunkRunsOnceAndHelpersStartOnlyWhenNeeded) {
    FramePool pool(4);
    std::vector<IndexRange> one = split_even(10, 1);
    std::atomic<int> calls{0};
    pool.run(one, [&](IndexRange) { ++calls; });
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(pool.helpers_started(), 0u);

    // The counters are atomic because chunks run on several threads at once. They start at zero.
    std::vector<std::atomic<int>> hits(1000);
    for (int round = 0; round < 200; ++round) {
        // The number of chunks cycles from 1 to 7, so some rounds have more chunks than the pool
        // has threads and a thread must take several.
        const std::vector<IndexRange> chunks = split_even(hits.size(), 1 + round % 7);
        pool.run(chunks, [&](IndexRange r) {
            for (std::size_t i = r.begin; i < r.end; ++i) ++hits[i];
        });
    }
    // Every index is covered once a round, so 200 rounds give 200. A smaller count means a lost
    // chunk, a larger one a chunk run twice.
    for (const auto& h : hits) EXPECT_EQ(h.load(), 200);
    EXPECT_LE(pool.helpers_started(), 3u);

    FramePool single(1);
    std::vector<int> order;
    // The plain vector needs no lock because a pool of one runs the chunks on the calling thread,
    // one after another and in order.
    single.run(split_even(4, 4), [&](IndexRange r) { order.push_back(int(r.begin)); });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(single.helpers_started(), 0u);
}

// The thread count is 1 for small areas and otherwise the number available, capped at 8. Zero
// available threads and a negative width both give 1, so a caller can divide work by the result.
TEST(FramePool, LargeRectanglesAloneAreSplit) {
    EXPECT_EQ(frame_pass_threads(600, 400, 16), 1u);  // 240,000 pixels
    EXPECT_EQ(frame_pass_threads(600, 500, 16), 8u);  // 300,000 pixels
    EXPECT_EQ(frame_pass_threads(600, 500, 3), 3u);
    EXPECT_EQ(frame_pass_threads(600, 500, 0), 1u);
    EXPECT_EQ(frame_pass_threads(-600, 500, 8), 1u);
}

// The statistics outlive a single test, so whatever earlier repaints recorded is taken and
// discarded first.
TEST(FrameStatistics, AccumulateAndResetWhenTaken) {
    (void)take_frame_stats();
    record_frame_time(2'000'000);
    // The longest time comes second, so keeping only the first or the last value would not pass.
    // The expected figures are the count 3, the sum 8,000,000 and the maximum 5,000,000.
    record_frame_time(5'000'000);
    record_frame_time(1'000'000);
    EXPECT_EQ(take_frame_stats(), (FrameStats{3, 8'000'000, 5'000'000}));
    EXPECT_EQ(take_frame_stats(), FrameStats{});
}

}  // namespace
}  // namespace velmora
