// annotation.h: the annotation record drawn over a capture (eleven kinds, their style and their shared
// parts) and the pure geometry on it: construction, bounds, moving, mapping into another rectangle, corner
// radii, the badge size and the primitives of hit-testing. Nothing here draws or knows a window.
//
// Coordinates are float pixels of the capture (relative to its top-left corner). A box is two corners in
// any order, as the user dragged them; every consumer normalises it, nothing stores it normalised.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/rgba.h"
#include "config/config.h"
#include "render/geometry.h"
#include "render/gradient.h"
#include "render/text.h"
#include "render/watermark/watermark_model.h"

namespace velmora {

// Equal to the overlay's tool index. The move tool is kNoTool, which never names an annotation.
enum class AnnotationKind : std::uint8_t {
    Rect = 0,
    Arrow = 1,
    Text = 2,
    Highlight = 3,  // the marker
    Blur = 4,
    Glow = 5,  // the spotlight
    Number = 6,
    Line = 7,
    Ellipse = 8,
    Freehand = 9,
    Watermark = 10,
};
inline constexpr std::uint8_t kNoTool = 255;
inline constexpr int kAnnotationKindCount = 11;

struct AnnotationStyle {
    Rgba color{255, 0, 0, 255};  // straight alpha
    float width = 4;             // stroke width in pixels
    std::optional<GradientColors> gradient;
    LineStyle line_style = LineStyle::Solid;
    bool operator==(const AnnotationStyle&) const = default;
};


struct RectData {
    CornerBox box;
    float radius = 0;  // as stored: unclamped; renderers use corner_radius()
    bool filled = false;
    bool operator==(const RectData&) const = default;
};
// A cubic Bezier from start to tip; the head is drawn at the tip.
struct ArrowData {
    PointF start, control1, control2, tip;
    bool operator==(const ArrowData&) const = default;
};
struct TextData {
    std::optional<float> wrap_width;
    SharedText text;
    SharedText font_family;
    float x = 0, y = 0;           // top-left corner of the text block
    float width = 0, height = 0;  // the laid-out size, kept current by measure_annotation
    float font_size = 24;
    bool bold = false;
    bool italic = false;
    bool operator==(const TextData& o) const;
};
struct HighlightData {
    CornerBox box;
    float radius = 0;
    bool operator==(const HighlightData&) const = default;
};
struct BlurData {
    CornerBox box;
    float blur_size = 16;  // the radius before it is made whole
    float radius = 0;
    bool operator==(const BlurData&) const = default;
};
struct GlowData {
    CornerBox box;
    float radius = 0;
    bool operator==(const GlowData&) const = default;
};
struct NumberData {
    BadgeMark mark = BadgeMark::Num;
    std::uint32_t number = 1;  // shown when mark is num; 1 for check, 2 for cross
    PointF center;
    PointF tail_tip;  // equal to center when the badge has no tail
    float font_size = 20;
    float radius = 0;  // derived by badge_radius
    bool operator==(const NumberData&) const = default;
};
struct LineData {
    PointF start, end;
    bool operator==(const LineData&) const = default;
};
struct EllipseData {
    CornerBox box;  // the ellipse is inscribed in it
    bool filled = false;
    bool operator==(const EllipseData&) const = default;
};

// The points of a freehand stroke, shared between copies and copied on the first edit after a copy was
// made (copy-on-write), so the document's undo snapshots never see later edits. Sharing is counted by the
// shared pointer's use count, which is exact because one thread (the overlay's) owns a document and all
// its snapshots.
class FreehandPoints {
  public:
    FreehandPoints();
    explicit FreehandPoints(std::vector<PointF> points);
    const std::vector<PointF>& view() const { return *list_; }
    // The list made unique first.
    std::vector<PointF>& edit();
    bool shares_storage_with(const FreehandPoints& other) const { return list_ == other.list_; }
    bool operator==(const FreehandPoints& o) const { return *list_ == *o.list_; }

  private:
    std::shared_ptr<std::vector<PointF>> list_;
};
struct FreehandData {
    FreehandPoints points;
    bool operator==(const FreehandData&) const = default;
};


// The kinds in AnnotationKind order: the variant's index is the kind.
using AnnotationData = std::variant<RectData, ArrowData, TextData, HighlightData, BlurData, GlowData,
                                    NumberData, LineData, EllipseData, FreehandData, WatermarkData>;

// A value: copying it copies the value fields and shares the texts, the freehand points and the watermark
// content (which are never changed through a shared reference).
struct Annotation {
    AnnotationData data;
    AnnotationStyle style;

