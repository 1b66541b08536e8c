// results.cpp: the session's results, the workers' replies and the quick-save toast.
#include "overlay/results.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/relay_slots.h"
#include "common/debug_log.h"
#include "common/staged_file.h"
#include "editor/bake.h"
#include "i18n/texts.h"
#include "output/save_paths.h"
#include "overlay/color_text.h"
#include "overlay/overlay_geometry.h"
#include "overlay/overlay_handlers.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Turns the current selection or picked colour into an output and decides when the overlay closes.
// Copy and quick save start a worker and return; the answer is fetched later from a job slot under
// the session's result_generation, with an in-flight flag set in between. Save as, pin and long
// screenshot wait for no answer and close in the same call. Whoever stops waiting goes through
// drop_pending_results, which empties the slots and then changes the generation, so an old answer
// no longer matches.
std::string with_e(OverlayText id, std::string_view e) { return overlay_text_with(id, {"e", e}); }

// The selection baked with the annotations, demultiplied once into the image the outputs take. None
// when the canvas cannot be made (an oversized side, no memory): the result then does nothing.
std::optional<StraightRgbaImage> bake_output(const OverlayState& state) {
    if (!state.selection) return std::nullopt;
    Result<Canvas> baked = bake_selection(state.clean_canvas, *state.selection, state.document.objects, *state.text);
    if (!baked) {
        debug_line("选区烘焙失败：{}", baked.error());
        return std::nullopt;
    }
    Result<StraightRgbaImage> image = StraightRgbaImage::from_canvas(*baked);
    if (!image) {
        debug_line("选区烘焙失败：{}", image.error());
        return std::nullopt;
    }
    // `*image` is an lvalue here, so without the move the whole pixel buffer would be copied.
    return std::move(*image);
}

// The folder part of a path text: before its last "\" or "/" (empty without either).
std::string_view folder_part(std::string_view path) {
    // The separator itself is left out: in "C:\shots\a.png" the cut is at 8 and the result is
    // "C:\shots". The view points into `path`, so it must not outlive that text.
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? std::string_view{} : path.substr(0, cut);
}

// The extension of a chosen file name, without the dot; empty when it has none (a leading dot alone
// does not start one).
std::string_view extension_of(std::string_view path) {
    const std::string_view name = file_name_part(path);
    const std::size_t dot = name.rfind('.');
    // "a.tar.gz" gives "gz" and ".png" gives nothing. A name ending in a dot also comes out empty,
    // since substr at the end of the text is valid.
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

bool is_folder(const std::string& text) {
    if (text.empty()) return false;
    // The error_code overload makes a path that cannot be queried count as "not a folder" instead
    // of throwing.
    std::error_code ec;
    return fs::is_directory(save_path_from_text(text), ec);
}

// Stores the toast, starts its 2 s timer and repaints its place. While state.toast is set,
// quick_save_selection refuses to start another save.
void show_toast(OverlayState& state, OverlayEffects& fx, const std::string& path) {
    std::string_view name = file_name_part(path);
    if (name.empty()) name = path;
    std::string text = overlay_text_with(OverlayText::SavedToast, {"name", name});
    // Measured before the text is moved into the toast below.
    const TextSize size = state.text->measure(text, state.text->ui_font(14 * state.ui_scale));
    state.toast = Toast{std::move(text), toast_rect(state, size.width, size.height)};
    fx.set_timer(kTimerToast, 2000);
    // hide_toast repaints with the same margin of 2, so the area drawn here is the area cleared
    // there.
    fx.repaint(grow_rect(state.toast->rect, 2));
}

// The {e} of a pin image the main window did not take.
constexpr std::string_view kPinNotTaken = "the program's main window did not take the image";

// Sends the edited image to the main window together with the pin it came from. The position is
// the selection's own, without the origin that pin_selection adds. A failed bake or post returns
// early, so the overlay and its annotations stay.
void hand_pin_back(OverlayState& state, OverlayEffects& fx) {
    if (!state.selection) return;
    std::optional<StraightRgbaImage> image = bake_output(state);
    if (!image) return;
    const IRect sel = *state.selection;
    // 0 stands for no source pin, the same value pin_selection passes for a new one.
    const WindowHandle pin = state.pin_source ? state.pin_source->window : 0;
    switch (fx.post_pin_image(PinMessage::PinEdited, *image, sel.x, sel.y, pin)) {
    case PinPostResult::NoMemory: return fx.show_error(overlay_text(OverlayText::PinUpdateOutOfMemory));
    case PinPostResult::LockFailed: return fx.show_error(overlay_text(OverlayText::PinUpdateLockFailed));
    case PinPostResult::PostFailed:
        return fx.show_error(with_e(OverlayText::PinCreateFailed, kPinNotTaken));
    case PinPostResult::Posted: break;
    }
    close_as_done(state, fx);
}

}  // namespace

