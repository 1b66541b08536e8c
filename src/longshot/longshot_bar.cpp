// longshot_bar.cpp: the long-screenshot geometry, the bar's handlers and commands, and its painting.
#include "longshot/longshot_bar.h"

#include <algorithm>
#include <cmath>

#include "app/relay_slots.h"
#include "app/ui_scale.h"
#include "common/num.h"
#include "common/staged_file.h"
#include "i18n/texts.h"
#include "output/output_jobs.h"
#include "overlay/toolbar/tip/tooltip.h"
#include "render/draw.h"
#include "render/icon/icon_set.h"
#include "render/paint.h"
#include "render/text.h"

namespace velmora {
namespace {

int S(float k, float s) { return scaled_size(k, s); }

// Indexed by button id. `run_button` and `longshot_tip_text` use the same numbering, so a change
// of order has to be made in all three.
constexpr IconId kButtonIcons[4] = {IconId::Undo, IconId::SaveAs, IconId::Copy, IconId::Close};

// The extension of a chosen file's name, without the dot (a leading dot alone does not start one).
std::string_view chosen_extension(std::string_view path) {
    const std::string_view name = file_name_part(path);
    const std::size_t dot = name.rfind('.');
    // "shot.tar.png" gives "png"; ".png" and "shot" give nothing, and `save_longshot_as` then
    // keeps the remembered extension.
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

std::string_view chosen_folder(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? std::string_view{} : path.substr(0, cut);
}

void hide_tip(LongshotBar& bar, LongshotBarEffects& fx) {
    // Unavailable is left as it is, because the tip timer checks for that state and gives up.
    if (bar.tip_state == TipState::Shown) {
        fx.hide_tip();
        bar.tip_state = TipState::Hidden;
    }
}

void run_button(LongshotBar& bar, std::uint8_t id, LongshotBarEffects& fx) {
    switch (id) {
        case 0:
            return undo_longshot_push(bar);
        case 1:
            return save_longshot_as(bar, fx);
        case 2:
            return finish_longshot(bar);
        case 3:
            return cancel_longshot(bar);
        default:
            return;
    }
}

// After a command: the end state is painted once before the windows go.
void after_command(LongshotBar& bar, LongshotBarEffects& fx) {
    // Set even when the command did nothing, so a click beside the buttons also costs one repaint.
    bar.dirty = true;
    fx.repaint();
    if (bar.close) fx.destroy_bar();
}

}  // namespace

LongshotMetrics longshot_metrics(float s, std::uint32_t region_width) {
    LongshotMetrics m;
    m.s = s;
    m.frame = S(2, s);
    m.bar_height = S(40, s);
    m.button = S(28, s);
    m.margin = S(6, s);
    m.gap = S(4, s);
    const std::int64_t w = region_width;
    // Clamped in 64 bits, so a huge unsigned width cannot turn negative first. With bounds 470 and
    // 760, a region 300 wide gets a bar of 470, one of 600 gets 600 and one of 1920 gets 760.
    m.bar_width = static_cast<int>(std::clamp<std::int64_t>(w, S(470, s), S(760, s)));
    m.preview_gap = S(10, s);
    m.preview_width_limit = S(240, s);
    m.preview_min = S(120, s);
    m.preview_height_limit = S(560, s);
    return m;
}

IRect frame_window_rect(const Region& r, const LongshotMetrics& m) {
    // The border lies outside the region: with a 2 pixel frame, a 400 x 300 region at (100, 100)
    // gives a 404 x 304 window at (98, 98).
    return {r.x - m.frame, r.y - m.frame, static_cast<int>(r.width) + 2 * m.frame,
            static_cast<int>(r.height) + 2 * m.frame};
}

IRect bar_window_rect(const Region& r, const LongshotMetrics& m, const VirtualRect& screen) {
    const std::int64_t w = r.width, h = r.height;
    // Centred under the region. The signed 64-bit width matters when the bar is wider: region 300
    // and bar 470 give -85, a start left of the region.
    std::int64_t x = r.x + (w - m.bar_width) / 2;
    std::int64_t y = r.y + h + m.margin;
    const std::int64_t bottom = std::int64_t{screen.y} + screen.height;
    // No room below, so the bar goes above the region. With the screen bottom at 1080, the
    // region's at 1060, margin 6 and bar height 40, the bar would end at 1106.
    if (y + m.bar_height > bottom) y = std::int64_t{r.y} - m.bar_height - m.margin;
    // Kept on the virtual screen: its bottom first, then its top and sides win.
    y = std::min(y, bottom - m.bar_height);
    // A region as tall as the screen has no room on either side: the step above gives a negative
    // y, and the bar ends up at the screen's top, over the region.
    y = std::max<std::int64_t>(y, screen.y);
    x = std::min(x, std::int64_t{screen.x} + screen.width - m.bar_width);
    // Applied after the right edge, so a bar wider than the screen starts at its left side.
    x = std::max<std::int64_t>(x, screen.x);
    return {static_cast<int>(x), static_cast<int>(y), m.bar_width, m.bar_height};
}

std::vector<BarButton> layout_bar_buttons(const LongshotMetrics& m) {
    std::vector<BarButton> out;
    // Placed from the right edge inwards, id 3 first, so undo (id 0) is leftmost. Bar 470, margin
    // 6, button 28 and gap 4 give x = 436, 404, 372, 340. Each button is as high as the bar, so
    // clicks above or below its icon count.
    int x = m.bar_width - m.margin - m.button;
    for (std::uint8_t id : {std::uint8_t{3}, std::uint8_t{2}, std::uint8_t{1}, std::uint8_t{0}}) {
        out.push_back({x, 0, m.button, m.bar_height, id});
        x -= m.button + m.gap;
    }
    return out;
}

std::optional<IRect> preview_window_rect(const Region& r, const LongshotMetrics& m,
                                         const VirtualRect& screen) {
    const std::int64_t x = r.x, y = r.y, w = r.width, h = r.height;
    const std::int64_t vx = screen.x, vy = screen.y, vw = screen.width, vh = screen.height;
    const std::int64_t gap = m.preview_gap;
    // Two gaps are kept free: one beside the region, one at the screen edge. With a screen from 0
    // to 1920, a region at x 200 that is 1000 wide and a gap of 10, the right has 700 and the left
    // 180; a limit of 240 then gives a preview 240 wide at x 1210.
    const std::int64_t room_right = vx + vw - (x + w) - 2 * gap;
    const std::int64_t room_left = x - (vx + 2 * gap);
    const std::int64_t width = std::min<std::int64_t>(std::max(room_right, room_left), m.preview_width_limit);
    if (width < m.preview_min) return std::nullopt;
    // Equal room on both sides goes to the right.
    const std::int64_t px = room_right < room_left ? x - gap - width : x + w + gap;
    // Follows the region's height within the limits, then shrinks to the screen less two gaps, but
    // not below `preview_min`.
    const std::int64_t height =
        std::min<std::int64_t>(std::clamp<std::int64_t>(h, m.preview_min, m.preview_height_limit),
                               std::max<std::int64_t>(vh - 2 * gap, m.preview_min));
    // The preview's bottom lines up with the region's unless that leaves the screen; if both edges
    // conflict, the top gap wins.
    const std::int64_t py = std::max(vy + gap, std::min(y + h - height, vy + vh - gap - height));
    return IRect{static_cast<int>(px), static_cast<int>(py), static_cast<int>(width),
                 static_cast<int>(height)};
}

std::uint8_t hit_test_bar_button(const std::vector<BarButton>& buttons, int x, int y) {
    for (const BarButton& b : buttons)
        if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) return b.id;
    return kNoButton;
}

std::string longshot_tip_text(std::uint8_t position) {
    static constexpr std::string_view keys[4] = {"Ctrl+Z", "Ctrl+S", "Enter", "Esc"};
    if (position > 3) return {};
    // Relies on the tip texts having the enum values 1 to 4 in button id order.
    std::string text(longshot_text(static_cast<LongshotText>(position + 1)));
    text += " \u00B7 ";
    text += keys[position];
    return text;
}

// The order of the tests decides: a stopped session reads as cancelled even if it was finished
// too. One failed search still shows the scroll hint; from the second on, the text depends on
// whether the high-change count has reached 4.
LongshotText longshot_status(const LongshotEngine& engine) {
    if (engine.stopped()) return LongshotText::Cancelled;
    if (engine.finished()) return LongshotText::Finished;
    if (engine.locate_failures() < 2) return LongshotText::ScrollHint;
    if (engine.high_change_count() < 4) return LongshotText::StitchFailed;
    return LongshotText::NoFramesCaptured;
}

// ---- Handlers ------------------------------------------------------------------------------------------

void on_bar_timer(LongshotBar& bar, std::uint32_t id, LongshotBarEffects& fx) {
    if (id == kLongshotTipTimer) {
        // Killed as soon as it fires, so one hover gives at most one tip.
        fx.kill_tip_timer();
        if (bar.hover == kNoButton || bar.tip_state == TipState::Unavailable) return;
        const auto b = std::find_if(bar.buttons.begin(), bar.buttons.end(),
                                    [&](const BarButton& x) { return x.id == bar.hover; });
        if (b == bar.buttons.end()) return;
        const int side = std::min(b->width, b->height);
        // Tip coordinates count from the virtual screen's corner, which may be negative: screen x
        // -1920, bar x -1200 and button x 436 give 1156.
        const IRect anchor{bar.bar.x - bar.screen.x + b->x + (b->width - side) / 2, bar.bar.y - bar.screen.y,
                           side, bar.bar.height};
        const std::string text = longshot_tip_text(static_cast<std::uint8_t>(bar.hover));
        const IRect box = layout_tooltip(anchor, text, {0, 0, bar.screen.width, bar.screen.height},
                                         bar.metrics.s, text_engine());
        // Box and state change only when the tip really appeared.
        if (fx.show_tip(box, text)) {
            bar.tip_box = box;
            bar.tip_state = TipState::Shown;
        }
        return;
    }
    // A step that reports no change still leads to a repaint if an earlier handler left the bar
    // dirty.
    if (bar.engine->step()) {
        bar.dirty = true;
        fx.repaint();
    } else if (bar.dirty) {
        fx.repaint();
    }
    // The screen could not be grabbed several times in a row: the session ends with what was stitched.
    if (bar.engine->ended_by_grab_errors() && !bar.engine->stopped()) bar.close = true;
    // Kept last, so that nothing here uses the bar after its windows are destroyed.
    if (bar.close) fx.destroy_bar();
}

void on_bar_mouse_move(LongshotBar& bar, int x, int y, LongshotBarEffects& fx) {
    const std::uint8_t id = hit_test_bar_button(bar.buttons, x, y);
    // Moves within one button change nothing, so they do not restart the tip delay. Going to
    // another button hides the old tip and starts the delay anew.
    if (id != bar.hover) {
        bar.hover = id;
        hide_tip(bar, fx);
        if (id == kNoButton)
            fx.kill_tip_timer();
        else
            fx.set_tip_timer();
        bar.dirty = true;
        fx.repaint();
    }
    // Asked for on every move, since Windows drops a leave request once it has delivered the leave
    // message.
    fx.track_mouse_leave();
}

void on_bar_mouse_leave(LongshotBar& bar, LongshotBarEffects& fx) {
    const std::uint8_t was = bar.hover;
    bar.hover = kNoButton;
    if (was != kNoButton) {
        fx.kill_tip_timer();
        hide_tip(bar, fx);
        bar.dirty = true;
        fx.repaint();
    }
}

void on_bar_button_down(LongshotBar& bar, int x, int y, LongshotBarEffects& fx) {
    // A pending tip must not pop up after the click.
    fx.kill_tip_timer();
    hide_tip(bar, fx);
    run_button(bar, hit_test_bar_button(bar.buttons, x, y), fx);
    after_command(bar, fx);
}

void on_bar_key(LongshotBar& bar, BarKey key, bool ctrl, LongshotBarEffects& fx) {
    // Enter and Escape work with or without Ctrl; S and Z need it, so plain letters do nothing.
    if (key == BarKey::Enter)
        finish_longshot(bar);
    else if (key == BarKey::Escape)
        cancel_longshot(bar);
    else if (key == BarKey::S && ctrl)
        save_longshot_as(bar, fx);
    else if (key == BarKey::Z && ctrl)
        undo_longshot_push(bar);
    after_command(bar, fx);
}

void on_bar_hotkey(LongshotBar& bar, int id, LongshotBarEffects& fx) {
    // The same four commands as the keys and buttons; the ids have to agree with those the hotkeys
    // are registered under.
    switch (id) {
        case 301:
            finish_longshot(bar);
            break;
        case 302:
            cancel_longshot(bar);
            break;
        case 303:
            undo_longshot_push(bar);
            break;
        case 304:
            save_longshot_as(bar, fx);
            break;
        default:
            break;
    }
    after_command(bar, fx);
}

// Steps the engine once more before marking it finished, so movement since the last timer tick can
// still be stitched. `close` is just a request: `after_command` paints the end state and then
// destroys the bar.
void finish_longshot(LongshotBar& bar) {
    (void)bar.engine->step();
    bar.engine->set_finished(true);
    bar.close = true;
}

// Takes no last step; the stopped flag makes `end_longshot` return an empty result.
void cancel_longshot(LongshotBar& bar) {
    bar.engine->set_stopped();
    bar.close = true;
}

void undo_longshot_push(LongshotBar& bar) { bar.engine->undo(); }

void save_longshot_as(LongshotBar& bar, LongshotBarEffects& fx) {
    (void)bar.engine->step();
    // The engine may be stopped by now; then there is nothing to ask a path for.
    if (bar.engine->stopped()) {
        bar.close = true;
        return;
    }
    bar.engine->set_finished(true);
    const std::string ext = bar.last_save_ext && !bar.last_save_ext->empty() ? *bar.last_save_ext : "png";
    SaveDialogRequest request;
    request.file_name = default_file_name(bar.name_style, fx.now()) + "." + ext;
    request.extension = ext;
    // A remembered folder that no longer exists is passed over for the default one; if that is
    // missing too, the request names no folder.
    if (bar.last_save_dir && fx.is_folder(*bar.last_save_dir)) {
        request.folder = *bar.last_save_dir;
    } else if (const std::string fallback = display_path(fx.default_save_dir()); fx.is_folder(fallback)) {
        request.folder = fallback;
    }
    bar.dirty = true;
    fx.repaint();  // "Finished" while the dialog is open
    // Registered hotkeys would catch their keys before the dialog could, and run bar commands
    // behind it. They come back before the answer is looked at, so a cancelled dialog restores
    // them as well.
    fx.unregister_hotkeys();
    const std::optional<std::string> chosen = fx.choose_save_path(request);
    fx.register_hotkeys();
    if (!chosen) {
        bar.engine->set_finished(false);  // cancelled: stitching goes on
        return;
    }
    // A name without extension or folder part leaves the remembered value alone.
    if (const std::string_view e = chosen_extension(*chosen); !e.empty()) remember_last_save_ext(e);
    if (const std::string_view folder = chosen_folder(*chosen); !folder.empty())
        remember_last_save_dir(save_path_from_text(std::string(folder)));
    // No file is written here: the path is left in the bar for whoever ends the session.
    bar.chosen_path = save_path_from_text(*chosen);
    bar.close = true;
}

// ---- Painting ----------------------------------------------------------------------------------------

Result<Canvas> paint_longshot_bar(const LongshotBar& bar) {
    const LongshotMetrics& m = bar.metrics;
    const float s = m.s;
    Result<Canvas> made = Canvas::create(bar.bar.width, bar.bar.height);
    if (!made) return made;
    Canvas& c = *made;
    const ThemePalette& p = *bar.palette;
    // 1-3. Background with its outline, and the accent strip along the top.
    fill_rounded_rect(c, {0, 0, bar.bar.width, bar.bar.height}, 8 * s, p.fill, p.border);
    fill_rounded_rect(c, {0, 0, bar.bar.width, std::max(1, round_to<int>(3 * s))}, 8 * s, p.accent);
    // 4. Buttons.
    int undo_x = bar.bar.width;
    for (const BarButton& b : bar.buttons) {
        const int side = std::min(b.width, b.height);
        // The icon and hover box are a centred square: a 28 x 40 button gets a 28 x 28 square 6
        // pixels down.
        const IRect square{b.x + (b.width - side) / 2, b.y + (b.height - side) / 2, side, side};
        if (b.id == bar.hover) fill_rounded_rect(c, square, 5 * s, p.hover);
        // Undo looks disabled without a push record, but a click on it still reaches the engine.
        const bool dim = b.id == 0 && !bar.engine->has_push_record();
        if (b.id < 4)
            draw_icon(c, kButtonIcons[b.id], square.x + side / 2.0f, square.y + side / 2.0f,
                      static_cast<float>(side), dim ? p.dim_icon : p.icon);
        if (b.id == 0) undo_x = b.x;
    }
    // 5. Status text, only where it fits left of the undo button.
    const std::string_view status = longshot_text(longshot_status(*bar.engine));
    const TextStyle font = ui_font(14 * s);
    const TextSize size = measure_text(status, font);
    // With pad 6, scale 1 and undo at x 340, the status is drawn if it is narrower than 330
    // pixels; a wider one is left out, not cut.
    const int pad = std::max(1, round_to<int>(6 * s));
    if (pad + size.width < undo_x - 4 * s)
        draw_text(c, static_cast<float>(pad), (bar.bar.height - size.height) / 2, status, font, p.text);
    if (Result<void> st = c.status(); !st) return fail(st.error());
    return made;
}

bool preview_needs_redraw(const LongshotBar& bar) {
    // Compares for inequality, so any change of revision counts, not just a higher one.
    return bar.has_preview && bar.preview_revision != bar.engine->revision();
}

Result<Canvas> paint_longshot_preview(const LongshotEngine& engine, int width, int height, int padding,
                                      const ThemePalette& palette) {
    Result<Canvas> made = Canvas::create(width, height);
    if (!made) return made;
    Canvas& c = *made;
    const std::uint64_t w = engine.width(), t = engine.total_rows();
    // Nothing stitched yet: the canvas goes back without a picture, and the divisions below never
    // see zero.
    if (w == 0 || t == 0) return made;
    const int iw = std::max(1, width - 2 * padding), ih = std::max(1, height - 2 * padding);
    // The smaller ratio fits both sides. A 1000 x 4096 result in a 240 x 532 preview with padding
    // 10 has 220 x 512 to fill: k = min(0.125, 0.22), so the picture is 125 x 512. A small result
    // is enlarged, as k is not capped at 1.
    const float k = std::min(static_cast<float>(ih) / static_cast<float>(t),
                             static_cast<float>(iw) / static_cast<float>(w));
    // The lower bound keeps a very long, narrow result at least one pixel wide.
    const int kw = std::clamp(sat_cast<int>(static_cast<float>(w) * k), 1, iw);
    const int kh = std::clamp(sat_cast<int>(static_cast<float>(t) * k), 1, ih);
    // Centred across but resting on the bottom padding, so a wide, short result sits low in the
    // preview.
    const int x0 = (width - kw) / 2, y0 = height - kh - padding;
    for (int r = 0; r < kh; ++r) {
        const int y = y0 + r;
        if (y < 0 || y >= height) continue;
        const std::uint8_t* src = engine.stitched_row(static_cast<std::uint32_t>(std::uint64_t(r) * t / kh));
        std::uint32_t* dst = c.row(y);
        for (int col = 0; col < kw; ++col) {
            const int x = x0 + col;
            if (x < 0 || x >= width) continue;
            const std::uint8_t* px = src + (std::uint64_t(col) * w / kw) * 4;
            // Stitched rows hold straight alpha, while the canvas takes premultiplied pixels.
            dst[x] = pack_premul(premultiply(Rgba{px[0], px[1], px[2], px[3]}));
        }
    }
    // One pixel larger on each side, so the outline runs around the picture.
    if (std::optional<Path> outline = build_rounded_rect_path({x0 - 1, y0 - 1, kw + 2, kh + 2}, 2))
        stroke_path(c, *outline, Paint::solid(palette.border), Stroke{.width = 1});
    return made;
}

LongshotEnd end_longshot(LongshotEngine& engine) {
    if (engine.stopped()) return {};
    Result<StraightRgbaImage> image = engine.take_result();
    // When repeated grab errors ended the session and no image came out, the grab's own error text
    // is reported, as it names the cause. If there is an image, it is returned and the grab errors
    // are not mentioned.
    if (!image && engine.ended_by_grab_errors() && !engine.last_grab_error().empty())
        return {Result<StraightRgbaImage>(fail(engine.last_grab_error()))};
    return {std::move(image)};
}

}  // namespace velmora
