// icon_set.cpp: the reader of the icons' SVG subset, the once-parsed icon set and icon fitting.
#include "render/icon/icon_set.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace velmora {

void svg_skip_separators(std::string_view& cursor) {
    std::size_t i = 0;
    while (i < cursor.size() && (cursor[i] == '\t' || cursor[i] == '\n' || cursor[i] == '\r' ||
                                 cursor[i] == ' ' || cursor[i] == ','))
        ++i;
    cursor.remove_prefix(i);
}

// Works on a copy of the cursor and commits it on success, so a failed read leaves the caller's
// position untouched. A number ends where its grammar ends: "10-5" gives 10 then -5, and "1.5.5"
// gives 1.5 then .5.
std::optional<float> svg_number(std::string_view& cursor) {
    std::string_view s = cursor;
    svg_skip_separators(s);
    auto digit = [&](std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t mantissa = i;
    std::size_t digits = 0;
    while (digit(i)) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (digit(i)) ++i, ++digits;
    }
    // Digits on either side of the dot count, so ".5" and "5." pass this test while a lone sign or
    // dot fails.
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (digit(j)) {
            while (digit(j)) ++j;
            i = j;
        }
    }
    // from_chars takes no "+" and no leading "." after a sign: hand it the unsigned text, "0"-prefixed.
    std::string text = "0";
    text.append(s.substr(mantissa, i - mantissa));
    float v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (end != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Beyond the float range: saturate the way a decimal-to-float conversion does.
        const bool tiny = text.find_first_of("123456789") == std::string::npos ||
                          text.find("e-") != std::string::npos || text.find("E-") != std::string::npos;
        // "1e-60" becomes 0 and "1e60" infinity; the sign is put back on return.
        v = tiny ? 0.0f : std::numeric_limits<float>::infinity();
    } else if (ec != std::errc{}) {
        return std::nullopt;
    }
    cursor = s.substr(i);
    return negative ? -v : v;
}

// The size comes from the dot product and the sign from the cross product: from (1, 0) to (0, 1)
// is +pi/2, which is clockwise on screen with y down. A zero-length vector gives 0.
double signed_vector_angle(double ux, double uy, double vx, double vy) {
    const double lens = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
    if (!(lens > 0)) return 0;
    const double a = std::acos(std::clamp((ux * vx + uy * vy) / lens, -1.0, 1.0));
    return ux * vy - uy * vx < 0 ? -a : a;
}

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The endpoint-to-centre conversion of an elliptical arc, drawn as cubics of at most a quarter turn.
void arc_to(Path& path, PointF from, double rx, double ry, double rotation_deg, bool large, bool sweep,
            PointF to) {
    // A zero radius means a straight line in SVG, and would divide by zero below.
    if (rx == 0 || ry == 0) {
        path.line_to(to);
        return;
    }
    const double phi = rotation_deg * std::numbers::pi / 180.0;
    const double cp = std::cos(phi), sp = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes, where the centre is solved with the
    // chord's midpoint as origin.
    const double dx2 = (double(from.x) - to.x) / 2, dy2 = (double(from.y) - to.y) / 2;
    const double x1 = cp * dx2 + sp * dy2, y1 = -sp * dx2 + cp * dy2;
    rx = std::abs(rx);
    ry = std::abs(ry);
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // Radii too small to reach both ends grow together until they just do: for a 10 px chord with
    // both radii 1, lambda is 25 and they become 5.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0.0;
    // Up to two ellipses of this size pass through both ends; the flags together pick the side on
    // which the centre lies.
    if (large == sweep) coef = -coef;
    const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
    const double cx = cp * cxp - sp * cyp + (double(from.x) + to.x) / 2;
    const double cy = sp * cxp + cp * cyp + (double(from.y) + to.y) / 2;
    const double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
    const double vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
    const double theta = signed_vector_angle(1, 0, ux, uy);
    double delta = signed_vector_angle(ux, uy, vx, vy);
    // The angle found is the shorter way round; the sweep flag fixes the direction, so -90 degrees
    // with sweep set becomes 270.
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;

    // A 200 degree arc gives three pieces of about 67 degrees; the floor of 1 keeps a zero angle
    // from dividing by zero.
    const int n = std::max(static_cast<int>(std::ceil(std::abs(delta) / (std::numbers::pi / 2))), 1);
    const double piece = delta / n;
    // Handle length relative to the radius, about 0.552 for a quarter turn. It is negative for a
    // negative turn, which points the handles along the direction of travel.
    const double k = 4.0 / 3.0 * std::tan(piece / 4);
    auto point = [&](double t) {
        return PointF{static_cast<float>(cx + rx * std::cos(t) * cp - ry * std::sin(t) * sp),
                      static_cast<float>(cy + rx * std::cos(t) * sp + ry * std::sin(t) * cp)};
    };
    auto tangent = [&](double t) {
        return PointF{static_cast<float>(-rx * std::sin(t) * cp - ry * std::cos(t) * sp),
                      static_cast<float>(-rx * std::sin(t) * sp + ry * std::cos(t) * cp)};
    };
    for (int i = 0; i < n; ++i) {
        const double t1 = theta + i * piece, t2 = t1 + piece;
        // The last piece ends exactly on the given point, so trigonometric rounding does not move
        // the path's current point off it.
        const PointF p1 = point(t1), p2 = i == n - 1 ? to : point(t2);
        const PointF c1 = p1 + tangent(t1) * static_cast<float>(k);
        const PointF c2 = point(t2) - tangent(t2) * static_cast<float>(k);
        path.cubic_to(c1, c2, p2);
    }
}

