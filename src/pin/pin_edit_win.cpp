// pin_edit_win.cpp: the pin-edit session's start on the UI thread, its thread, and the hand-back.
#include "pin/pin_edit_win.h"

#include <utility>

#include "app/app_messages.h"
#include "app/app_win.h"
#include "app/hotkeys_win.h"
#include "app/image_blocks.h"
#include "app/session_flags.h"
#include "app/system_probes_win.h"
#include "capture/edit_area_capture_win.h"
#include "common/debug_log.h"
#include "common/handles_win.h"
#include "common/shell_win.h"
#include "i18n/texts.h"
#include "overlay/session_win.h"
#include "pin/pin_edit.h"
#include "pin/pin_window_win.h"

namespace velmora {
namespace {

// What the pin-edit thread owns.
struct PinEditJob {
    CapturedImage area;
    OverlayRequest request;
    HINSTANCE instance = nullptr;
    HWND main_window = nullptr;
};

// Runs on the session thread and owns the job, so the grabbed area and the request live as long as
// the session using them. A std::exception is logged, and control still reaches the flag and the
// message below.
void run_pin_edit_capture(PinEditJob job) {
    debug_line("钉图编辑会话开始");
    try {
        (void)run_overlay_session(job.area, job.request, OverlaySessionArgs{job.instance, job.main_window});
    } catch (const std::exception& e) {
        // The flag must be cleared whatever happens, or no capture or edit would start again.
        debug_line("钉图编辑会话失败：{}", e.what());
    }
    // The flag is cleared before the message is posted, so the handler of WM_APP_CAPTURE_FINISHED
    // does not find this session still marked as busy.
    capture_busy().store(false, std::memory_order_release);
    (void)PostMessageW(job.main_window, WM_APP_CAPTURE_FINISHED, 0, 0);
}

void show_error(std::string_view text) { show_message_box(nullptr, text, MB_ICONERROR); }

}  // namespace

// Does the steps that measure, copy and grab first, then changes the application state, then
// starts the thread. Up to the grab, a return leaves editing_pin, the hotkeys and the pin's
// visibility as they were; after it, a failure has to undo all three.
bool start_pin_edit(AppState& state, HWND pin) {
    PinState* pin_state = live_pin_state(pin);
    if (!pin_state) return false;
    // This comes before the rectangle and the pixels are read, so both describe the pin after the
    // scaling has finished.
    finish_pin_smooth_scale(*pin_state);
    const PinRect content = pin_content_rect(*pin_state);
    std::optional<StraightRgbaImage> image = copy_pin_content(*pin_state);
    if (!image) return false;

    const float scale = ui_scale_factor(state.config.ui_scale);
    const PinSize size{image->width(), image->height()};
    // The origin is negative when a monitor lies to the left of or above the primary one.
    const PinRect vs{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                     GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    // The bar is measured first because pin_edit_area reserves room for it and may refuse the edit
    // on account of its size.
    const PinSize toolbar = pin_edit_toolbar_extent(state.config, size, scale, text_engine());
    const std::optional<PinEditArea> area = pin_edit_area({content.x, content.y}, size, scale, toolbar, vs);
    if (!area) {
        show_error(app_text(AppText::PinTooLargeToEdit));
        return false;
    }
    Result<CapturedImage> grab =
        capture_edit_area(area->area.x, area->area.y, area->area.width, area->area.height);
    if (!grab) {
        show_error(fill_placeholders(app_text(AppText::ScreenCaptureFailed), {{"e", grab.error()}}));
        return false;
    }

    show_window_topmost(pin, false);
    state.editing_pin = pin;
    unregister_hotkey(state.hwnd, HOTKEY_PIN_CLIPBOARD);
    PinEditJob job;
    job.area = std::move(*grab);
    job.request = overlay_request_from_config(
        state.config, theme_is_dark(state.config.theme) ? kDarkPalette : kLightPalette);
    // area->image is relative to the grabbed area, not to the screen.
    job.request.pin_edit =
        make_pin_edit_source(std::move(*image), area->image, reinterpret_cast<WindowHandle>(pin));
    job.instance = state.hinstance;
    job.main_window = state.hwnd;
    // The lambda owns the job and is mutable so that it can move it onward. `job` is moved from
    // here on, so the failure path relies only on `state`, `pin` and `started`.
    Result<void> started = state.session_thread.start(
        [job = std::move(job)]() mutable { run_pin_edit_capture(std::move(job)); });
    if (started) return true;

    // Nothing runs: everything the start changed goes back.
    state.editing_pin.reset();
    show_window_topmost(pin, true);
    register_global_hotkeys(state);
    show_error(fill_placeholders(app_text(AppText::ScreenCaptureFailed), {{"e", started.error()}}));
    return false;
}

// Reads the block into `content`, frees it and only then looks up the pin, so the memory is
// released even if the pin has been closed in the meantime.
void take_back_edited_pin(HWND pin, UniqueGlobal block) {
    std::optional<ImageBlockContent> content;
    {
        // The inner scope ends the lock before block.reset() frees the memory.
        LockedGlobal locked(block.get());
        if (locked.locked())
            content = read_image_block(locked.bytes(), static_cast<std::uint32_t>(Canvas::kMaxSide));
    }
    block.reset();
    PinState* state = live_pin_state(pin);
    if (!state) return;
    if (content) {
        // The block's own x and y are not used: the pin goes back where its image was.
        if (Result<void> replaced = replace_pin_image(*state, content->image); !replaced)
            show_error(replaced.error());
    }
    show_window_topmost(pin, true);
}

}  // namespace velmora
