// drawn_cursors.cpp: the crosshair, hand, corner-radius and rotation cursors, drawn in a 32 x 32 design
// space scaled to u x u pixels.
#include "overlay/cursor/drawn_cursors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "common/num.h"

namespace velmora {

namespace {

// Draws a cursor as straight-alpha pixels: draw_cursor fixes the side u and the factor v = u / 32,
// then hands both to the function for the kind, which fills a Pixels buffer and moves it into the
// result with a hot spot. The crosshair lays its bars straight into pixels. The other three map
// each output pixel back to design space and put a yes-or-no ink test to it, with white for ink
// and black for the outline around it.
class Pixels {
  public:
    explicit Pixels(int u) : u_(u), bgra_(static_cast<std::size_t>(u) * u * 4, 0) {}
    // Points outside the image are dropped, and a later put replaces an earlier one without
    // blending.
    void put(int x, int y, std::uint8_t grey, std::uint8_t alpha) {
        if (x < 0 || y < 0 || x >= u_ || y >= u_) return;
        std::uint8_t* p = &bgra_[(static_cast<std::size_t>(y) * u_ + x) * 4];
        p[0] = p[1] = p[2] = grey;
        p[3] = alpha;
    }
    // Empties the buffer while u_ stays as it was, so no put may follow.
    std::vector<std::uint8_t> take() { return std::move(bgra_); }

  private:
    int u_;
    std::vector<std::uint8_t> bgra_;
};

constexpr std::array<const char*, 16> kHandGlyph = {
    ".....##........", ".....##........", ".....##..##....", ".....##..##....",
    ".....##..##.##.", ".....##..##.##.", "..#..##..##.##.", "..#####..##.##.",
    "..############.", ".#############.", "..############.", "..############.",
    "...###########.", "...##########..", "....#########..", ".....#######...",
};

// Cells outside the 15 x 16 glyph count as blank, which lets the outline search ask about
// neighbours past its border.
bool hand_ink(int cx, int cy) {
    if (cx < 0 || cy < 0 || cx >= 15 || cy >= 16) return false;
    return kHandGlyph[static_cast<std::size_t>(cy)][cx] == '#';
}

// A quarter ring around (22, 10), from (8, 10) down to (22, 24), plus a dot on its middle: (12.1,
// 19.9) lies 9.9 off the centre on both axes, so 14.0 away.
bool corner_ink(float x, float y) {
    if (std::hypot(x - 12.1f, y - 19.9f) <= 3.0f) return true;
    return x <= 22.5f && y >= 9.5f && std::fabs(std::hypot(x - 22.0f, y - 10.0f) - 14.0f) <= 1.2f;
}

float cross(PointF a, PointF b) { return a.x * b.y - a.y * b.x; }

// The point is inside when the three cross products do not differ in sign, whichever way the
// corners wind.
bool in_triangle(PointF p, PointF a, PointF b, PointF c) {
    const float d1 = cross(b - a, p - a), d2 = cross(c - b, p - b), d3 = cross(a - c, p - c);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);  // edges count as inside
}

bool rotation_ink(float x, float y) {
    constexpr float kRad = std::numbers::pi_v<float> / 180.0f;
    const float dist = std::hypot(x - 16.0f, y - 16.0f);
    if (std::fabs(dist - 10.0f) <= 1.0f) {
        float deg = std::atan2(y - 16.0f, x - 16.0f) / kRad;
        deg = std::fmod(deg, 360.0f);
        // atan2 gives -180 to 180, but the arc is tested in 0 to 360: the top point (16, 6) gives
        // -90, becomes 270 and is ink.
        if (deg < 0) deg += 360.0f;
        if (deg >= 220.0f && deg <= 320.0f) return true;
    }
    // An arrowhead at each end of the arc; r turns the tangent so that both point away from it. At
    // 320 degrees the tip lands near (27.5, 14.2).
    for (const auto& [theta, r] : {std::pair{220.0f, -1.0f}, std::pair{320.0f, 1.0f}}) {
        const float c = std::cos(theta * kRad), s = std::sin(theta * kRad);
        const PointF P{16 + 10 * c, 16 + 10 * s};
        const PointF T{r * -s, r * c};
        const PointF N{c, s};
        const PointF tip = P + T * 6.0f;
        const PointF base = P - T * 2.4f;
        if (in_triangle({x, y}, tip, base + N * (4.6f * r), base - N * (4.6f * r))) return true;
    }
    return false;
}

DrawnCursor crosshair(int u, float v) {
    Pixels px(u);
    const int c = u / 2, a = round_to<int>(14 * v), t = std::max(1, round_to<int>(v));
    // Black goes first, 2t + 1 pixels wide, because the white bars of width t then overwrite its
    // middle.
    for (int i = -a; i <= a; ++i)
        for (int j = -t; j <= t; ++j) px.put(c + i, c + j, 0, 255), px.put(c + j, c + i, 0, 255);
    const int b = c - t / 2;
    for (int i = -a; i <= a; ++i)
        for (int j = 0; j < t; ++j) px.put(c + i, b + j, 255, 255), px.put(b + j, c + i, 255, 255);
    return {u, px.take(), {c, c}};
}

DrawnCursor hand(int u, float v) {
    Pixels px(u);
    for (int y = 0; y < u; ++y) {
        for (int x = 0; x < u; ++x) {
            const int cx = static_cast<int>(std::floor((x + 0.5f) / v)) - 8;
            const int cy = static_cast<int>(std::floor((y + 0.5f) / v)) - 6;
            if (hand_ink(cx, cy)) {
                px.put(x, y, 255, 255);
                continue;
            }
            bool edge = false;
            // Neighbours here are design cells, so the outline thickens with the scale.
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) edge = (dx || dy) && hand_ink(cx + dx, cy + dy);
            if (edge) px.put(x, y, 0, 255);
        }
    }
    return {u, px.take(), {sat_cast<int>(15 * v), sat_cast<int>(17 * v)}};
}

