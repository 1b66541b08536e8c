// longshot_bar.h: the long-screenshot session without Win32: the geometry of its frame, bar, preview and
// tooltip, the bar's state and its event handlers (ticks, pointer, keys, hotkeys, the four commands),
// and the painting of the bar, the preview and the tooltip into canvases. longshot_session_win.cpp owns
// the windows and carries out what the handlers decide through LongshotBarEffects.
//
// Coordinates: regions and window rectangles are virtual-screen pixels; buttons are bar pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/theme.h"
#include "config/config.h"
#include "longshot/engine/longshot_engine.h"
#include "output/save_paths.h"
#include "overlay/overlay_types.h"
#include "render/canvas.h"
#include "render/geometry.h"

namespace velmora {

inline constexpr std::uint32_t kLongshotTickTimer = 1;
inline constexpr std::uint32_t kLongshotTickMs = 90;
inline constexpr std::uint32_t kLongshotTipTimer = 2;
inline constexpr std::uint32_t kLongshotTipDelayMs = 400;
inline constexpr std::uint8_t kNoButton = 255;
inline constexpr Rgba kLongshotFrameColor{0x1A, 0x73, 0xE8, 255};

enum class BarButtonId : std::uint8_t { Undo = 0, SaveAs = 1, Done = 2, Cancel = 3 };

struct BarButton {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t id = 0;
    bool operator==(const BarButton&) const = default;
};

// The session's sizes at UI scale s (each max(1, round(k x s)) unless said otherwise).
struct LongshotMetrics {
    float s = 1;
    int frame = 2;
    int bar_height = 40;
    int button = 28;
    int margin = 6;
    int gap = 4;
    int bar_width = 470;  // clamp(region width, 470 s, 760 s)
    int preview_gap = 10;
    int preview_width_limit = 240;
    int preview_min = 120;
    int preview_height_limit = 560;
};
LongshotMetrics longshot_metrics(float scale, std::uint32_t region_width);

struct Region {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct VirtualRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The frame window: the region grown by the frame thickness.
IRect frame_window_rect(const Region& r, const LongshotMetrics& m);
// Centred under the region; above it when it would pass the virtual screen's bottom; kept inside the
// virtual screen's top and sides.
IRect bar_window_rect(const Region& r, const LongshotMetrics& m, const VirtualRect& screen);
// Right to left: cancel, done, save as, undo.
std::vector<BarButton> layout_bar_buttons(const LongshotMetrics& m);
// Beside the region (right, or left when there is more room there), bottom-aligned, inside the virtual
// screen; none with less than the minimum width of room.
std::optional<IRect> preview_window_rect(const Region& r, const LongshotMetrics& m,
                                         const VirtualRect& screen);

// The id of the first button holding (x, y), else kNoButton.
std::uint8_t hit_test_bar_button(const std::vector<BarButton>& buttons, int x, int y);
// "Undo · Ctrl+Z", "Save as · Ctrl+S", "Done (copy & save) · Enter", "Cancel · Esc" (in the UI language).
std::string longshot_tip_text(std::uint8_t position);
// The status line for the engine's state.
LongshotText longshot_status(const LongshotEngine& engine);

// ---- State and handlers ---------------------------------------------------------------------------

enum class TipState : std::uint8_t { Hidden = 0, Shown = 1, Unavailable = 2 };

struct LongshotBar {
    LongshotEngine* engine = nullptr;  // owned by the session, outlives the bar
    const ThemePalette* palette = &kDarkPalette;
    LongshotMetrics metrics;
    IRect bar;  // virtual-screen rectangle
    VirtualRect screen;
    std::vector<BarButton> buttons;
    std::optional<std::filesystem::path> chosen_path;
    std::optional<std::string> last_save_ext;
    std::optional<std::string> last_save_dir;
    NameStyle name_style = NameStyle::Datetime;
    TipState tip_state = TipState::Hidden;
    IRect tip_box;  // the tip's size when shown; its place is relative to the virtual screen
    std::uint8_t hover = kNoButton;
    bool dirty = true;
    bool close = false;
    bool has_preview = false;
    std::optional<std::uint64_t> preview_revision;  // of the engine when the preview was last drawn
};

// What the handlers ask of the windows.
class LongshotBarEffects {
  public:
    virtual ~LongshotBarEffects() = default;
    virtual void repaint() = 0;  // paint_longshot_bar now
    virtual void destroy_bar() = 0;
    virtual void set_tip_timer() = 0;
    virtual void kill_tip_timer() = 0;
    virtual void track_mouse_leave() = 0;
    virtual void hide_tip() = 0;
    // Renders and shows the tip at the box (relative to the virtual screen); false when it could not.
    virtual bool show_tip(IRect box, std::string_view text) = 0;
    // The save-as dialog, modal, owned by the bar; the chosen path (UTF-8) or none when cancelled.
    virtual std::optional<std::string> choose_save_path(const SaveDialogRequest& request) = 0;
    // The bar's hotkeys off while the save-as dialog is open (Enter and Esc belong to the dialog then)
    // and back on afterwards.
    virtual void unregister_hotkeys() = 0;
    virtual void register_hotkeys() = 0;
    virtual FileNameTime now() = 0;
    virtual bool is_folder(const std::string& path) = 0;
    virtual std::filesystem::path default_save_dir() = 0;
};

enum class BarKey : std::uint8_t { Enter, Escape, S, Z, Other };

void on_bar_timer(LongshotBar& bar, std::uint32_t id, LongshotBarEffects& fx);
void on_bar_mouse_move(LongshotBar& bar, int x, int y, LongshotBarEffects& fx);
void on_bar_mouse_leave(LongshotBar& bar, LongshotBarEffects& fx);
void on_bar_button_down(LongshotBar& bar, int x, int y, LongshotBarEffects& fx);
void on_bar_key(LongshotBar& bar, BarKey key, bool ctrl, LongshotBarEffects& fx);
void on_bar_hotkey(LongshotBar& bar, int id, LongshotBarEffects& fx);

// The commands.
void finish_longshot(LongshotBar& bar);
void cancel_longshot(LongshotBar& bar);
void save_longshot_as(LongshotBar& bar, LongshotBarEffects& fx);
void undo_longshot_push(LongshotBar& bar);

// ---- Painting -------------------------------------------------------------------------------------

// The whole bar into a canvas of the bar's size.
Result<Canvas> paint_longshot_bar(const LongshotBar& bar);
// Whether the preview must be drawn again (the stitched rows changed since it was last drawn).
bool preview_needs_redraw(const LongshotBar& bar);
// The preview of the stitched rows, bottom-aligned and scaled to fit (nearest sampling), outlined.
Result<Canvas> paint_longshot_preview(const LongshotEngine& engine, int width, int height, int padding,
                                      const ThemePalette& palette);

// What the session outputs when it ends: none when cancelled; otherwise the result or the error text
// to show.
struct LongshotEnd {
    std::optional<Result<StraightRgbaImage>> result;
};
LongshotEnd end_longshot(LongshotEngine& engine);

}  // namespace velmora
