// The icon set: the SVG subset reader (numbers, commands, arcs, element rules), the 27 embedded icons
// and their fitting into a box.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "render/icon/icon_set.h"

namespace velmora {
namespace {

TEST(SvgNumber, ReadsTheSubsetsNumberForms) {
    struct Case {
        std::string_view text;
        std::optional<float> value;
        std::string_view rest;
    };
    const Case cases[] = {
        {"-.5 1", -0.5f, " 1"},    {"1e2,", 100.0f, ","},      {"1.5e-1", 0.15f, ""},
        {"3.", 3.0f, ""},          {"+7", 7.0f, ""},           {" ,\t\r\n42x", 42.0f, "x"},
        {"1e", 1.0f, "e"},         {"2E+1z", 20.0f, "z"},      {"1.2.3", 1.2f, ".3"},
        {"-10-20", -10.0f, "-20"}, {"e2", std::nullopt, "e2"}, {".", std::nullopt, "."},
        {"-", std::nullopt, "-"},  {"", std::nullopt, ""},     {"1e99", INFINITY, ""},
    };
    for (const Case& c : cases) {
        std::string_view cur = c.text;
        const auto v = svg_number(cur);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            EXPECT_FLOAT_EQ(*v, *c.value) << c.text;
            EXPECT_EQ(cur, c.rest) << c.text;
        } else {
            EXPECT_EQ(cur, c.text) << "a failed number leaves the cursor where it was";
        }
    }
}

TEST(SvgNumber, SignedVectorAngle) {
    EXPECT_NEAR(signed_vector_angle(1, 0, 0, 1), std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(signed_vector_angle(1, 0, 0, -1), -std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(signed_vector_angle(1, 0, -1, 0), std::numbers::pi, 1e-12);
    EXPECT_EQ(signed_vector_angle(0, 0, 1, 0), 0);
}

// The points of a one-path document's first path, as polylines.
std::vector<Polyline> polys_of(std::string_view d, int steps = 1) {
    const ParsedIcon icon = parse_svg_icon(std::string("<svg><path d=\"") + std::string(d) + "\"/></svg>");
    if (icon.paths.empty()) return {};
    return flatten_path(icon.paths[0].path, steps);
}

TEST(SvgPathData, CommandsAndTheirRepetition) {
    struct Case {
        std::string_view d;
        std::vector<PointF> points;  // of the first sub-path
    };
    const Case cases[] = {
        {"M10 10 20 20", {{10, 10}, {20, 20}}},  // a bare pair after M is a line
        {"m10 10 5 5", {{10, 10}, {15, 15}}},    // ... relative after m
        {"M1 2H5V7h-1v-2", {{1, 2}, {5, 2}, {5, 7}, {4, 7}, {4, 5}}},
        {"M0 0L10 0 10 10z", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
        {"M0 0l10 0l0 10", {{0, 0}, {10, 0}, {10, 10}}},
        {"M0 0C0 0 10 10 10 10", {{0, 0}, {10, 10}}},
        {"M0 0Q5 5 10 0T20 0", {{0, 0}, {10, 0}, {20, 0}}},
        {"M5 5L6 6K7 7", {{5, 5}, {6, 6}}},  // an unknown letter ends the data
        {"L3 4", {{0, 0}, {3, 4}}},          // no move: from the origin
    };
    for (const Case& c : cases) {
        const auto polys = polys_of(c.d);
        ASSERT_FALSE(polys.empty()) << c.d;
        ASSERT_EQ(polys[0].points.size(), c.points.size()) << c.d;
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(polys[0].points[i].x, c.points[i].x, 1e-4) << c.d << " #" << i;
            EXPECT_NEAR(polys[0].points[i].y, c.points[i].y, 1e-4) << c.d << " #" << i;
        }
    }
}

TEST(SvgPathData, SmoothCurvesReflectThePreviousControlPoint) {
    // S after C mirrors (5, -5) about (10, 0) to (15, 5); the curve's midpoint shows it.
    const auto s = polys_of("M0 0C0 0 5 -5 10 0S20 0 20 0", 2);
    ASSERT_EQ(s[0].points.size(), 5u);
    const PointF mid = s[0].points[3];  // t = 1/2 of the S segment: (10 + 3 x 15 + 3 x 20 + 20) / 8
    EXPECT_NEAR(mid.x, (10 + 45 + 60 + 20) / 8.0, 1e-4);
    EXPECT_NEAR(mid.y, (0 + 15 + 0 + 0) / 8.0, 1e-4);
    // S without a preceding C uses the current point as its first control point.
    const auto plain = polys_of("M0 0S10 10 20 0", 2);
    EXPECT_NEAR(plain[0].points[1].x, (0 + 0 + 30 + 20) / 8.0, 1e-4);
    // T after Q mirrors the quadratic's control (5, 5) to (15, -5).
    const auto t = polys_of("M0 0Q5 5 10 0T20 0", 2);
    EXPECT_NEAR(t[0].points[3].y, -2.5f, 1e-4);
}

TEST(SvgPathData, ArcsFollowTheCentreConversion) {
    // A half circle of radius 10 from (0, 0) to (20, 0); the sweep flag picks the side.
    for (int sweep = 0; sweep <= 1; ++sweep) {
        const std::string d = "M0 0A10 10 0 0 " + std::to_string(sweep) + " 20 0";
        const ParsedIcon icon = parse_svg_icon("<path d=\"" + d + "\"/>");
        ASSERT_EQ(icon.paths.size(), 1u);
        EXPECT_EQ(icon.paths[0].path.verbs().size(), 3u);  // two quarter-turn cubics
        const RectF b = icon.bounds;
        EXPECT_NEAR(b.left, 0, 1e-3);
        EXPECT_NEAR(b.right, 20, 1e-3);
        if (sweep) {
            EXPECT_NEAR(b.top, -10, 0.01);  // y down: clockwise from the left passes the top
        } else {
            EXPECT_NEAR(b.bottom, 10, 0.01);
        }
    }
    // Radii too small for the chord are scaled up; a zero radius is a line.
    EXPECT_NEAR(parse_svg_icon("<path d=\"M0 0A1 1 0 0 1 20 0\"/>").bounds.top, -10, 0.01);
    const auto line = polys_of("M0 0A0 5 0 0 1 20 0");
    EXPECT_EQ(line[0].points.size(), 2u);
    // A full circle drawn as two arcs has the bounds of the circle.
    const RectF c =
        parse_svg_icon("<path d=\"M100 -480a380 380 0 1 0 760 0a380 380 0 1 0 -760 0z\"/>").bounds;
    EXPECT_NEAR(c.top, -860, 0.05);
    EXPECT_NEAR(c.bottom, -100, 0.05);
}

TEST(SvgDocument, ElementRules) {
    // fill="none" contributes nothing; a malformed number drops only its own element; even-odd is read.
    const ParsedIcon icon = parse_svg_icon(
        R"(<svg><path d="M0 0h100v100H0z" fill="none"/><path d="M10 10h#5"/><path fill-rule="evenodd" d="M1 2h3v3z"/>)"
        R"(<path stroke="red"/><path d="M4 4h1"/></svg>)");
    ASSERT_EQ(icon.paths.size(), 2u);
    EXPECT_EQ(icon.paths[0].rule, FillRule::EvenOdd);
    EXPECT_EQ(icon.paths[1].rule, FillRule::NonZero);
    EXPECT_EQ(icon.bounds, (RectF{1, 2, 5, 5}));
    // No usable path: the unit bounds.
    EXPECT_EQ(parse_svg_icon("<svg/>").bounds, (RectF{0, 0, 1, 1}));
    EXPECT_EQ(parse_svg_icon(R"(<path d="M0 0L1e39 0"/>)").bounds, (RectF{0, 0, 1, 1}));
    // An element without "/>" runs to its ">", or to the end of the text.
    EXPECT_EQ(parse_svg_icon(R"(<path d="M0 0h3v3z">)").paths.size(), 1u);
    EXPECT_EQ(parse_svg_icon(R"(<path d="M0 0h3v3z)").paths.size(), 1u);
}

TEST(IconSet, EveryIconParsesIntoFinitePaths) {
    const IconSet& set = icon_set();
    ASSERT_EQ(set.icons.size(), kIconCount);
    for (size_t i = 0; i < kIconCount; ++i) {
        const ParsedIcon& icon = set.icons[i];
        EXPECT_FALSE(icon.paths.empty()) << "icon " << i;
        EXPECT_GT(icon.bounds.width(), 10) << "icon " << i;
        EXPECT_NE(icon.bounds, (RectF{0, 0, 1, 1})) << "icon " << i;
    }
    // The grids: 960 units with y negative, the drop on 1024 with y positive, the pin on 24.
    EXPECT_LT(set.icons[0].bounds.bottom, 0);
    EXPECT_GT(set.icons[11].bounds.top, 0);
    EXPECT_LT(set.icons[15].bounds.right, 24);
    EXPECT_EQ(set.icons[11].paths.size(), 2u);
    EXPECT_EQ(set.icons[9].paths[0].rule, FillRule::EvenOdd);
    EXPECT_EQ(icon_svg_text(IconId(27)), "");
    EXPECT_EQ(&icon_set(), &set);
}

Canvas blank(int w, int h) {
    auto c = Canvas::create(w, h);
    EXPECT_TRUE(c);
    return std::move(*c);
}

std::optional<RectF> painted_bounds(const Canvas& c) {
    std::optional<RectF> r;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.pixel(x, y).a > 0) {
                if (!r) r = RectF{float(x), float(y), float(x + 1), float(y + 1)};
                r->left = std::min(r->left, float(x));
                r->top = std::min(r->top, float(y));
                r->right = std::max(r->right, float(x + 1));
                r->bottom = std::max(r->bottom, float(y + 1));
            }
    return r;
}

TEST(DrawIcon, FitsEveryGridToTheSameShareOfTheBox) {
    // The longer side of the mapped bounds is 76 % of the box (70 % save-as, 65 % delete), centred.
    for (size_t i = 0; i < kIconCount; ++i) {
        const IconId id = IconId(i);
        const Affine m = icon_fit_transform(id, 50, 40, 20);
        const RectF b = icon_set().icons[i].bounds;
        const PointF a = m.map({b.left, b.top}), z = m.map({b.right, b.bottom});
        const float k = id == IconId::SaveAs ? 0.92f : id == IconId::Delete ? 0.85f : 1.0f;
        EXPECT_NEAR(std::max(z.x - a.x, z.y - a.y), 20 * 0.76f * k, 1e-3) << i;
        EXPECT_NEAR((a.x + z.x) / 2, 50, 1e-3) << i;
        EXPECT_NEAR((a.y + z.y) / 2, 40, 1e-3) << i;
    }
    const Affine save = icon_fit_transform(IconId::SaveAs, 0, 0, 20);
    const RectF sb = icon_set().icons[18].bounds;
    EXPECT_NEAR(std::max(sb.width(), sb.height()) * save.sx, 13.984, 1e-3);

    // Drawn: the pin (24-unit grid) and the rectangle tool (960-unit grid) cover boxes alike.
    Canvas pin = blank(64, 64), rect = blank(64, 64);
    draw_icon(pin, IconId::Pin, 32, 32, 48, {0, 0, 0, 255});
    draw_icon(rect, IconId::Rect, 32, 32, 48, {0, 0, 0, 255});
    const auto pb = painted_bounds(pin), rb = painted_bounds(rect);
    ASSERT_TRUE(pb && rb);
    EXPECT_NEAR(std::max(pb->width(), pb->height()), 48 * 0.76f, 2);
    EXPECT_NEAR(std::max(rb->width(), rb->height()), 48 * 0.76f, 2);
}

TEST(DrawIcon, TheEllipseIconIsARingAndColourIsTheCallers) {
    Canvas c = blank(48, 48);
    draw_icon(c, IconId::Ellipse, 24, 24, 48, {255, 0, 0, 128});
    EXPECT_EQ(c.pixel(24, 24).a, 0);                // the inner circle stays empty
    const PremulPixel ring = c.pixel(24, 24 - 17);  // on the ring: radius between 15.2 and 18.2
    EXPECT_NEAR(ring.a, 128, 1);
    EXPECT_NEAR(ring.r, 128, 1);
    EXPECT_EQ(ring.g, 0);
    // Ids outside the set draw nothing.
    Canvas none = blank(8, 8);
    draw_icon(none, IconId(200), 4, 4, 8, {0, 0, 0, 255});
    EXPECT_FALSE(painted_bounds(none));
}

TEST(DrawIcon, ManyThreadsMayDrawFromTheStart) {
    std::vector<std::thread> threads;
    std::vector<int> painted(6, 0);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t, &painted] {
            Canvas c = blank(24, 24);
            draw_icon(c, IconId(t * 4), 12, 12, 24, {0, 0, 0, 255});
            painted[t] = painted_bounds(c).has_value();
        });
    for (auto& th : threads) th.join();
    for (int p : painted) EXPECT_EQ(p, 1);
}

}  // namespace
}  // namespace velmora