// Path data to a path; none when a number cannot be read.
std::optional<Path> parse_path_data(std::string_view d) {
    Path path;
    PointF cur{}, start{};
    char prev = 0;        // the command in force, already turned into L/l after a move
    char last_drawn = 0;  // the command of the previous segment, for S and T reflections
    PointF last_c2{}, last_q{};
    while (true) {
        svg_skip_separators(d);
        if (d.empty()) break;
        char cmd;
        if (is_letter(d.front())) {
            cmd = d.front();
            d.remove_prefix(1);
        } else {
            // Numbers before the first command or right after Z have nothing to repeat, so reading
            // stops and keeps the path so far.
            if (prev == 0) break;
            cmd = prev;
        }
        const bool rel = cmd >= 'a' && cmd <= 'z';
        const char up = rel ? static_cast<char>(cmd - 'a' + 'A') : cmd;
        auto num = [&](float& out) {
            auto v = svg_number(d);
            if (!v) return false;
            out = *v;
            return true;
        };
        auto pt = [&](PointF& out) {
            if (!num(out.x) || !num(out.y)) return false;
            // cur does not move until the segment is complete, so all points of a relative curve
            // are offset from the segment's start.
            if (rel) out = out + cur;
            return true;
        };
        const PointF base = cur;
        switch (up) {
            case 'M': {
                PointF p;
                if (!pt(p)) return std::nullopt;
                path.move_to(p);
                cur = start = p;
                // Further pairs after a move are lines: "M0 0 10 0" draws a line to (10, 0). The
                // continue below keeps prev from being set back to the move.
                prev = rel ? 'l' : 'L';
                last_drawn = 'M';
                continue;
            }
            case 'L': {
                PointF p;
                if (!pt(p)) return std::nullopt;
                path.line_to(p);
                cur = p;
                break;
            }
            case 'H': {
                float x;
                if (!num(x)) return std::nullopt;
                cur = PointF{rel ? base.x + x : x, base.y};
                path.line_to(cur);
                break;
            }
            case 'V': {
                float y;
                if (!num(y)) return std::nullopt;
                cur = PointF{base.x, rel ? base.y + y : y};
                path.line_to(cur);
                break;
            }
            case 'C': {
                PointF c1, c2, p;
                if (!pt(c1) || !pt(c2) || !pt(p)) return std::nullopt;
                path.cubic_to(c1, c2, p);
                last_c2 = c2;
                cur = p;
                break;
            }
            case 'S': {
                PointF c2, p;
                if (!pt(c2) || !pt(p)) return std::nullopt;
                // Mirrors the previous second control point about the current point: at (10, 0) a
                // control at (8, 3) gives (12, -3). After anything but a cubic the control is the
                // current point.
                const PointF c1 = (last_drawn == 'C' || last_drawn == 'S') ? base * 2 - last_c2 : base;
                path.cubic_to(c1, c2, p);
                last_c2 = c2;
                cur = p;
                break;
            }
            case 'Q': {
                PointF c, p;
                if (!pt(c) || !pt(p)) return std::nullopt;
                path.quad_to(c, p);
                last_q = c;
                cur = p;
                break;
            }
            case 'T': {
                PointF p;
                if (!pt(p)) return std::nullopt;
                const PointF c = (last_drawn == 'Q' || last_drawn == 'T') ? base * 2 - last_q : base;
                path.quad_to(c, p);
                // The implied control is stored too, so a chain of T segments goes on reflecting.
                last_q = c;
                cur = p;
                break;
            }
            case 'A': {
                float rx, ry, rot, large, sweep;
                PointF p;
                if (!num(rx) || !num(ry) || !num(rot) || !num(large) || !num(sweep) || !pt(p))
                    return std::nullopt;
                arc_to(path, base, rx, ry, rot, large != 0, sweep != 0, p);
                cur = p;
                break;
            }
            case 'Z':
                path.close();
                cur = start;
                prev = 0;  // Z takes no numbers, so nothing can repeat it
                last_drawn = 'Z';
                continue;
            default:
                return path;  // an unknown command ends the data; what was built stays
        }
        // prev keeps its case so a repeat stays relative or absolute; last_drawn is upper case
        // because reflection ignores that difference.
        prev = cmd;
        last_drawn = up;
    }
    return path;
}

}  // namespace

