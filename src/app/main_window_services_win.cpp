// main_window_services_win.cpp: the pin-window check and the entries of the pins (forwarded to src/pin),
// the updater and the subsystems still to come.
#include "app/main_window_services_win.h"

#include <string_view>
#include <utility>

#include "app/app_win.h"
#include "app/image_blocks.h"
#include "app/shell_dialogs_win.h"
#include "app/tray_win.h"
#include "common/env.h"
#include "common/handles_win.h"
#include "common/shell_win.h"
#include "config/config_save.h"
#include "i18n/texts.h"
#include "output/output_jobs_win.h"
#include "output/save_paths.h"
#include "pin/pin_clipboard_win.h"
#include "pin/pin_edit_win.h"
#include "pin/pin_save.h"
#include "pin/pin_window_win.h"
#include "update/update_state.h"
#include "update/updater_win.h"

namespace velmora {

// Carries out the pin, dialog and update work behind the hidden window's actions, mostly by
// forwarding to the subsystem concerned. Window handles arrive as bare values, so live_pin_window
// and save_pin accept one only if live_pin_state knows it. Image blocks travel as UniqueGlobal,
// which makes the current holder responsible for freeing them. state.config is shared by these
// functions: toggling borders and choosing a save path change it and save it straight away, and
// creating a pin reads it.
std::optional<HWND> live_pin_window(HWND candidate) {
    // Only a window this program listed as a pin, still carrying its state, is taken.
    if (!live_pin_state(candidate)) return std::nullopt;
    return candidate;
}

namespace seam {

// The velmora:: qualifier is needed: an unqualified call would find this function itself and
// recurse without end.
void show_tray_menu(AppState& state) { velmora::show_tray_menu(state); }
void open_settings_window(AppState&) {}
void pin_from_clipboard(HINSTANCE instance, PinPosition position, bool border) {
    velmora::pin_from_clipboard(instance, position == PinPosition::Center, border);
}

void create_pin_from_block(AppState& state, UniqueGlobal block) {
    std::optional<ImageBlockContent> content;
    {
        // The inner scope ends the lock before the block is freed below. The image read from it is
        // a copy, so it outlives the block.
        LockedGlobal locked(block.get());
        if (locked.locked())
            content = read_image_block(locked.bytes(), static_cast<std::uint32_t>(Canvas::kMaxSide));
    }
    block.reset();
    // A block that could not be locked ends here too, with the same message as one whose header or
    // size is refused.
    if (!content) {
        show_message_box(nullptr, overlay_text(OverlayText::PinImageSizeInvalid), MB_ICONERROR);
        return;
    }
    Result<HWND> pin = create_pin(PinArgs{std::move(content->image), state.hinstance,
                                          state.config.pin_position == PinPosition::Center,
                                          PinPoint{content->x, content->y}, state.config.pin_border});
    if (!pin)
        show_message_box(nullptr, overlay_text_with(OverlayText::PinCreateFailed, {"e", pin.error()}),
                         MB_ICONERROR);
}

void toggle_all_pin_borders(AppState& state) {
    const std::optional<bool> border = velmora::toggle_all_pin_borders();
    // Without a value there is no border setting to record, so the configuration is neither
    // changed nor saved.
    if (!border) return;
    // create_pin_from_block reads this field, so pins it creates later follow the last toggle.
    state.config.pin_border = *border;
    (void)save_config(state.config);
}

bool start_pin_edit(AppState& state, HWND pin) { return velmora::start_pin_edit(state, pin); }
void replace_pin_image(AppState&, HWND pin, UniqueGlobal block) {
    take_back_edited_pin(pin, std::move(block));
}
void show_pin_window(HWND pin) { velmora::show_pin_window(pin); }

void save_pin(AppState& state, HWND pin) {
    PinState* pin_state = live_pin_state(pin);
    if (!pin_state) return;
    // The pixels are copied before the dialog opens. The dialog runs its own message loop, during
    // which the pin may change or close, so pin_state must not be used after this line.
    std::optional<StraightRgbaImage> image = copy_pin_content(*pin_state);
    if (!image) return;
    const PinSaveDialog dialog = pin_save_dialog(state.config, process_env, now_for_file_name());
    const std::optional<std::string> chosen =
        save_file_dialog(pin, dialog.folder, dialog.file_name, dialog.extension);
    // Without a chosen path nothing is remembered and no job starts.
    if (!chosen) return;
    // The choice is stored before the job starts, so it is kept even if writing the image fails
    // later.
    remember_pin_save_choice(state.config, *chosen);
    (void)save_config(state.config);
    start_pin_save_job(SaveJob{std::move(*image), save_path_from_text(*chosen)});
}
void update_check_spawn(std::optional<std::string> skipped_version, bool silent) {
    velmora::update_check_spawn(std::move(skipped_version), silent);
}
std::optional<std::string> available_update_version() {
    const UpdateState state = update_get_state();
    // The text is passed on as a version only in this state; in others the caller gets none.
    if (state.kind != UpdateState::Kind::Available) return std::nullopt;
    return state.text;
}

}  // namespace seam
}  // namespace velmora
