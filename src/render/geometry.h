// geometry.h: the plain geometry values of drawing: float points and rectangles in canvas pixels,
// integer pixel rectangles and the affine transform (sx, kx, ky, sy, tx, ty).
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

struct PointF {
    float x = 0;
    float y = 0;
    bool operator==(const PointF&) const = default;
};

inline PointF operator+(PointF a, PointF b) { return {a.x + b.x, a.y + b.y}; }
inline PointF operator-(PointF a, PointF b) { return {a.x - b.x, a.y - b.y}; }
inline PointF operator*(PointF a, float k) { return {a.x * k, a.y * k}; }
inline float dot(PointF a, PointF b) { return a.x * b.x + a.y * b.y; }
inline float length(PointF a) { return std::sqrt(a.x * a.x + a.y * a.y); }

// (left, top, right, bottom); valid when left <= right and top <= bottom.
struct RectF {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    float width() const { return right - left; }
    float height() const { return bottom - top; }
    bool operator==(const RectF&) const = default;
};

// Open intervals: touching edges do not overlap.
inline bool rects_overlap(RectF a, RectF b) {
    return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

// An integer pixel rectangle (x, y, width, height).
struct IRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const IRect&) const = default;
};

// The pixels of an integer rectangle as a float rectangle: (x, y) to (x + width, y + height).
inline RectF to_rectf(IRect r) {
    return {float(r.x), float(r.y), float(r.x) + float(r.width), float(r.y) + float(r.height)};
}

// The bounds of the points added, with min and max that skip NaN (fmin and fmax return the other
// operand); empty when nothing finite was added.
struct Extent {
    float left = std::numeric_limits<float>::infinity();
    float top = std::numeric_limits<float>::infinity();
    float right = -std::numeric_limits<float>::infinity();
    float bottom = -std::numeric_limits<float>::infinity();
    void add(PointF p) {
        left = std::fmin(left, p.x);
        right = std::fmax(right, p.x);
        top = std::fmin(top, p.y);
        bottom = std::fmax(bottom, p.y);
    }
    RectF grown(float g) const {
        if (left > right || top > bottom) return RectF{};  // nothing finite was added
        return RectF{left - g, top - g, right + g, bottom + g};
    }
};

// Two corners in any order.
struct CornerBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const CornerBox&) const = default;
};
// (min x, min y, max x, max y).
inline RectF normalized(const CornerBox& b) {
    return RectF{std::min(b.x0, b.x1), std::min(b.y0, b.y1), std::max(b.x0, b.x1), std::max(b.y0, b.y1)};
}
inline CornerBox box_at(PointF p) { return CornerBox{p.x, p.y, p.x, p.y}; }

// x' = sx x + kx y + tx, y' = ky x + sy y + ty. Computed in double: a transform is applied to every point
// of a path, and float error would show on canvases thousands of pixels wide.
struct Affine {
    double sx = 1, kx = 0, ky = 0, sy = 1, tx = 0, ty = 0;

    static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double x, double y) { return {x, 0, 0, y, 0, 0}; }
    // Clockwise on screen for a positive angle (y runs down).
    static Affine rotate(double radians) {
        const double c = std::cos(radians), s = std::sin(radians);
        return {c, -s, s, c, 0, 0};
    }

    PointF map(PointF p) const {
        return {static_cast<float>(sx * p.x + kx * p.y + tx), static_cast<float>(ky * p.x + sy * p.y + ty)};
    }
    // This transform applied after `first`: (a.then(b)).map(p) == b.map(a.map(p)).
    Affine then(const Affine& b) const {
        return {b.sx * sx + b.kx * ky, b.sx * kx + b.kx * sy,        b.ky * sx + b.sy * ky,
                b.ky * kx + b.sy * sy, b.sx * tx + b.kx * ty + b.tx, b.ky * tx + b.sy * ty + b.ty};
    }
    double determinant() const { return sx * sy - kx * ky; }
    bool is_identity() const { return sx == 1 && kx == 0 && ky == 0 && sy == 1 && tx == 0 && ty == 0; }
    bool operator==(const Affine&) const = default;
};

}  // namespace velmora
