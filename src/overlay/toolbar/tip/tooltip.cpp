// tooltip.cpp: tooltip texts, placement and painting.
#include "overlay/toolbar/tip/tooltip.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "common/num.h"
#include "i18n/texts.h"
#include "overlay/toolbar/toolbar_layout.h"
#include "render/paint.h"

namespace velmora {

namespace {

// Turns a toolbar command into its tooltip text, finds a box for that text near an anchor, and
// paints the two together. tooltip_text picks a label by command code and with_key appends a key
// when there is one, with key 0 standing for no key throughout. layout_tooltip measures the text,
// and its box reaches paint_tooltip inside the Tooltip. Both work from the same scale and the same
// 13 * s font, so a change to one has to be made in the other or the text no longer matches its
// box.
std::string hex6(Rgba c) { return fmt::format("{:02X}{:02X}{:02X}", c.r, c.g, c.b); }

// The ToolKeys field of a tool, by name: the key order of ToolKeys is not the kind order.
std::uint32_t tool_key(const ToolKeys& keys, std::uint8_t tool) {
    switch (static_cast<AnnotationKind>(tool)) {
        case AnnotationKind::Rect:
            return keys.rect;
        case AnnotationKind::Arrow:
            return keys.arrow;
        case AnnotationKind::Text:
            return keys.text;
        case AnnotationKind::Highlight:
            return keys.highlight;
        case AnnotationKind::Blur:
            return keys.blur;
        case AnnotationKind::Glow:
            return keys.glow;
        case AnnotationKind::Number:
            return keys.number;
        case AnnotationKind::Line:
            return keys.line;
        case AnnotationKind::Ellipse:
            return keys.ellipse;
        case AnnotationKind::Freehand:
            return keys.freehand;
        case AnnotationKind::Watermark:
            return keys.watermark;
    }
    // Reached for a value that matches no case; plain_key reads 0 as no key, so the label then
    // stands alone.
    return 0;
}

// Indexed straight by the command's arg, the same number that tool_key casts to AnnotationKind, so
// the entries must stay in the order of the enum's values.
constexpr OverlayText kToolTips[] = {
    OverlayText::RectangleToolTip,   OverlayText::ArrowToolTip,     OverlayText::TextToolTip,
    OverlayText::MarkerToolTip,      OverlayText::BlurToolTip,      OverlayText::SpotlightToolTip,
    OverlayText::NumberBadgeToolTip, OverlayText::LineToolTip,      OverlayText::EllipseToolTip,
    OverlayText::FreehandToolTip,    OverlayText::WatermarkToolTip,
};

std::string with_key(std::string_view label, std::optional<std::string> key) {
    if (!key) return std::string(label);
    return fmt::format("{} · {}", label, *key);
}

std::optional<std::string> plain_key(const OverlayState& state, std::uint32_t key) {
    if (key == 0) return std::nullopt;
    return key_name(key, state.key_char_map);
}

}  // namespace

std::optional<std::string> hotkey_label_opt(std::uint32_t key, std::uint32_t modifiers,
                                            const KeyCharMap& map) {
    if (key == 0) return std::nullopt;
    return shortcut_text(key, modifiers, map);
}

std::optional<std::string> tooltip_text(const OverlayState& state, const ToolbarCommand& command) {
    const auto label = [](OverlayText id) { return overlay_text(id); };
    switch (command.code) {
        case kCmdSelectTool:
            // An arg past the table's end gives no tooltip; the test has to come before the
            // lookup.
            if (command.arg >= std::size(kToolTips)) return std::nullopt;
            return with_key(label(kToolTips[command.arg]),
                            plain_key(state, tool_key(state.tool_keys, command.arg)));
        case kCmdClearTool:
            return with_key(label(OverlayText::MoveSelectionTip), plain_key(state, state.tool_keys.move_key));
        case kCmdSelectColorSlot:
            // Slots 0 and 1 show their own colour, so {255, 128, 0} reads "FF8000". Any higher
            // slot is the gradient button, described by the first and last palette colours, which
            // needs a palette with at least one entry.
            if (command.slot < 2)
                return overlay_text_with(OverlayText::ColorSwatchTip,
                                         {"hex", hex6(state.swatch_colors[command.slot])});
            return fill_placeholders(
                label(OverlayText::GradientSwatchTip),
                {{"from", hex6(state.palette.front())}, {"to", hex6(state.palette.back())}});
        case kCmdToggleFill:
            return std::string(label(OverlayText::FillTip));
        case kCmdLineStyleMenu:
            return std::string(label(OverlayText::StrokeTip));
        case kCmdBadgeMarkMenu:
            return std::string(label(OverlayText::BadgeStyleTip));
        case kCmdUndo:
            // The undo, redo and copy keys are literals, unlike the pin and save keys read from
            // the state, so a changed shortcut must be changed here too.
            return with_key(label(OverlayText::UndoTip), "Ctrl+Z");
        case kCmdRedo:
            return with_key(label(OverlayText::RedoTip), "Ctrl+Y");
        case kCmdPin:
            return with_key(label(OverlayText::PinToScreenTip), plain_key(state, state.pin_key));
        case kCmdLongShot:
            return with_key(label(OverlayText::LongScreenshotTip), plain_key(state, state.longshot_key));
        case kCmdCopy:
            return with_key(label(OverlayText::CopyTip), "Ctrl+C");
        case kCmdSaveAs:
            return with_key(
                label(OverlayText::SaveAsTip),
                hotkey_label_opt(state.save_hotkey.key, state.save_hotkey.modifiers, state.key_char_map));
        case kCmdQuickSave:
            return with_key(label(OverlayText::QuickSaveTip),
                            hotkey_label_opt(state.quick_save_hotkey.key, state.quick_save_hotkey.modifiers,
                                             state.key_char_map));
        case kCmdOpacitySlider:
            return std::string(label(OverlayText::OpacitySliderTip));
        case kCmdSpacingSlider:
            return std::string(label(OverlayText::SpacingSliderTip));
        default:
            return std::nullopt;
    }
}

std::string corner_radius_tooltip_text() { return std::string(overlay_text(OverlayText::CornerRadiusTip)); }

IRect layout_tooltip(IRect anchor, std::string_view text, IRect bounds, float s, TextPainter& painter) {
    const TextSize size = painter.measure(text, painter.ui_font(13 * s));
    // Rounded up so that a fraction of a pixel never cuts the text: at s = 1.5 a text 80.2 wide
    // gets 80.2 + 30 = 110.2, so 111.
    const int w = sat_cast<int>(std::ceil(size.width + 2 * 10 * s));
    const int h = sat_cast<int>(std::ceil(2 * 5 * s + size.height));
    const int m = scaled_px(4, s), g = scaled_px(6, s);
    const int left = bounds.x + m, right = bounds.x + bounds.width, bottom = bounds.y + bounds.height;
    // Centred on the anchor, then pushed inside the margins. The inner max keeps the upper limit
    // from dropping below the lower one, which std::clamp does not allow: with bounds 0..100, m =
    // 4 and w = 120 it turns -24 into 4, and the box starts at the left margin and runs over on
    // the right.
    const int x = std::clamp(anchor.x + (anchor.width - w) / 2, left, std::max(right - m - w, left));
    int y = anchor.y + anchor.height + g;
    // With an anchor at y = 1040 of height 30, g = 6, h = 26, m = 4 and bottom = 1080, y is 1076
    // and 1106 passes the bottom, so the box moves up to 1008. If there is no room above either,
    // the top margin wins and the box may cover its anchor.
    if (y + h + m > bottom) y = std::max(anchor.y - h - g, bounds.y + m);
    return {x, y, w, h};
}

void paint_tooltip(Canvas& canvas, const Tooltip& tip, const ThemePalette& palette, float s,
                   TextPainter& painter) {
    // A copy, so the alpha can be forced to opaque without changing the caller's palette.
    Rgba fill = palette.fill;
    fill.a = 255;
    fill_rounded_rect(canvas, tip.rect, 6 * s, fill, palette.border);
    draw_text_centered(painter, canvas, tip.rect, tip.text, painter.ui_font(13 * s), palette.text);
}

}  // namespace velmora
