// overlay_events.h: the normalised input of the overlay. The window procedure decodes each Win32 message
// into one of these (pointer in overlay pixels, modifier state and time attached) and hands it to
// handle_event (overlay_handlers.h); nothing below depends on how the message arrived.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

#include "overlay/overlay_types.h"

namespace velmora {

using OverlayClock = std::chrono::steady_clock;
using OverlayTime = OverlayClock::time_point;

enum class MouseButton : std::uint8_t { Left = 0, Right = 1, Middle = 2, X1 = 3, X2 = 4 };

// WM_KEYDOWN, or WM_SYSKEYDOWN with `system` set (Alt combinations and F10). `vk` is the virtual-key
// code after VK_PROCESSKEY was resolved (ImmGetVirtualKey); `repeat` is bit 30 of lParam (the key was
// already down: auto-repeat); `alt_bit` is bit 29 (context code) of a system key.
struct KeyDownEvent {
    std::uint32_t vk = 0;
    ModifierState mods;
    bool repeat = false;
    bool system = false;
    bool alt_bit = false;
    OverlayTime time{};
};

// WM_KEYUP (PrintScreen arrives only as a key-up).
struct KeyUpEvent {
    std::uint32_t vk = 0;
    ModifierState mods;
    OverlayTime time{};
};

// Button presses, releases and moves: `point` is the signed low and high words of lParam, which are
// overlay pixels because the window covers the image exactly.
struct MouseDownEvent {
    MouseButton button = MouseButton::Left;
    IPoint point;
    ModifierState mods;
    OverlayTime time{};
};
struct MouseUpEvent {
    MouseButton button = MouseButton::Left;
    IPoint point;
    ModifierState mods;
    OverlayTime time{};
};
struct MouseMoveEvent {
    IPoint point;
    ModifierState mods;
    OverlayTime time{};
};
// WM_LBUTTONDBLCLK (the class has CS_DBLCLKS); only the left button double-clicks.
struct DoubleClickEvent {
    MouseButton button = MouseButton::Left;
    IPoint point;
    ModifierState mods;
    OverlayTime time{};
};

// WM_MOUSEWHEEL: `screen_point` is in virtual-screen coordinates as the message carries it (the handler
// subtracts the image origin); `delta` is the signed high word of wParam.
struct WheelEvent {
    IPoint screen_point;
    int delta = 0;
    ModifierState mods;
    OverlayTime time{};
};

// WM_TIMER with one of the overlay's ids (overlay_types.h).
struct TimerEvent {
    std::uint32_t id = 0;
    OverlayTime time{};
};

// WM_HOTKEY 201: the recapture shortcut was pressed while the overlay is open.
struct RecaptureEvent {
    OverlayTime time{};
};

// WM_CHAR and the IME messages, for the text editor. Until the editor exists they change nothing.
enum class ImeTextKind : std::uint8_t { Char = 0, StartComposition = 1, Composition = 2, Result = 3, EndComposition = 4 };
struct ImeTextEvent {
    ImeTextKind kind = ImeTextKind::Char;
    std::u16string units;  // the UTF-16 units of the character or of the (composition or result) string
    OverlayTime time{};
};

// A worker's reply was posted (WM_APP+4 control snap, WM_APP+0x30 quick save, WM_APP+0x31 copy); the
// result itself waits in the worker's slot. Until those layers exist they change nothing.
enum class WorkerResultKind : std::uint8_t { ControlSnapReply = 0, QuickSaveDone = 1, CopyDone = 2 };
struct WorkerResultEvent {
    WorkerResultKind kind = WorkerResultKind::ControlSnapReply;
    OverlayTime time{};
};

using OverlayEvent = std::variant<KeyDownEvent, KeyUpEvent, MouseDownEvent, MouseUpEvent, MouseMoveEvent,
                                  DoubleClickEvent, WheelEvent, TimerEvent, RecaptureEvent, ImeTextEvent,
                                  WorkerResultEvent>;

}  // namespace velmora
