// text_caches.h: what the picker and the text editor keep of their texts for a session (measured sizes,
// drawn picker texts, the editor's last layout answers). The session record owns it, so it goes with the
// session and never outlives the canvases' library in a thread's exit.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/canvas.h"
#include "render/text.h"

namespace velmora {

struct OverlayTextCaches {
    struct Measured {
        const TextPainter* painter;
        std::string text;
        TextStyle font;
        TextSize size;
    };
    std::vector<Measured> measured;
    struct Drawn {
        const TextPainter* painter;
        std::string text;
        TextStyle font;
        Rgba color;
        Canvas canvas;
    };
    std::vector<Drawn> drawn;
    struct Layout {
        const TextEngine* engine = nullptr;
        std::string text;
        TextStyle style;
        std::optional<float> wrap;
        std::optional<TextSize> size;
        std::optional<std::pair<std::size_t, CaretPosition>> caret;
        std::optional<float> empty_line;
    };
    Layout editor;
};

}  // namespace velmora