void run_output(OverlayState& state, OverlayEffects& fx, OutputKind kind) {
    // One output may already have ended the session; a second key or click that arrives after it
    // must not start another.
    if (state.session_ended) return;
    switch (kind) {
    case OutputKind::Confirm: return confirm_selection(state, fx);
    case OutputKind::Copy: return copy_selection(state, fx);
    case OutputKind::SaveAs: return save_selection_as(state, fx);
    case OutputKind::QuickSave: return quick_save_selection(state, fx);
    case OutputKind::Pin: return pin_selection(state, fx);
    case OutputKind::LongShot: return request_long_screenshot(state, fx);
    case OutputKind::ColorText: return copy_color_text(state, fx);
    }
}

// In pin-edit mode the image goes back to its pin and the clipboard is left alone.
void confirm_selection(OverlayState& state, OverlayEffects& fx) {
    if (state.pin_edit) return hand_pin_back(state, fx);
    copy_selection(state, fx);
}

void copy_selection(OverlayState& state, OverlayEffects& fx) {
    if (!state.selection) return close_as_done(state, fx);
    // A repeated copy command while the worker is busy is ignored, so one slot entry and one timer
    // belong to one job.
    if (state.copy_in_flight) return;
    std::optional<StraightRgbaImage> image = bake_output(state);
    if (!image) return;
    // Set only after the bake succeeded: a failed bake leaves the overlay open with nothing to
    // wait for.
    state.copy_in_flight = true;
    // The slot must expect this generation before the worker starts, otherwise a fast answer could
    // arrive while nobody awaits it.
    copy_job_slot().await(state.result_generation);
    fx.start_copy_job(CopyJob{std::move(*image), state.overlay_window, state.result_generation});
    fx.set_timer(kTimerCopyTimeout, 3000);
}

// The flag filters out messages that come after the session stopped waiting. Success and failure
// both close the overlay; a failure only adds a message box.
void on_copy_done(OverlayState& state, OverlayEffects& fx) {
    if (!state.copy_in_flight) return;
    // A message without a result of this session's copy is not its answer: keep waiting.
    std::optional<Result<void>> result = copy_job_slot().take(state.result_generation);
    if (!result) return;
    fx.kill_timer(kTimerCopyTimeout);
    state.copy_in_flight = false;
    // The box waits until the overlay is gone: over a full-screen topmost window it could not be seen.
    if (!*result) fx.show_error_after_close(with_e(OverlayText::CopyFailed, result->error()));
    close_as_done(state, fx);
}

// copy_in_flight is left set on purpose: drop_pending_results tests it to decide whether the copy
// slot has to be abandoned.
void on_copy_timeout(OverlayState& state, OverlayEffects& fx) {
    if (!state.copy_in_flight) return;
    fx.kill_timer(kTimerCopyTimeout);
    close_as_done(state, fx);  // drop_pending_results runs as it closes; a late failure is still shown
}

