// overlay_geometry_test.cpp: the pure rectangle, point and box operations and the size label.
#include <gtest/gtest.h>

#include "overlay/overlay_geometry.h"

namespace velmora {
namespace {

// Checks the geometry functions with literal inputs and results, without a fixture or shared
// state, so the tests can run in any order. Two rectangle forms are mixed: RectF lists left, top,
// right and bottom, while IRect lists x, y, width and height. The same four numbers therefore mean
// different areas in the two types.
TEST(OverlayGeometry, Snap45AndSquare) {
    EXPECT_EQ(snap_45({0, 0}, {10, 4}), (PointF{10, 0}));
    // The result is the projection onto the diagonal, (10 + 6) / 2 = 8 on both axes. The case
    // before it lies below 22.5 degrees and snaps to the horizontal.
    EXPECT_EQ(snap_45({0, 0}, {10, 6}), (PointF{8, 8}));
    EXPECT_EQ(snap_45({0, 0}, {4, 10}), (PointF{0, 10}));
    EXPECT_EQ(snap_45({0, 0}, {-10, 6}), (PointF{-8, 8}));
    EXPECT_EQ(square_constrain({10, 10}, {40, 20}), (PointF{40, 40}));
    // The longer distance wins and the signs stay: -5 and -30 become -30 on both axes, and 10 - 30
    // = -20.
    EXPECT_EQ(square_constrain({10, 10}, {5, -20}), (PointF{-20, -20}));
}

TEST(OverlayGeometry, ResizeBoxByHandle) {
    const RectF box{0, 0, 100, 50};
    struct Case {
        // 1 to 4 are the top, bottom, right and left edges; 5 to 8 are the top right, top left,
        // bottom right and bottom left corners.
        std::uint8_t handle;
        PointF p;
        RectF expected;
    } cases[] = {
        {1, {0, 10}, {0, 10, 100, 50}},    {2, {0, 70}, {0, 0, 100, 70}},     {3, {120, 0}, {0, 0, 120, 50}},
        {4, {30, 0}, {30, 0, 100, 50}},    {5, {90, 5}, {0, 5, 90, 50}},      {6, {10, 5}, {10, 5, 100, 50}},
        {7, {90, 40}, {0, 0, 90, 40}},     {8, {10, 40}, {10, 0, 100, 40}},
        {4, {300, 0}, {96, 0, 100, 50}},   // the left edge stops 4 px before the right one
        {3, {-50, 0}, {0, 0, 4, 50}},      {1, {0, 80}, {0, 46, 100, 50}},    {2, {0, -9}, {0, 0, 100, 4}},
        {6, {500, 500}, {96, 46, 100, 50}},
    };
    // The cast prints a number; a std::uint8_t would be streamed as a character.
    for (const Case& c : cases) EXPECT_EQ(resize_box_by_handle(box, c.handle, c.p.x, c.p.y), c.expected) << int(c.handle);
}

TEST(OverlayGeometry, ResizeKeepAspectOnCorners) {
    EXPECT_EQ(resize_box_keep_aspect({0, 0, 100, 50}, 7, 300, 60), (RectF{0, 0, 300, 150}));
    // The corner (100, 50) stays fixed. The width asks for a factor of 2 and the height for 0.2;
    // the larger one applies to both, giving 200 by 100.
    EXPECT_EQ(resize_box_keep_aspect({0, 0, 100, 50}, 6, -100, 40), (RectF{-100, -50, 100, 50}));
    EXPECT_EQ(resize_box_keep_aspect({0, 0, 100, 50}, 3, 300, 60), (RectF{0, 0, 300, 50}));  // edges unaffected
}

TEST(OverlayGeometry, WheelScaleRefusesTinyBoxes) {
    // One short side is enough for a refusal, whatever the other measures.
    EXPECT_FALSE(wheel_scale_rect({0, 0, 13, 100}, false).has_value());
    const auto grown = wheel_scale_rect({0, 0, 100, 100}, true);
    ASSERT_TRUE(grown);
    EXPECT_FLOAT_EQ(grown->width(), 110);
    EXPECT_FLOAT_EQ(grown->left, -5);
}

TEST(OverlayGeometry, ShiftingBoxes) {
    const IRect sel{0, 0, 100, 100};
    EXPECT_EQ(shift_box_within({10, 10, 30, 30}, sel, 500, -500), (PointF{70, -10}));
    // A box larger than the rectangle may move between the two bounds.
    EXPECT_EQ(shift_box_within({-10, 0, 150, 10}, sel, 5, 0), (PointF{5, 0}));
    // The box spans -10 to 140, so shifts from -40 to 10 keep it covering the rectangle, and 50 is
    // cut to 10.
    EXPECT_EQ(shift_box_within({-10, 0, 150, 10}, sel, 50, 0), (PointF{10, 0}));
    EXPECT_EQ(shift_rect_inside({-5, 95, 15, 110}, sel), (RectF{0, 85, 20, 100}));
    EXPECT_EQ(clamp_point_to_rect({500, -3}, sel), (PointF{99, 0}));
    // An empty rectangle has no last pixel, so the result is its origin and not one pixel before
    // it.
    EXPECT_EQ(clamp_point_to_rect({500, -3}, IRect{7, 8, 0, 0}), (PointF{7, 8}));
}

TEST(OverlayGeometry, RectangleArithmetic) {
    EXPECT_EQ(union_rect(std::nullopt, IRect{1, 2, 3, 4}), (IRect{1, 2, 3, 4}));
    EXPECT_EQ(union_rect(IRect{0, 0, 10, 10}, IRect{20, 5, 5, 10}), (IRect{0, 0, 25, 15}));
    EXPECT_EQ(intersect_rect({0, 0, 10, 10}, {10, 0, 5, 5}), std::nullopt);  // touching edges do not overlap
    EXPECT_EQ(intersect_rect({0, 0, 10, 10}, {5, 5, 10, 10}), (IRect{5, 5, 5, 5}));
    // The far edges, 32 and 42, lie one pixel beyond the rounded-up 31 and 41.
    EXPECT_EQ(pixel_rect_of({10.5f, 20.2f, 30.1f, 40.9f}), (IRect{10, 20, 22, 22}));
}

TEST(OverlayGeometry, SizeLabel) {
    EXPECT_EQ(size_label_text(1920, 1080), "1920 \u00d7 1080");
    const IRect label = place_size_label({100, 200, 1920, 1080}, 4000, 4000, 0, 1.0f, std::nullopt);
    EXPECT_EQ(label.width, 11 * 10 + 2 * 6 + 4);
    EXPECT_EQ(label.height, 28);
    EXPECT_EQ(label.y, 200 - 8 - 28);  // above
    // Touching the top of the monitor: below.
    const IRect top = place_size_label({100, 0, 300, 200}, 1000, 1000, 34, 1.0f, IRect{0, 0, 1000, 1000});
    EXPECT_EQ(top.y, 0 + 200 + 8);
    // At 1.5 every integer size scales.
    EXPECT_EQ(place_size_label({100, 200, 30, 40}, 1000, 1000, 0, 1.5f, std::nullopt).height, 42);
}

TEST(OverlayGeometry, NearestMonitor) {
    const std::vector<IRect> monitors{{0, 0, 100, 100}, {100, 0, 100, 100}};
    // 10 px of the rectangle lie on the first monitor and 20 px on the second.
    EXPECT_EQ(nearest_monitor(monitors, {90, 10, 30, 10}), (IRect{100, 0, 100, 100}));
    EXPECT_EQ(nearest_monitor(monitors, {500, 10, 3, 3}), (IRect{100, 0, 100, 100}));
    EXPECT_EQ(monitor_at(monitors, {250, 10}), std::nullopt);
}

}  // namespace
}  // namespace velmora
