// overlay_types.h: the small values shared by the overlay's state, events and effects: integer points,
// modifier state, cursor kinds, timer ids, the session outcome and the output requests a session makes.
// Everything here is portable; the window layer turns these into Win32 calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "render/geometry.h"

namespace velmora {

// A point in overlay pixels (pixels of the captured image, (0, 0) at its top-left) unless said otherwise.
struct IPoint {
    int x = 0;
    int y = 0;
    bool operator==(const IPoint&) const = default;
};

// The keyboard and button state at the moment of an event, as GetKeyState reports it (high bit set =
// held). The window layer fills it for every event so the handlers never ask the system.
struct ModifierState {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool win = false;    // either Windows key
    bool space = false;  // held Space turns a press inside the selection into a move
    bool left_button = false;
    bool operator==(const ModifierState&) const = default;
};

// The overlay's cursors. Codes 1-9 are the cursor codes of the hit test; Arrow is chosen directly.
// Crosshair, Hand, CornerRadius and Rotate are drawn by the program (cursor/drawn_cursors.h); the others
// are the system's (IDC_SIZEALL, IDC_SIZENS, IDC_SIZEWE, IDC_SIZENWSE, IDC_SIZENESW, IDC_ARROW).
enum class CursorKind : std::uint8_t {
    Crosshair = 1,
    Hand = 2,
    SizeAll = 3,
    SizeNS = 4,
    SizeWE = 5,
    SizeNWSE = 6,
    SizeNESW = 7,
    CornerRadius = 8,
    Rotate = 9,
    Arrow = 10,
};

// Timer ids of the overlay window; the numbers are fixed.
inline constexpr std::uint32_t kTimerTooltip = 2;           // 400 ms
inline constexpr std::uint32_t kTimerPressAgain = 3;        // 1500 ms, then 30 ms ticks
inline constexpr std::uint32_t kTimerFadeIn = 4;            // 15 ms, 8 steps
inline constexpr std::uint32_t kTimerSnapAnimation = 5;     // 15 ms, 6 steps
inline constexpr std::uint32_t kTimerToast = 6;             // 2000 ms
inline constexpr std::uint32_t kTimerWatermarkPreview = 7;  // 250 ms
inline constexpr std::uint32_t kTimerCopyTimeout = 8;       // 3000 ms
inline constexpr std::uint32_t kTimerControlSnap = 9;       // 120 ms

inline constexpr std::uint32_t kTooltipDelayMs = 400;
inline constexpr std::uint32_t kPressAgainFirstMs = 1500;
inline constexpr std::uint32_t kPressAgainTickMs = 30;
inline constexpr std::uint32_t kFadeInTickMs = 15;
inline constexpr std::uint32_t kFadeInSteps = 8;

// How a session ended. LongShot carries the region in virtual-screen coordinates.
enum class OutcomeCode : std::uint32_t { Done = 0, Cancelled = 1, LongShot = 2 };
struct OverlayOutcome {
    OutcomeCode code = OutcomeCode::Done;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const OverlayOutcome&) const = default;
};

// The results a session can end in, as keys, clicks and the toolbar ask for them (overlay/results.h).
enum class OutputKind : std::uint8_t {
    Confirm = 0,     // Enter, double-click, Space in pin-edit mode: copy, or hand the edited pin back
    Copy = 1,        // Ctrl+C, toolbar copy
    SaveAs = 2,      // the save-as hotkey, toolbar save as
    QuickSave = 3,   // the quick-save hotkey, toolbar quick save
    Pin = 4,         // pin_key, toolbar pin, double-click when double-click pins
    LongShot = 5,    // longshot_key, toolbar long shot
    ColorText = 6,   // C while the colour picker's box is shown: copy the picked colour as text
};

// What the save-as dialog is opened with.
struct SaveDialogRequest {
    std::optional<std::string> folder;  // given only when it exists
    std::string file_name;              // with its extension
    std::string extension;              // without the dot
    bool operator==(const SaveDialogRequest&) const = default;
};

// The pin messages of the main window: WM_APP+3 (a new pin) and WM_APP+9 (an edited pin handed back).
enum class PinMessage : std::uint8_t { NewPin = 0, PinEdited = 1 };
// PostFailed: the main window did not take the message (its queue is full or it is gone); the image is
// not lost silently: the overlay stays open and says so.
enum class PinPostResult : std::uint8_t { Posted = 0, NoMemory = 1, LockFailed = 2, PostFailed = 3 };

// Messages the overlay posts to its own window.
enum class OverlayPost : std::uint8_t {
    Activate = 1,  // WM_APP+1: SetForegroundWindow and SetFocus, after showing and after the fade-in
};

}  // namespace velmora