DrawnCursor corner_radius(int u, float v) {
    Pixels px(u);
    // Takes output pixels, so the neighbour search below gives an outline one pixel wide at any
    // scale.
    const auto ink_at = [&](int x, int y) { return corner_ink((x + 0.5f) / v, (y + 0.5f) / v); };
    for (int y = 0; y < u; ++y) {
        for (int x = 0; x < u; ++x) {
            if (ink_at(x, y)) {
                px.put(x, y, 255, 255);
                continue;
            }
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) edge = (dx || dy) && ink_at(x + dx, y + dy);
            if (edge) px.put(x, y, 0, 255);
        }
    }
    return {u, px.take(), {u / 2, u / 2}};
}

DrawnCursor rotation(int u, float v) {
    Pixels px(u);
    const auto outline = [](float x, float y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((dx || dy) && rotation_ink(x + static_cast<float>(dx), y + static_cast<float>(dy))) return true;
        return false;
    };
    for (int y = 0; y < u; ++y) {
        for (int x = 0; x < u; ++x) {
            // Of 16 samples per pixel, n_ink counts ink and n_cov ink or outline. Coverage sets
            // alpha; grey blends only under full coverage, else the majority picks white or black.
            // With n_cov 16 and n_ink 4 the pixel is opaque grey 64; with 4 and 1 it is black at
            // alpha 64.
            int n_ink = 0, n_cov = 0;
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    const float sx = (static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / 4) / v;
                    const float sy = (static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / 4) / v;
                    if (rotation_ink(sx, sy)) ++n_ink, ++n_cov;
                    else if (outline(sx, sy)) ++n_cov;
                }
            }
            const int alpha = std::clamp(round_to<int>(static_cast<float>(n_cov) * 255.0f / 16.0f), 0, 255);
            // Without this skip an uncovered pixel would get grey 255, as 0 >= 0 holds, and not
            // stay all zero.
            if (alpha == 0) continue;
            const int grey = n_cov >= 16 ? round_to<int>(static_cast<float>(n_ink) / 16.0f * 255.0f)
                                         : (2 * n_ink >= n_cov ? 255 : 0);
            px.put(x, y, static_cast<std::uint8_t>(grey), static_cast<std::uint8_t>(alpha));
        }
    }
    return {u, px.take(), {u / 2, u / 2}};
}

}  // namespace

int drawn_cursor_size(float scale) { return std::max(1, round_to<int>(32 * scale)); }

DrawnCursor draw_cursor(CursorKind kind, float scale) {
    const int u = drawn_cursor_size(scale);
    // Taken from the rounded size, not from scale, so the design fills the image: scale 1.26 gives
    // u = 40 and v = 1.25.
    const float v = static_cast<float>(u) / 32.0f;
    switch (kind) {
    case CursorKind::Crosshair: return crosshair(u, v);
    case CursorKind::Hand: return hand(u, v);
    case CursorKind::CornerRadius: return corner_radius(u, v);
    case CursorKind::Rotate: return rotation(u, v);
    default: return {};
    }
}

}  // namespace velmora
