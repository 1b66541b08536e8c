// icon_set.h: the embedded icon set. icon_svg.cpp holds the 27 SVG documents; icon_set.cpp parses the
// small SVG subset they are written in (path elements with a d attribute and an optional even-odd fill
// rule) into filled paths, once per process, and `draw_icon` fits an icon into a square box in one colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/rgba.h"
#include "render/canvas.h"
#include "render/draw.h"
#include "render/geometry.h"

namespace velmora {

enum class IconId : std::uint8_t {
    Move = 0,
    Rect = 1,
    Arrow = 2,
    Text = 3,
    Marker = 4,
    Blur = 5,
    Spotlight = 6,
    Number = 7,
    Line = 8,
    Ellipse = 9,
    Freehand = 10,
    Watermark = 11,
    FillSwitch = 12,
    Undo = 13,
    Redo = 14,
    Pin = 15,
    LongShot = 16,
    Copy = 17,
    SaveAs = 18,
    QuickSave = 19,
    Bold = 20,
    Italic = 21,
    Minus = 22,
    Plus = 23,
    Check = 24,
    Close = 25,
    Delete = 26,
};
inline constexpr std::size_t kIconCount = 27;

// The SVG text of an icon; empty for an id outside 0..26.
std::string_view icon_svg_text(IconId id);

struct IconPath {
    Path path;
    FillRule rule = FillRule::NonZero;
};

// One parsed icon: its filled paths in document order and the union of their bounds ((0, 0, 1, 1) when
// there is no path or the union is not finite).
struct ParsedIcon {
    std::vector<IconPath> paths;
    RectF bounds{0, 0, 1, 1};
};

struct IconSet {
    std::vector<ParsedIcon> icons;  // indexed by IconId
};

// Parses one document: every <path> element not filled "none" whose d attribute reads as path data.
// A malformed number drops that element's path alone; an unknown command letter ends the data, keeping
// what was built before it.
ParsedIcon parse_svg_icon(std::string_view document);

// The whole set, parsed on first use under a once-initialisation guard (the first caller parses while
// the others wait); it lives until the process ends.
const IconSet& icon_set();
IconSet parse_icon_set();

// Fills the icon, fitted to 76 % of a `box`-pixel square along its longer side (70 % for the save-as
// icon, 65 % for the delete icon) and centred on (cx, cy), in one colour. Ids outside 0..26 draw nothing.
void draw_icon(Canvas& canvas, IconId id, float cx, float cy, float box, Rgba color);
// The transform draw_icon uses, from icon units to canvas pixels.
Affine icon_fit_transform(IconId id, float cx, float cy, float box);

// The pieces of the path-data reader, exposed for tests.
// Skips tab, line feed, carriage return, space and ",".
void svg_skip_separators(std::string_view& cursor);
// Reads one number after the separators: optional sign, digits, optional "." and digits (at least one
// digit in all), optional exponent ("e" or "E", optional sign, at least one digit; an "e" without digits
// is left unread). On failure the cursor stays where it was.
std::optional<float> svg_number(std::string_view& cursor);
// The angle from u to v in radians, negative when v lies clockwise of u in y-up terms (u x v < 0).
double signed_vector_angle(double ux, double uy, double vx, double vy);

}  // namespace velmora