// The dialog comes first and the bake after it, so a cancelled dialog costs no bake.
void save_selection_as(OverlayState& state, OverlayEffects& fx) {
    if (!state.selection) return;
    const std::string ext = state.last_save_ext && !state.last_save_ext->empty() ? *state.last_save_ext : "png";
    const OutputEffects& out = fx.output();
    // A clock supplied through the effects wins over the system time, and the same value feeds
    // both the template and the default name.
    const FileNameTime now = out.now ? out.now() : now_for_file_name();
    std::string name;
    if (state.file_name_template) {
        const std::string expanded = expand_time_tokens(expand_env_vars(*state.file_name_template, out.env), now);
        // A template may expand to a path, but only its last part is used as the name; the folder
        // is chosen separately below. If nothing remains after the last separator, the date and
        // time name steps in.
        name = std::string(file_name_part(expanded));
        if (name.empty()) name = default_file_name(NameStyle::Datetime, now);
    } else {
        name = default_file_name(state.name_style, now);
    }
    SaveDialogRequest request;
    request.file_name = name + "." + ext;
    request.extension = ext;
    // A remembered folder that has been deleted since is passed over for the default one. If that
    // does not exist either, request.folder keeps its initial value.
    if (state.last_save_dir && is_folder(*state.last_save_dir)) {
        request.folder = *state.last_save_dir;
    } else {
        const std::string fallback = display_path(default_save_dir(out.env));
        if (is_folder(fallback)) request.folder = fallback;
    }

    const std::optional<std::string> chosen = fx.choose_save_path(request);
    // Done before the cancel check, so the whole overlay is repainted after a cancelled dialog
    // too.
    fx.repaint({0, 0, static_cast<int>(state.image_width), static_cast<int>(state.image_height)});
    // The session can end while the dialog is open, in which case a chosen path is dropped.
    if (!chosen || state.session_ended) return;

    // Extension and folder are remembered before the bake, so the choice is kept even when the
    // bake fails. A name without an extension leaves the former one in place.
    if (const std::string_view chosen_ext = extension_of(*chosen); !chosen_ext.empty())
        remember_last_save_ext(chosen_ext);
    if (const std::string_view folder = folder_part(*chosen); !folder.empty())
        remember_last_save_dir(save_path_from_text(std::string(folder)));
    std::optional<StraightRgbaImage> image = bake_output(state);
    if (!image) return;
    // This job carries neither window nor generation: the session expects no answer and can close
    // at once.
    fx.start_save_as_job(SaveJob{std::move(*image), save_path_from_text(*chosen)});
    close_as_done(state, fx);
}

void quick_save_selection(OverlayState& state, OverlayEffects& fx) {
    // A toast on screen means the last quick save is done and the overlay is about to close, so a
    // new one is not started.
    if (state.pin_edit || state.quick_save_in_flight || state.toast || !state.selection) return;
    std::optional<StraightRgbaImage> image = bake_output(state);
    if (!image) return;
    state.quick_save_in_flight = true;
    // As with the copy, the slot is armed before the worker runs. There is no timeout here.
    quick_save_job_slot().await(state.result_generation);
    fx.start_quick_save_job(
        QuickSaveJob{std::move(*image), state.quick_save, state.overlay_window, state.result_generation});
}

void on_quick_save_done(OverlayState& state, OverlayEffects& fx) {
    if (!state.quick_save_in_flight) return;
    std::optional<Result<std::string>> result = quick_save_job_slot().take(state.result_generation);
    if (!result) return;
    // Cleared before the failure is shown, so the user can try the quick save again in the still
    // open overlay.
    state.quick_save_in_flight = false;
    if (!*result) return fx.show_error(with_e(OverlayText::QuickSaveFailed, result->error()));
    // Stored before the toast appears because toast_clicked reads it to locate the file.
    state.last_saved_path = **result;
    if (!state.quick_save.notify) return close_as_done(state, fx);
    show_toast(state, fx, **result);
}

// Prefers the place below the selection, then above it, then the bottom of the image. With H 1080,
// gap 8, margin 4 and a toast 36 high, a selection at y 900 of height 150 gives 1058, which does
// not fit, so y becomes 900 - 36 - 8 = 856. A selection over the full height gives -44 above, so y
// becomes 1080 - 36 - 4 = 1040.
IRect toast_rect(const OverlayState& state, float text_width, float text_height) {
    const float s = state.ui_scale;
    const int width = static_cast<int>(std::ceil(text_width + 28 * s));
    const int height = static_cast<int>(std::ceil(text_height + 16 * s));
    const int gap = scaled(state, 8), margin = scaled(state, 4);
    const int W = static_cast<int>(state.image_width), H = static_cast<int>(state.image_height);
    // Without a selection a strip of height 0 along the top edge stands in, which centres the
    // toast just below that edge.
    const IRect sel = state.selection.value_or(IRect{0, 0, W, 0});
    int y = sel.y + sel.height + gap;
    if (y + height + margin > H) {
        y = sel.y - height - gap;
        if (y < margin) y = std::max(margin, H - height - margin);
    }
    int x = (sel.width - width) / 2 + sel.x;
    // std::clamp needs its lower bound not above the upper one; the inner max ensures that when
    // the toast is larger than the image.
    x = std::clamp(x, margin, std::max(margin, W - margin - width));
    y = std::clamp(y, margin, std::max(margin, H - height - margin));
    return {x, y, width, height};
}