    AnnotationKind kind() const { return static_cast<AnnotationKind>(data.index()); }
    template <typename T>
    T* as() {
        return std::get_if<T>(&data);
    }
    template <typename T>
    const T* as() const {
        return std::get_if<T>(&data);
    }
    // Shared parts compare by content.
    bool operator==(const Annotation&) const = default;
};

inline Annotation clone_annotation(const Annotation& a) { return a; }

// ---- Construction -----------------------------------------------------------------------------------

// What a new annotation takes from the overlay's state when a drawing tool is pressed.
struct NewAnnotationDefaults {
    AnnotationStyle style;  // the overlay's current style
    bool fill = false;
    float blur_size = 16;
    float badge_size = 20;
    BadgeMark badge_mark = BadgeMark::Num;
    bool bold = false;
    bool italic = false;
    std::string font_family = "Microsoft YaHei UI";
    bool watermark_is_image = false;
    std::optional<std::string> watermark_image_path;
    bool watermark_tiled = false;
    float watermark_opacity = 0.4f;
    float watermark_scale = 1;
    float watermark_spacing = 1.25f;
    std::optional<IRect> selection;
};

// The annotation a press with `tool` at `p` starts. None for the text tool (the text editor opens
// instead), for an image watermark without a chosen image and for a value that names no kind. `objects`
// are the document's, for the next badge number.
std::optional<Annotation> new_annotation_at(AnnotationKind tool, PointF p,
                                            const NewAnnotationDefaults& defaults,
                                            std::span<const Annotation> objects, TextPainter& text);
// A straight arrow: control points at a third and two thirds of the way.
ArrowData arrow_from_segment(PointF a, PointF b);

struct BadgeContent {
    BadgeMark mark = BadgeMark::Num;
    std::uint32_t number = 1;
    bool operator==(const BadgeContent&) const = default;
};
// Check or cross: that mark (number 1 or 2). Num: one more than the largest numbered badge, else 1.
BadgeContent next_badge_content(BadgeMark mark, std::span<const Annotation> objects);
// What a text typed into a badge makes of it: the last of "v", "V", U+221A, U+2713 (check) or "x", "X",
// U+00D7, U+2715 (cross) sets the mark; digits after the last mark character, or digits with no mark
// character, make it numbered with the first four digits of the text (at least 1). None when the text
// has neither: the badge stays as it was.
std::optional<BadgeContent> badge_content_from_text(std::string_view text);
// The style a committed text takes: the current colour (the first palette colour when the current slot
// is a generated one, i.e. the style has a gradient) and no gradient.
AnnotationStyle text_commit_style(const AnnotationStyle& current);

// ---- Geometry ---------------------------------------------------------------------------------------

// The area an annotation may paint, as (left, top, right, bottom); NaN coordinates are skipped.
RectF object_bounds(const Annotation& a);
void translate_annotation(Annotation& a, float dx, float dy);
// Maps the annotation from rectangle `from` to `to` (a selected object's box resized by a handle).
void map_annotation_rect(Annotation& a, RectF from, RectF to);
// Rect, Highlight, Blur, Glow: half the smaller side of the box; none for other kinds.
std::optional<float> max_corner_radius(const Annotation& a);
// The stored radius clamped to [0, max_corner_radius]; none for kinds without corners.
std::optional<float> corner_radius(const Annotation& a);
// The point `distance` from `center` towards `target`; `center` when the two are closer than 0.001.
PointF point_toward(PointF center, PointF target, float distance);
// Text: width and height from the laid-out text. Number: radius from badge_radius. Others: unchanged.
void measure_annotation(Annotation& a, TextEngine& text);
// max(0.8 size, 0.35 size + half the label): the label is 0.6 size for marks, else the number's width in
// "Microsoft YaHei UI" bold.
float badge_radius(float size, BadgeMark mark, std::uint32_t number, TextPainter& text);
inline constexpr std::string_view kBadgeFontFamily = "Microsoft YaHei UI";

// ---- Hit-test primitives ----------------------------------------------------------------------------

float segment_distance(PointF p, PointF a, PointF b);
// +infinity for fewer than two points; NaN distances are skipped.
float polyline_distance(std::span<const PointF> points, PointF p);
// Inside a filled box (edges included), or within `tolerance` of the outline.
bool rect_hit_test(const CornerBox& box, bool filled, PointF p, float tolerance);
PointF cubic_bezier_point(PointF p0, PointF p1, PointF p2, PointF p3, float t);
inline constexpr int kBezierSamples = 25;
// The points at t = i / 24, both ends included: the arrow's polyline.
std::array<PointF, kBezierSamples> sample_cubic_bezier(PointF p0, PointF p1, PointF p2, PointF p3);

}  // namespace velmora
