// draw.h: the drawing module the whole program calls instead of cairo: paths (with their bounds and
// dashing), paints (solid, linear and radial gradients with pad spreading), strokes, and `Painter`, which
// fills, strokes, clips and draws one canvas into another under an affine transform.
//
// Every paint is anti-aliased and blends source-over. Colours are straight-alpha `Rgba`; the canvas holds
// premultiplied pixels. Drawing never reports an error: a path with a non-finite point, a stroke of no
// width or a transform that collapses the plane draws nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "common/rgba.h"
#include "render/canvas.h"
#include "render/geometry.h"

typedef struct _cairo cairo_t;

namespace velmora {

enum class FillRule : std::uint8_t { NonZero, EvenOdd };
enum class LineCap : std::uint8_t { Butt, Round, Square };
enum class LineJoin : std::uint8_t { Miter, Round, Bevel };

// A vector path of sub-paths made of lines and cubic curves. Quadratic curves are raised to cubics as
// they are added (the rasteriser has no quadratic), which keeps their shape and their parametrisation.
// A segment added without a current point starts at (0, 0); after close() it starts at the sub-path's
// first point, as in SVG.
class Path {
  public:
    enum class Verb : std::uint8_t { Move, Line, Cubic, Close };

    void move_to(PointF p);
    void line_to(PointF p);
    void quad_to(PointF control, PointF end);
    void cubic_to(PointF c1, PointF c2, PointF end);
    void close();

    // Closed sub-paths running clockwise on screen (y down), starting at the top-left corner (rect) or
    // at the rightmost point (circle, oval); circles and ovals are four cubics.
    void add_rect(RectF r);
    void add_circle(PointF center, float radius);
    void add_oval(RectF box);

    bool empty() const { return verbs_.empty(); }
    std::span<const Verb> verbs() const { return verbs_; }
    // One point for Move and Line, three (c1, c2, end) for Cubic, none for Close.
    std::span<const PointF> points() const { return points_; }
    bool all_finite() const;
    // The tight bounds of the drawn geometry (curve extrema, not control points); none for an empty path.
    std::optional<RectF> bounds() const;
    Path transformed(const Affine& m) const;

  private:
    void ensure_current();

    std::vector<Verb> verbs_;
    std::vector<PointF> points_;
    PointF current_{};
    PointF start_{};
    bool has_current_ = false;
    bool open_ = false;  // a Move has been emitted for the current sub-path
};

// The path's sub-paths as polylines: curves are cut into `steps` equal parameter steps each (the rule of
// gradient strokes), or, when steps is 0, into as many as keep the chords within `tolerance` of the curve.
struct Polyline {
    std::vector<PointF> points;
    bool closed = false;  // the last point repeats the first
};
std::vector<Polyline> flatten_path(const Path& path, int steps, float tolerance = 0.05f);

// Cuts a path into its dashes: a new path whose sub-paths are the "on" stretches of `intervals` (on, off,
// on, off, ... in path units; an odd count repeats once, as in SVG), starting `phase` units into the
// pattern at every sub-path. Curves are flattened first. A closed sub-path that starts and ends inside a
// dash gets one dash across its start. Fails for no intervals, a negative or non-finite one, a zero sum
// or a non-finite phase.
Result<Path> dash_path(const Path& path, std::span<const float> intervals, float phase);

struct GradientStop {
    float offset = 0;  // 0..1 along the gradient
    Rgba color;
};

// What a fill or stroke is painted with. Gradients spread by padding: the end colours continue beyond
// both ends. A linear gradient whose ends are closer than 2^-15 paints its last colour.
class Paint {
  public:
    enum class Kind : std::uint8_t { Solid, Linear, Radial };

    static Paint solid(Rgba color);
    static Paint linear(PointF p0, PointF p1, std::vector<GradientStop> stops);
    // From the centre (offset 0) out to the circle of `radius` (offset 1).
    static Paint radial(PointF center, float radius, std::vector<GradientStop> stops);

    Kind kind() const { return kind_; }
    Rgba color() const { return color_; }
    PointF p0() const { return p0_; }
    PointF p1() const { return p1_; }
    float radius() const { return radius_; }
    std::span<const GradientStop> stops() const { return stops_; }

  private:
    Kind kind_ = Kind::Solid;
    Rgba color_;
    PointF p0_, p1_;
    float radius_ = 0;
    std::vector<GradientStop> stops_;
};

struct Stroke {
    float width = 1;
    float miter_limit = 4;
    LineCap cap = LineCap::Butt;
    LineJoin join = LineJoin::Miter;
    std::vector<float> dashes;  // empty: solid; otherwise validated as for dash_path
    float dash_phase = 0;
};

enum class ImageFilter : std::uint8_t { Nearest, Bilinear };

// Draws into one canvas. Keeps a transform and a clip, both saved and restored together; nothing else
// persists between calls. The canvas must outlive the painter and must not be drawn by another painter
// at the same time. Pixels written directly between painters are seen by the next one.
class Painter {
  public:
    explicit Painter(Canvas& canvas);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void save();
    void restore();
    // Replaces the transform from path space to canvas pixels. A non-invertible or non-finite transform
    // makes every later drawing call draw nothing until it is replaced or restored.
    void set_transform(const Affine& m);
    // Intersects the clip with a shape given under the current transform; a shape with a non-finite
    // point clips everything away.
    void clip_rect(RectF r);
    void clip_path(const Path& path, FillRule rule);

    void fill(const Path& path, const Paint& paint, FillRule rule = FillRule::NonZero);
    void stroke(const Path& path, const Paint& paint, const Stroke& stroke);
    void fill_rect(RectF r, const Paint& paint);
    // Draws `source` placed by `placement` (source pixels to path space, then the current transform),
    // at the given opacity (0..1). `source` must not be this painter's canvas.
    void draw_canvas(const Canvas& source, const Affine& placement, float opacity = 1,
                     ImageFilter filter = ImageFilter::Bilinear);

  private:
    bool drawable() const;
    bool set_path(const Path& path);
    bool set_paint(const Paint& paint);

    cairo_t* cr_ = nullptr;
    Canvas* canvas_ = nullptr;
    bool degenerate_ = false;
    std::vector<bool> saved_degenerate_;
};

// One-call forms for a single operation.
void fill_path(Canvas& canvas, const Path& path, const Paint& paint, FillRule rule = FillRule::NonZero,
               const Affine& transform = {});
void stroke_path(Canvas& canvas, const Path& path, const Paint& paint, const Stroke& stroke,
                 const Affine& transform = {});
void draw_canvas(Canvas& target, const Canvas& source, const Affine& placement, float opacity = 1,
                 ImageFilter filter = ImageFilter::Bilinear);

}  // namespace velmora
