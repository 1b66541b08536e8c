// The annotation model: what a press with each tool makes, bounds and corner radii (boxes dragged either
// way), mapping into a resized rectangle, moving with copy-on-write points, badge content from typed
// text, and the hit-test primitives.
#include "editor/annotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/fixed_text.h"

namespace velmora {
namespace {

using testing::FixedTextEngine;

// The default width of 4 is what the expected paddings in the Bounds test are worked out from, so
// changing it breaks those numbers.
Annotation with(AnnotationData data, float width = 4) {
    Annotation a;
    a.data = std::move(data);
    a.style.width = width;
    return a;
}

// Sets only the mark and the number; position and size stay at their defaults, which is enough for
// tests of numbering.
Annotation badge(BadgeMark mark, std::uint32_t number) {
    NumberData n;
    n.mark = mark;
    n.number = number;
    return with(n);
}

// Compares side by side with float tolerance, since the expected values come from arithmetic. The
// text names the table row, because all rows fail at the same source line.
void expect_rect(RectF got, RectF want, const std::string& what) {
    EXPECT_FLOAT_EQ(got.left, want.left) << what;
    EXPECT_FLOAT_EQ(got.top, want.top) << what;
    EXPECT_FLOAT_EQ(got.right, want.right) << what;
    EXPECT_FLOAT_EQ(got.bottom, want.bottom) << what;
}

TEST(NewAnnotation, EachToolStartsItsKindAtThePointer) {
    FixedTextEngine text;
    NewAnnotationDefaults d;
    d.style.color = {10, 20, 30, 255};
    d.fill = true;
    d.blur_size = 9;
    d.badge_size = 20;
    const PointF p{40, 50};
    const std::vector<Annotation> none;

    // Goes through the kinds by value, so a kind added within kAnnotationKindCount is tested
    // without touching this loop.
    for (int k = 0; k < kAnnotationKindCount; ++k) {
        const auto tool = AnnotationKind(k);
        const auto a = new_annotation_at(tool, p, d, none, text);
        if (tool == AnnotationKind::Text) {
            EXPECT_FALSE(a) << "the text tool opens the editor instead";
            continue;
        }
        // ASSERT rather than EXPECT: the lines below dereference the result, so the test must stop
        // when there is none.
        ASSERT_TRUE(a) << k;
        EXPECT_EQ(a->kind(), tool);
        EXPECT_EQ(a->style, d.style) << k;
    }
    EXPECT_EQ(new_annotation_at(AnnotationKind::Rect, p, d, none, text)->as<RectData>()->box, box_at(p));
    EXPECT_TRUE(new_annotation_at(AnnotationKind::Rect, p, d, none, text)->as<RectData>()->filled);
    EXPECT_TRUE(new_annotation_at(AnnotationKind::Ellipse, p, d, none, text)->as<EllipseData>()->filled);
    EXPECT_EQ(new_annotation_at(AnnotationKind::Blur, p, d, none, text)->as<BlurData>()->blur_size, 9);
    EXPECT_EQ(
        new_annotation_at(AnnotationKind::Freehand, p, d, none, text)->as<FreehandData>()->points.view(),
        std::vector<PointF>{p});
    // Start and tip both lie on the pointer, so a new arrow has no length yet.
    const auto arrow = *new_annotation_at(AnnotationKind::Arrow, p, d, none, text)->as<ArrowData>();
    EXPECT_EQ(arrow.start, p);
    EXPECT_EQ(arrow.tip, p);

    // A badge: numbered after the largest numbered badge; radius from the measured label (10 px per glyph
    // in the fixed engine): max(0.8 x 20, 0.35 x 20 + 0.5 x 10) = 16.
    const std::vector<Annotation> badges{badge(BadgeMark::Num, 4), badge(BadgeMark::Cross, 9),
                                         badge(BadgeMark::Num, 2)};
    // The cross carrying 9 is not a numbered badge and is passed over, so the next number is
    // max(4, 2) + 1 = 5. The largest number is not in the last badge, which rules out simply
    // counting on from the end of the list. For the radius, 16 wins over 7 + 5 = 12.
    const auto n = *new_annotation_at(AnnotationKind::Number, p, d, badges, text)->as<NumberData>();
    EXPECT_EQ(n.number, 5u);
    EXPECT_EQ(n.center, p);
    EXPECT_EQ(n.tail_tip, p);
    EXPECT_FLOAT_EQ(n.radius, 16);
    // A value that stands for no tool must give no annotation.
    EXPECT_FALSE(new_annotation_at(AnnotationKind(kNoTool), p, d, none, text));
}

TEST(NewAnnotation, WatermarkFollowsSourceAndTiledSwitch) {
    FixedTextEngine text;
    const std::vector<Annotation> none;
    NewAnnotationDefaults d;
    d.watermark_is_image = true;
    EXPECT_FALSE(new_annotation_at(AnnotationKind::Watermark, {5, 5}, d, none, text))
        << "no image chosen yet";

    d.watermark_image_path = "/pictures/logo.png";
    d.watermark_tiled = true;
    d.watermark_opacity = 0.7f;
    // A tiled watermark ignores the pointer at (5, 5): it covers the selection, or 320x160 from
    // the origin when there is none, and starts turned by an eighth of a circle (pi/4).
    auto w = *new_annotation_at(AnnotationKind::Watermark, {5, 5}, d, none, text)->as<WatermarkData>();
    EXPECT_EQ(text_of(std::get<WatermarkImage>(*w.content).path), "/pictures/logo.png");
    EXPECT_EQ(w.box, (CornerBox{0, 0, 320, 160})) << "no selection";
    EXPECT_FLOAT_EQ(w.angle, 0.7853982f);
    EXPECT_FLOAT_EQ(w.opacity, 0.7f);
    EXPECT_TRUE(w.tiled);

    // The selection is x, y, width, height while the box holds two corners, so 10 + 300 and 20 +
    // 200 give the far corner (310, 220).
    d.selection = IRect{10, 20, 300, 200};
    w = *new_annotation_at(AnnotationKind::Watermark, {5, 5}, d, none, text)->as<WatermarkData>();
    EXPECT_EQ(w.box, (CornerBox{10, 20, 310, 220}));

    // With both switches off the watermark is a text one that starts at the pointer, unrotated and
    // with its text still empty. Bold and the font family come from the defaults.
    d.watermark_is_image = false;
    d.watermark_tiled = false;
    d.bold = true;
    d.font_family = "Fixed Sans";
    w = *new_annotation_at(AnnotationKind::Watermark, {5, 6}, d, none, text)->as<WatermarkData>();
    // std::get throws when the content holds the other alternative, so a watermark of the wrong
    // source fails the test here.
    const auto& t = std::get<WatermarkText>(*w.content);
    EXPECT_TRUE(t.bold);
    EXPECT_EQ(text_of(t.text), "");
    EXPECT_EQ(text_of(t.font_family), "Fixed Sans");
    EXPECT_EQ(w.box, box_at({5, 6}));
    EXPECT_EQ(w.angle, 0);
}

TEST(Badge, NextContentAndTypedText) {
    // An empty list starts numbering at 1. Check and cross badges carry the fixed numbers 1 and 2,
    // the same ones that typed marks produce below.
    EXPECT_EQ(next_badge_content(BadgeMark::Num, {}), (BadgeContent{BadgeMark::Num, 1}));
    EXPECT_EQ(next_badge_content(BadgeMark::Check, {}), (BadgeContent{BadgeMark::Check, 1}));
    EXPECT_EQ(next_badge_content(BadgeMark::Cross, {}), (BadgeContent{BadgeMark::Cross, 2}));

    struct Case {
        std::string text;
        std::optional<BadgeContent> want;
    };
    // The last digit or mark in the text decides the kind, and the digits are joined wherever they
    // stand. "1x2v" ends in a mark, so it is a check and its digits are dropped; "V9 and 8" ends
    // in a digit, so it becomes 98. At most four digits count, and a text with neither digit nor
    // mark gives no content.
    const Case cases[] = {
        {"3x", BadgeContent{BadgeMark::Cross, 2}},  // the mark comes last
        {"x3", BadgeContent{BadgeMark::Num, 3}},    // a digit after the mark
        {"0", BadgeContent{BadgeMark::Num, 1}},     // at least 1
        {"12345", BadgeContent{BadgeMark::Num, 1234}},
        {"1x2v", BadgeContent{BadgeMark::Check, 1}},
        {"\u2713", BadgeContent{BadgeMark::Check, 1}},
        {"\u00D7", BadgeContent{BadgeMark::Cross, 2}},
        {"V9 and 8", BadgeContent{BadgeMark::Num, 98}},
        {"hello", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(badge_content_from_text(c.text), c.want) << c.text;
}

TEST(Bounds, PerKind) {
    FixedTextEngine text;
    // Width 4: pad 3, head pad 8.
    const CornerBox down{10, 20, 50, 40}, up{50, 40, 10, 20};
    struct Case {
        std::string what;
        Annotation a;
        RectF want;
    };
    // The three badges differ only in the tip. Without a tail the bounds are 100 -/+ (10 + 3),
    // that is 87 and 113. A drawn tail adds the head pad of 8 around its tip, so the bottom moves
    // to 140 + 8 = 148.
    NumberData tailless;
    tailless.center = {100, 100};
    tailless.tail_tip = {100, 100};
    tailless.radius = 10;
    NumberData near_tail = tailless;
    near_tail.tail_tip = {110.5f, 100};  // 0.5 px past the circle: no tail
    NumberData tailed = tailless;
    tailed.tail_tip = {100, 140};
    TextData t;
    // The padding is 0.3 x 10 + 1 = 4 on each side: left 5 - 4 = 1 and right 5 + 30 + 4 = 39. The
    // line width plays no part.
    t.x = 5, t.y = 6, t.width = 30, t.height = 20, t.font_size = 10;
    WatermarkData wm;
    // The angle is set on purpose: while the watermark is tiled it must not affect the bounds,
    // which are the box grown by 1.
    wm.box = CornerBox{0, 0, 100, 50};
    wm.angle = 1;
    wm.tiled = true;
    const Case cases[] = {
        {"rect dragged down", with(RectData{down}), {7, 17, 53, 43}},
        {"rect dragged up", with(RectData{up}), {7, 17, 53, 43}},
        {"ellipse", with(EllipseData{up}), {7, 17, 53, 43}},
        {"line", with(LineData{{50, 40}, {10, 20}}), {7, 17, 53, 43}},
        {"marker ignores width", with(HighlightData{up}, 30), {9, 19, 51, 41}},
        {"blur", with(BlurData{down}), {9, 19, 51, 41}},
        {"glow", with(GlowData{down}), {9, 19, 51, 41}},
        {"arrow, four equal points: max(0.5w + 1, max(2w, 5))",
         with(ArrowData{{5, 5}, {5, 5}, {5, 5}, {5, 5}}),
         {-3, -3, 13, 13}},
        {"arrow of width 1: head pad 5", with(ArrowData{{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 1), {0, 0, 10, 10}},
        {"text: 0.3 size + 1", with(t), {1, 2, 39, 30}},
        {"badge without tail", with(tailless), {87, 87, 113, 113}},
        {"badge with a tail shorter than 1 px", with(near_tail), {87, 87, 113, 113}},
        {"badge with tail", with(tailed), {87, 87, 113, 148}},
        {"freehand", with(FreehandData{FreehandPoints({{1, 2}, {7, -3}, {4, 9}})}), {-2, -6, 10, 12}},
        {"tiled watermark keeps its box", with(wm), {-1, -1, 101, 51}},
    };
    for (const Case& c : cases) expect_rect(object_bounds(c.a), c.want, c.what);

    // Rotated by a quarter turn about its centre (50, 25): 50 x 100, grown by 1, and by the 2 px its
    // layer reaches past that.
    wm.tiled = false;
    wm.angle = float(M_PI / 2);
    // Turned, the box spans x 25 to 75 and y -25 to 75, and the 3 px in total give 22, -28, 78 and
    // 78. The looser comparison allows for float(pi / 2) not being an exact quarter turn.
    const RectF r = object_bounds(with(wm));
    EXPECT_NEAR(r.left, 22, 1e-4);
    EXPECT_NEAR(r.top, -28, 1e-4);
    EXPECT_NEAR(r.right, 78, 1e-4);
    EXPECT_NEAR(r.bottom, 78, 1e-4);

    // NaN coordinates are skipped.
    expect_rect(object_bounds(with(LineData{{NAN, 2}, {4, NAN}})), {1, -1, 7, 5}, "NaN skipped");
}

TEST(CornerRadius, ClampedToHalfTheSmallerSide) {
    struct Case {
        Annotation a;
        std::optional<float> max, radius;
    };
    // The largest radius is half the shorter side whichever way the box was dragged: 10 / 2 = 5
    // and 8 / 2 = 4. Radii above it are cut, negative and NaN ones become 0. Kinds without corners
    // give no value, which is not the same as a radius of 0.
    const Case cases[] = {
        {with(RectData{{0, 0, 30, 10}, 50}), 5, 5},
        {with(RectData{{30, 10, 0, 0}, 3}), 5, 3},
        {with(HighlightData{{0, 0, 30, 10}, -2}), 5, 0},
        {with(BlurData{{0, 0, 8, 40}, 16, NAN}), 4, 0},
        {with(GlowData{{0, 0, 8, 40}, 2}), 4, 2},
        {with(EllipseData{{0, 0, 8, 40}}), std::nullopt, std::nullopt},
        {with(LineData{}), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(max_corner_radius(c.a), c.max);
        EXPECT_EQ(corner_radius(c.a), c.radius);
    }
}

TEST(MapAnnotation, ResizesIntoTheNewRectangle) {
    const RectF from{0, 0, 100, 50}, to{100, 100, 300, 105};  // x2 wide, a tenth high
    Annotation rect = with(RectData{{0, 0, 50, 50}});
    map_annotation_rect(rect, from, to);
    // The far corner (50, 50) maps to 100 + 50 x 2 = 200 and 100 + 50 x 0.1 = 105.
    EXPECT_EQ(rect.as<RectData>()->box, (CornerBox{100, 100, 200, 105}));

    TextData t;
    t.x = 10, t.y = 20, t.width = 40, t.height = 30, t.font_size = 24;
    Annotation text = with(t);
    map_annotation_rect(text, from, to);
    const TextData& m = *text.as<TextData>();
    EXPECT_FLOAT_EQ(m.x, 120);
    EXPECT_FLOAT_EQ(m.y, 102);
    // At a tenth of the height, 24 px would shrink to 2.4, so the lower limit takes over. The
    // height of the text box has no such limit and goes from 30 to 3.
    EXPECT_FLOAT_EQ(m.font_size, 8) << "never below 8 px";
    EXPECT_FLOAT_EQ(*m.wrap_width, 80) << "a resized text wraps at its new width";
    EXPECT_FLOAT_EQ(m.width, 80);
    EXPECT_FLOAT_EQ(m.height, 3);

    t.font_size = 100;
    text = with(t);
    // Here the height grows tenfold, which would take the font from 100 to 1000 px without the
    // upper limit.
    map_annotation_rect(text, from, RectF{0, 0, 100, 500});
    EXPECT_FLOAT_EQ(text.as<TextData>()->font_size, 160) << "never above 160 px";

    // A flat source axis maps everything to the target's edge with scale 1.
    NumberData n;
    n.center = {5, 7}, n.tail_tip = {5, 9}, n.font_size = 20;
    Annotation num = with(n);
    // The source has no width, so x = 5 lands on the target's left edge at 40 without a division
    // by zero. The y axis still scales by 2: 7 becomes 14, 9 becomes 18, and the font goes from 20
    // to 40.
    map_annotation_rect(num, RectF{5, 0, 5, 10}, RectF{40, 0, 90, 20});
    EXPECT_EQ(num.as<NumberData>()->center, (PointF{40, 14}));
    EXPECT_EQ(num.as<NumberData>()->tail_tip, (PointF{40, 18}));
    EXPECT_FLOAT_EQ(num.as<NumberData>()->font_size, 40);

    WatermarkData w;
    w.box = {0, 0, 100, 50};
    // The tile offset is a distance, not a position, so mapping only scales it: 10 x 2 = 20 and 10
    // x 0.1 = 1, without the target's origin of 100 being added.
    w.tile_offset = {10, 10};
    Annotation wm = with(w);
    map_annotation_rect(wm, from, to);
    EXPECT_EQ(wm.as<WatermarkData>()->box, (CornerBox{100, 100, 300, 105}));
    EXPECT_FLOAT_EQ(wm.as<WatermarkData>()->tile_offset.x, 20);
    EXPECT_FLOAT_EQ(wm.as<WatermarkData>()->tile_offset.y, 1);
}

TEST(Translate, MovesEveryKindAndCopiesSharedPointsFirst) {
    Annotation stroke = with(FreehandData{FreehandPoints({{1, 1}, {2, 2}})});
    const Annotation snapshot = clone_annotation(stroke);
    // Checks the starting condition: if the clone did not share its points, the unchanged snapshot
    // below would prove nothing about copying before writing.
    EXPECT_TRUE(stroke.as<FreehandData>()->points.shares_storage_with(snapshot.as<FreehandData>()->points));
    translate_annotation(stroke, 10, 0);
    EXPECT_EQ(stroke.as<FreehandData>()->points.view(), (std::vector<PointF>{{11, 1}, {12, 2}}));
    EXPECT_EQ(snapshot.as<FreehandData>()->points.view(), (std::vector<PointF>{{1, 1}, {2, 2}}));

    Annotation arrow = with(ArrowData{{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    translate_annotation(arrow, 1, -1);
    EXPECT_EQ(*arrow.as<ArrowData>(), (ArrowData{{1, -1}, {2, 0}, {3, 1}, {4, 2}}));

    WatermarkData w;
    w.box = {0, 0, 10, 10};
    // Moving shifts only the box. The tile offset must stay as it is, unlike in a resize, where it
    // is scaled.
    w.tile_offset = {3, 4};
    Annotation wm = with(w);
    translate_annotation(wm, 5, 5);
    EXPECT_EQ(wm.as<WatermarkData>()->box, (CornerBox{5, 5, 15, 15}));
    EXPECT_EQ(wm.as<WatermarkData>()->tile_offset, (PointF{3, 4}));
}

TEST(Geometry, SmallHelpers) {
    // The first control point lies a third of the way along. The float constant is written out
    // because points are compared exactly here.
    EXPECT_EQ(arrow_from_segment({0, 0}, {3, 6}).control1, (PointF{0.33333334f * 3, 0.33333334f * 6}));
    EXPECT_EQ(point_toward({1, 1}, {1.0005f, 1}, 5), (PointF{1, 1})) << "closer than 0.001";
    EXPECT_EQ(point_toward({0, 0}, {0, 10}, 4), (PointF{0, 4}));
    // The arguments are point, centre, cosine and sine. Passing 0 and 2 builds a scale of 2 into
    // the turn: the offset (1, 0) becomes (0, 2), and adding the centre gives (1, 2).
    const PointF r = rotate_point_cs({2, 0}, {1, 0}, 0, 2);  // a quarter turn, doubled
    EXPECT_FLOAT_EQ(r.x, 1);
    EXPECT_FLOAT_EQ(r.y, 2);
    // With each control point on its end, x is 24(3t² - 2t³), which is 12 only at t = 0.5. Index
    // 12 must therefore be the halfway sample.
    const auto s = sample_cubic_bezier({0, 0}, {0, 0}, {24, 0}, {24, 0});
    EXPECT_EQ(s.front(), (PointF{0, 0}));
    EXPECT_EQ(s.back(), (PointF{24, 0}));
    EXPECT_FLOAT_EQ(s[12].x, 12);
    // When a gradient is set, its first colour becomes the colour of the text in place of the
    // plain one.
    EXPECT_EQ(
        text_commit_style(AnnotationStyle{{1, 2, 3, 4}, 5, GradientColors{Rgba{9, 9, 9, 255}}, {}}).color,
        (Rgba{9, 9, 9, 255}));
}

TEST(HitTest, Primitives) {
    EXPECT_FLOAT_EQ(segment_distance({3, 4}, {0, 0}, {0, 0}), 5) << "a zero-length segment: the first end";
    EXPECT_FLOAT_EQ(segment_distance({5, 3}, {0, 0}, {10, 0}), 3);
    // The point lies before the start of the segment, so the distance is measured to that end: the
    // 4 by 3 offset gives 5.
    EXPECT_FLOAT_EQ(segment_distance({-4, 3}, {0, 0}, {10, 0}), 5);
    // A single point forms no segment, and infinity keeps it from being within any finite
    // tolerance.
    EXPECT_EQ(polyline_distance(std::vector<PointF>{{1, 1}}, {0, 0}), std::numeric_limits<float>::infinity());
    // The segment that begins at the NaN point must be left out and not spoil the minimum; the
    // upright one that remains is 2 away.
    EXPECT_FLOAT_EQ(polyline_distance(std::vector<PointF>{{NAN, 0}, {0, 0}, {0, 10}}, {2, 5}), 2);

    const CornerBox box{20, 20, 0, 0};
    struct Case {
        bool filled;
        PointF p;
        bool hit;
    };
    // The tolerance is 3 px around the edge, so 2.5 px outside hits and 3.5 px misses. An unfilled
    // box is hit only near its outline, not at its middle. The box runs from bottom-right to
    // top-left, so its corners have to be put in order first.
    const Case cases[] = {
        {true, {10, 10}, true},     {false, {10, 10}, false},    {false, {0, 10}, true},
        {false, {-2.5f, 10}, true}, {false, {-3.5f, 10}, false}, {true, {20, 20}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rect_hit_test(box, c.filled, c.p, 3), c.hit)
            << c.p.x << "," << c.p.y << " filled " << c.filled;
}

TEST(MeasureAnnotation, TextAndBadge) {
    FixedTextEngine text;  // 10 px per glyph, 20 px lines
    TextData t;
    t.text = shared_text("abcdef");
    // Three glyphs of 10 px fit into 35, so the text breaks into "abc" and "def". The width is
    // that of the longest line, 30, not the wrap width, and two lines of 20 px give 40.
    t.wrap_width = 35;
    Annotation a = with(t);
    measure_annotation(a, text);
    EXPECT_FLOAT_EQ(a.as<TextData>()->width, 30);
    EXPECT_FLOAT_EQ(a.as<TextData>()->height, 40);

    NumberData n;
    n.number = 123;
    n.font_size = 10;
    Annotation b = with(n);
    measure_annotation(b, text);
    // The label of three glyphs is 30 px wide, and half of it is 15. The result of 18.5 exceeds
    // the lower limit of 0.8 x 10 = 8, which decides the check badge below.
    EXPECT_FLOAT_EQ(b.as<NumberData>()->radius, 0.35f * 10 + 15);
    EXPECT_FLOAT_EQ(badge_radius(10, BadgeMark::Check, 1, text), 8) << "max(8, 3.5 + 3)";
}

}  // namespace
}  // namespace velmora
