// hotkeys_win.cpp: RegisterHotKey / RegisterRawInputDevices for the hidden main window.
#include "app/hotkeys_win.h"

#include "app/app_messages.h"
#include "app/app_win.h"
#include "common/debug_log.h"
#include "app/hotkeys.h"
#include "common/shell_win.h"
#include "i18n/texts.h"

namespace velmora {

// Puts the configured shortcuts into effect on the hidden window, as system hotkeys for keyboard
// keys and as raw input for mouse buttons. Both register_global_hotkeys and sync_raw_mouse_input
// read state.config.hotkey, so a changed configuration must be stored there before they are
// called. state.raw_mouse_registered records whether the raw registration is held, which decides
// if there is anything to remove. In the other direction, read_raw_input fetches a record and
// raw_input_mouse_key reduces it to a key number.
static_assert(MOD_NOREPEAT == kModNoRepeat);
static_assert(ERROR_HOTKEY_ALREADY_REGISTERED == kErrorHotkeyAlreadyRegistered);
// The record of a mouse on 64-bit Windows: a 24-byte header and a 24-byte RAWMOUSE.
static_assert(sizeof(RAWINPUTHEADER) == 24 && sizeof(RAWINPUT) == 48);

std::expected<void, DWORD> register_hotkey_raw(HWND window, int id, UINT modifiers, UINT key) {
    if (RegisterHotKey(window, id, modifiers, key)) return {};
    // The error code is read at once, before another API call can overwrite it.
    return std::unexpected(GetLastError());
}

void unregister_hotkey(HWND window, int id) { (void)UnregisterHotKey(window, id); }

std::optional<std::string> try_register_hotkey(HWND window, int id, std::uint32_t key, std::uint32_t mask,
                                               std::string_view display_name) {
    if (!registers_as_hotkey(key)) return std::nullopt;
    auto registered = register_hotkey_raw(window, id, hotkey_modifiers(mask), key);
    if (registered) return std::nullopt;
    return hotkey_failure_text(display_name, registered.error());
}

void register_hotkey_checked(HWND window, int id, std::uint32_t key, std::uint32_t mask,
                             std::string_view display_name) {
    if (auto warning = try_register_hotkey(window, id, key, mask, display_name)) {
        show_message_box(window, *warning, MB_ICONWARNING);
    }
}

void register_global_hotkeys(AppState& state) {
    const HotkeyConfig& h = state.config.hotkey;
    // Both ids are released before either is registered. If the two shortcuts were swapped in the
    // configuration, the first registration would otherwise collide with the combination the
    // second id still holds.
    unregister_hotkey(state.hwnd, HOTKEY_SCREENSHOT);
    unregister_hotkey(state.hwnd, HOTKEY_PIN_CLIPBOARD);
    register_hotkey_checked(state.hwnd, HOTKEY_SCREENSHOT, h.screenshot_key, h.screenshot_modifiers,
                            app_text(AppText::HotkeyScreenshot));
    register_hotkey_checked(state.hwnd, HOTKEY_PIN_CLIPBOARD, h.pin_key, h.pin_modifiers,
                            app_text(AppText::HotkeyPin));
}

namespace {

constexpr USHORT kUsagePageGeneric = 1;
constexpr USHORT kUsageMouse = 2;

bool register_raw_mouse(HWND target) {
    RAWINPUTDEVICE device{};
    device.usUsagePage = kUsagePageGeneric;
    device.usUsage = kUsageMouse;
    // This flag needs a real target window; with a null hwndTarget the registration fails.
    device.dwFlags = RIDEV_INPUTSINK;
    device.hwndTarget = target;
    return RegisterRawInputDevices(&device, 1, sizeof(device));
}

bool remove_raw_mouse() {
    RAWINPUTDEVICE device{};
    device.usUsagePage = kUsagePageGeneric;
    device.usUsage = kUsageMouse;
    device.dwFlags = RIDEV_REMOVE;
    device.hwndTarget = nullptr;  // RIDEV_REMOVE wants no target
    return RegisterRawInputDevices(&device, 1, sizeof(device));
}

}  // namespace

void sync_raw_mouse_input(AppState& state, RawMouseSync reason) {
    // A quiet call drops the warning box and the "not registered" line below, but the outcome of
    // an actual registration or removal is still logged.
    const bool quiet = reason == RawMouseSync::SessionEnded;
    if (wants_raw_mouse_input(state.config.hotkey)) {
        // Registration is repeated even when the flag is already true, since the flag cannot tell
        // that another window has become the target.
        const bool ok = register_raw_mouse(state.hwnd);
        state.raw_mouse_registered = ok;
        debug_line("Raw Input 注册{}（鼠标热键）", ok ? "ok" : "failed");
        if (!ok && !quiet)
            show_message_box(state.hwnd, app_text(AppText::RawMouseInputFailed), MB_ICONWARNING);
        return;
    }
    if (state.raw_mouse_registered) {
        // After a failed removal the flag stays true, so the next call tries again.
        state.raw_mouse_registered = !remove_raw_mouse();
        debug_line("Raw Input 注销{}（未配置鼠标热键）", state.raw_mouse_registered ? "failed" : "ok");
    } else if (!quiet) {
        debug_line("Raw Input 未注册（未配置鼠标热键）");
    }
}

std::uint32_t raw_input_mouse_key(const RAWINPUT& input) {
    if (input.header.dwType != RIM_TYPEMOUSE) return 0;
    // Plain mouse movement arrives here too; it carries no button flags and gives 0.
    return raw_mouse_button_key(input.data.mouse.usButtonFlags);
}

std::optional<RAWINPUT> read_raw_input(HRAWINPUT handle) {
    RAWINPUT input{};
    UINT size = sizeof(input);
    const UINT got = GetRawInputData(handle, RID_INPUT, &input, &size, sizeof(RAWINPUTHEADER));
    // A record larger than the buffer makes the call return -1, so it is dropped and not cut
    // short.
    if (got == 0 || got == static_cast<UINT>(-1)) return std::nullopt;
    return input;
}

}  // namespace velmora
