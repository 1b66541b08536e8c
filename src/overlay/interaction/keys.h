// keys.h: the overlay's keyboard and non-left-button decisions: the key-down order (save hotkeys, Enter,
// Esc, copy, Space, the output and selection keys, delete, undo and redo, arrows, tool keys), the cancel
// chain with its press-again confirmation, the arrow-key nudge, tool selection and the wheel.
#pragma once

#include <cstdint>

#include "overlay/overlay_effects.h"
#include "overlay/overlay_events.h"
#include "overlay/overlay_state.h"

namespace velmora {

// Virtual-key codes the overlay gives a fixed meaning.
inline constexpr std::uint32_t kVkBack = 0x08;
inline constexpr std::uint32_t kVkReturn = 0x0D;
inline constexpr std::uint32_t kVkShift = 0x10;
inline constexpr std::uint32_t kVkMenu = 0x12;
inline constexpr std::uint32_t kVkEscape = 0x1B;
inline constexpr std::uint32_t kVkSpace = 0x20;
inline constexpr std::uint32_t kVkLeft = 0x25;
inline constexpr std::uint32_t kVkUp = 0x26;
inline constexpr std::uint32_t kVkRight = 0x27;
inline constexpr std::uint32_t kVkDown = 0x28;
inline constexpr std::uint32_t kVkSnapshot = 0x2C;
inline constexpr std::uint32_t kVkDelete = 0x2E;
inline constexpr std::uint32_t kToolNone = 254;  // tool_for_key: no tool key matched

void handle_key_down(OverlayState& state, OverlayEffects& fx, const KeyDownEvent& e);
void handle_key_up(OverlayState& state, OverlayEffects& fx, const KeyUpEvent& e);

// The configured overlay keys: outside pin-edit mode pin, long shot, full monitor, last area; then, in
// every mode, the tool keys.
void dispatch_overlay_key(OverlayState& state, OverlayEffects& fx, std::uint32_t key);
// The first ToolKeys field equal to the key in the order move, rect, arrow, text, blur, highlight,
// glow, number, line, ellipse, freehand, watermark: its tool (kNoTool for move), or kToolNone.
std::uint32_t tool_for_key(const OverlayState& state, std::uint32_t key);
// Arms a tool (kNoTool: the move tool, refused in pin-edit mode).
void select_tool_command(OverlayState& state, OverlayEffects& fx, std::uint8_t tool);

// The cancel chain: Esc (code 27) or right-click (code 2). An auto-repeated Esc never counts as the
// second press of the confirmation.
void handle_cancel_key(OverlayState& state, OverlayEffects& fx, std::uint32_t code, OverlayTime now);
void forget_cancel_press(OverlayState& state, OverlayEffects& fx);

bool hotkey_matches(std::uint32_t key, std::uint32_t modifiers, std::uint32_t pressed, bool ctrl, bool shift, bool alt,
                    bool win);
bool match_save_hotkeys(OverlayState& state, OverlayEffects& fx, std::uint32_t key, const ModifierState& mods,
                        bool alt);

// Arrow keys: the picker sample, else the selected annotation, else the selection. Auto-repeated moves
// of one object (`repeat`) make one undo step, so a held key cannot push the history out.
void nudge(OverlayState& state, OverlayEffects& fx, int dx, int dy, bool repeat = false);

void handle_wheel(OverlayState& state, OverlayEffects& fx, const WheelEvent& e);

}  // namespace velmora