void hide_toast(OverlayState& state, OverlayEffects& fx) {
    fx.kill_timer(kTimerToast);
    if (!state.toast) return;
    // Copied out because the reset destroys the toast that holds it.
    const IRect r = state.toast->rect;
    state.toast.reset();
    fx.repaint(grow_rect(r, 2));
}

void toast_clicked(OverlayState& state, OverlayEffects& fx, bool clicked) {
    hide_toast(state, fx);
    if (clicked && state.last_saved_path) {
        const std::string& path = *state.last_saved_path;
        // The path goes into Explorer's command line inside quotes: anything that could end them is not
        // passed on.
        if (path.find_first_of("\"\r\n") != std::string::npos) {
            debug_line("quicksave: 路径含引号 / 换行，跳过定位：{}", path);
        } else {
            fx.locate_saved_file(path);
        }
    }
    close_as_done(state, fx);
}

void pin_selection(OverlayState& state, OverlayEffects& fx) {
    if (state.selection) {
        if (std::optional<StraightRgbaImage> image = bake_output(state)) {
            const IRect sel = *state.selection;
            // The origin turns overlay coordinates into desktop ones: a selection at x 100 with an
            // origin of -1920 is pinned at -1820.
            switch (fx.post_pin_image(PinMessage::NewPin, *image, sel.x + state.origin.x, sel.y + state.origin.y, 0)) {
            case PinPostResult::NoMemory: return fx.show_error(overlay_text(OverlayText::PinOutOfMemory));
            case PinPostResult::LockFailed: return fx.show_error(overlay_text(OverlayText::PinImageLockFailed));
            case PinPostResult::PostFailed:
                return fx.show_error(with_e(OverlayText::PinCreateFailed, kPinNotTaken));
            case PinPostResult::Posted: break;
            }
        }
    }
    close_as_done(state, fx);
}

// Captures nothing itself: it leaves the rectangle, shifted by the origin, in the state and closes
// the overlay.
void request_long_screenshot(OverlayState& state, OverlayEffects& fx) {
    if (!state.selection) return;
    const IRect sel = *state.selection;
    state.long_shot_request = {true, {sel.x + state.origin.x, sel.y + state.origin.y, sel.width, sel.height}};
    close_as_done(state, fx);
}

void copy_color_text(OverlayState& state, OverlayEffects& fx) {
    const std::optional<std::string> text = format_color_text(state.picked_color, state.picker_format);
    if (!text) return;
    // The text is copied in this call, without worker, slot or timer, so a failure can be shown at
    // once and the overlay stays open.
    if (Result<void> r = fx.copy_text(*text); !r) return fx.show_error(with_e(OverlayText::CopyFailed, r.error()));
    close_as_done(state, fx);
}

void drop_pending_results(OverlayState& state, OverlayEffects& fx, bool closing) {
    const auto report = [&](std::string text) {
        if (closing) fx.show_error_after_close(std::move(text));
        else fx.show_error(text);
    };
    if (state.copy_in_flight) {
        state.copy_in_flight = false;
        fx.kill_timer(kTimerCopyTimeout);
        // Only a result that is already in the slot and is a failure gets reported; an empty slot
        // or a success stays silent.
        if (auto r = copy_job_slot().abandon(state.result_generation); r && !*r)
            report(with_e(OverlayText::CopyFailed, r->error()));
    }
    if (state.quick_save_in_flight) {
        state.quick_save_in_flight = false;
        if (auto r = quick_save_job_slot().abandon(state.result_generation); r && !*r)
            report(with_e(OverlayText::QuickSaveFailed, r->error()));
    }
    // Must come last: both abandon calls above still need the old generation to find their
    // entries.
    state.result_generation = new_result_generation();
}

}  // namespace velmora
