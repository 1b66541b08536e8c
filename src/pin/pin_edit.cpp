// pin_edit.cpp: the pin source and the toolbar room of a pin edit.
#include "pin/pin_edit.h"

#include <algorithm>
#include <cstdint>

#include "overlay/toolbar/toolbar_layout.h"

namespace velmora {

namespace {

// Large enough that the bar never meets an edge of the surface, so only its own size counts.
constexpr int kUnboundedSurface = 1048576;

}  // namespace

PinSize pin_edit_toolbar_extent(const Config& config, PinSize content, float scale, TextPainter& text) {
    ToolbarContext context;
    context.hidden = config.toolbar.hidden;
    // The text row is as tall as any property row, so the area fits whichever row the edit shows.
    context.row_kind = PropertyRowKind::Text;
    context.show_move_item = false;
    context.show_output_items = false;
    context.suppressed = false;
    const auto side = [](std::uint32_t v) { return int(std::min<std::uint32_t>(v, INT32_MAX)); };
    const IRect selection{0, 0, side(content.width), side(content.height)};
    const auto place = [&] {
        return place_toolbar(selection, kUnboundedSurface, kUnboundedSurface, context, scale, std::nullopt);
    };
    const std::optional<ToolbarLayout> layout = place();
    if (!layout) return {0, 0};
    int width = layout->bar.width;
    // With few main-row buttons a tiled watermark's row (the widest row: its sliders) is wider than the
    // text row, and the edit would cut it off at the window's edge.
    if (toolbar_item_shown(context, ToolbarItem::tool(std::uint8_t(AnnotationKind::Watermark)))) {
        context.row_kind = PropertyRowKind::WatermarkTiled;
        context.labels = measure_toolbar_labels(text, scale);
        if (const std::optional<ToolbarLayout> tiled = place()) width = std::max(width, tiled->bar.width);
    }
    return {std::uint32_t(std::max(width, 0)), std::uint32_t(std::max(layout->bar.height, 0))};
}

PinEditSource make_pin_edit_source(StraightRgbaImage content, PinPoint image, WindowHandle pin) {
    PinEditSource source;
    source.width = content.width();
    source.height = content.height();
    source.shown_width = content.width();
    source.shown_height = content.height();
    source.x = image.x;
    source.y = image.y;
    source.window = pin;
    source.pixels.assign(content.bytes().begin(), content.bytes().end());
    return source;
}

}  // namespace velmora