// Scans the text for path tags rather than parsing XML. Paths are kept in document order, which is
// the order draw_icon paints them; one whose numbers cannot be read is dropped and the others
// remain.
ParsedIcon parse_svg_icon(std::string_view doc) {
    ParsedIcon icon;
    std::size_t pos = 0;
    while (true) {
        const std::size_t at = doc.find("<path", pos);
        if (at == std::string_view::npos) break;
        std::size_t end = doc.find("/>", at);
        if (end != std::string_view::npos) {
            end += 2;
        } else if ((end = doc.find('>', at)) != std::string_view::npos) {
            end += 1;
        } else {
            end = doc.size();
        }
        const std::string_view elem = doc.substr(at, end - at);
        // Advanced before any skip below, or a skipped element would be found again forever.
        pos = end;
        if (elem.find("fill=\"none\"") != std::string_view::npos) continue;
        const std::size_t d = elem.find("d=\"");
        if (d == std::string_view::npos) continue;
        std::string_view data = elem.substr(d + 3);
        data = data.substr(0, data.find('"'));
        const FillRule rule = elem.find("fill-rule=\"evenodd\"") != std::string_view::npos
                                  ? FillRule::EvenOdd
                                  : FillRule::NonZero;
        auto path = parse_path_data(data);
        if (!path || path->empty()) continue;
        icon.paths.push_back(IconPath{std::move(*path), rule});
    }

    std::optional<RectF> u;
    for (const IconPath& p : icon.paths) {
        const auto b = p.path.bounds();
        if (!b) continue;
        if (!u) {
            u = b;
        } else {
            u = RectF{std::min(u->left, b->left), std::min(u->top, b->top), std::max(u->right, b->right),
                      std::max(u->bottom, b->bottom)};
        }
    }
    if (u && std::isfinite(u->left) && std::isfinite(u->top) && std::isfinite(u->right) &&
        std::isfinite(u->bottom))
        icon.bounds = *u;
    return icon;
}

// The position in the list is the icon's id, so an icon that yields no paths still takes its slot.
IconSet parse_icon_set() {
    IconSet set;
    set.icons.reserve(kIconCount);
    for (std::size_t i = 0; i < kIconCount; ++i)
        set.icons.push_back(parse_svg_icon(icon_svg_text(IconId(i))));
    return set;
}

const IconSet& icon_set() {
    static const IconSet set = parse_icon_set();  // thread-safe once-initialisation
    return set;
}

// Maps the centre of the icon's bounds to (cx, cy) and scales its longer side to 0.76 of box, or
// less for the two icons with their own factor.
Affine icon_fit_transform(IconId id, float cx, float cy, float box) {
    const auto i = static_cast<std::size_t>(id);
    const RectF b = i < kIconCount ? icon_set().icons[i].bounds : RectF{0, 0, 1, 1};
    // The floor of 1 avoids dividing by zero for empty bounds.
    const double s = std::max({double(b.right) - b.left, double(b.bottom) - b.top, 1.0});
    const double k = id == IconId::SaveAs ? 0.92 : id == IconId::Delete ? 0.85 : 1.0;
    // Bounds from 0 to 24 in a box of 32 give 24.32 / 24 = 1.0133; with cx = 100, tx is then 100 -
    // 12.16 = 87.84.
    const double scale = double(box) * 0.76 * k / s;
    return Affine{scale,
                  0,
                  0,
                  scale,
                  cx - (double(b.left) + b.right) / 2 * scale,
                  cy - (double(b.top) + b.bottom) / 2 * scale};
}

void draw_icon(Canvas& canvas, IconId id, float cx, float cy, float box, Rgba color) {
    const auto i = static_cast<std::size_t>(id);
    if (i >= kIconCount) return;
    const ParsedIcon& icon = icon_set().icons[i];
    Painter painter(canvas);
    painter.set_transform(icon_fit_transform(id, cx, cy, box));
    const Paint paint = Paint::solid(color);
    // Paths are filled one after another, so with a translucent colour overlapping paths blend
    // twice where they cross.
    for (const IconPath& p : icon.paths) painter.fill(p.path, paint, p.rule);
}

}  // namespace velmora
