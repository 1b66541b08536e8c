// text_editor.h: the in-place text editor of the overlay: opening it on a new text, an existing text, a
// numbered badge or a text watermark; its keys, characters and input-method strings; commit and cancel;
// and the geometry the painter, the repaints and the IME windows share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "overlay/overlay_effects.h"
#include "overlay/overlay_events.h"
#include "overlay/overlay_state.h"

namespace velmora {

// Longest paste kept, in code points.
inline constexpr std::size_t kMaxPasteChars = 4096;
// Longest badge text, in code points.
inline constexpr std::size_t kMaxBadgeChars = 4;

// ---- Opening and closing ----------------------------------------------------------------------------

// A new text at `point`: nothing enters the document until it is committed.
void open_text_editor(OverlayState& state, OverlayEffects& fx, PointF point);
// An existing `Text` (selected, the caret at the end).
void open_text_editor_on(OverlayState& state, OverlayEffects& fx, std::size_t index);
// A `Number` badge showing a number: its digits, centred on the badge.
void open_badge_editor(OverlayState& state, OverlayEffects& fx, std::size_t index);
// A text `Watermark`; `just_created` selects all of its (empty) text.
void open_watermark_editor(OverlayState& state, OverlayEffects& fx, std::size_t index, bool just_created);

// Closes the editor and applies its text (one undo step, or none when nothing changed).
void commit_text_edit(OverlayState& state, OverlayEffects& fx);
// Closes the editor without applying its text; a pending document edit is dropped.
void cancel_text_edit(OverlayState& state, OverlayEffects& fx);

// ---- Input ------------------------------------------------------------------------------------------

// Every WM_KEYDOWN while the editor is open.
void editor_key_down(OverlayState& state, OverlayEffects& fx, const KeyDownEvent& e);
// WM_CHAR and the IME messages; with no editor they do nothing.
void editor_text_event(OverlayState& state, OverlayEffects& fx, const ImeTextEvent& e);

// The wheel while the editor is open: the watermark editor's watermark grows or shrinks one step (one undo
// step), any other editor's font size changes by `step` within 10 .. 96, and the default text size with it.
void wheel_in_text_editor(OverlayState& state, OverlayEffects& fx, int step, bool up);

// Drops the notice, lets a watermark editor follow its watermark, and repaints the editor.
void editor_relayout(OverlayState& state, OverlayEffects& fx);
// Places the candidate and composition windows just under the caret line.
void place_ime_windows(OverlayState& state, OverlayEffects& fx);

// ---- Text rules -------------------------------------------------------------------------------------

// What may be inserted from a paste: CR LF and lone CR become LF; control characters (below U+0020 but
// LF, and U+007F to U+009F) are dropped; at most kMaxPasteChars are kept.
struct PastedText {
    std::u32string chars;
    bool truncated = false;
};
PastedText filter_pasted_text(std::u32string_view text);
// A typed character that is a control character (U+007F to U+009F, or below U+0020) is never inserted.
bool is_typed_control(char32_t c);
// The characters the badge editor accepts: digits, v V x X, U+00D7, U+221A, U+2713, U+2715.
bool is_badge_char(char32_t c);

// ---- Geometry ---------------------------------------------------------------------------------------

// The committed text followed by the composition, as UTF-8.
std::string editor_display_text(const TextEditor& editor);
TextStyle editor_text_style(const TextEditor& editor);
// The display text's laid-out size with the editor's wrap.
TextSize editor_text_size(const OverlayState& state, const TextEditor& editor);
// max(height of an empty line, 1.2 x size).
float editor_line_height(const OverlayState& state, const TextEditor& editor);
// The box around the display text, grown by 0.3 x size, with the notice.
IRect editor_box(const OverlayState& state, const TextEditor& editor);
// The caret in text space (offset from the editor's x, y); at the end of `chars` it stands after the
// composition.
CaretPosition editor_caret(const OverlayState& state, const TextEditor& editor);
// The point where the IME windows go: just under the caret line, in overlay pixels.
IPoint ime_anchor(const OverlayState& state, const TextEditor& editor);

// Paints the open editor (text, select-all highlight, composition underline, caret, notice) into the
// frame canvas, clipped to `dirty`.
void paint_text_editor_layer(const OverlayState& state, Canvas& canvas, IRect dirty);

}  // namespace velmora
