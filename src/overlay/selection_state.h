// selection_state.h: the operations on the session record that keep its decorations consistent: setting
// the selection (toolbar, size label, pop-ups, hint panel follow it), selecting an object, the last-area
// and full-monitor selections, repaint helpers for objects and pop-ups, the hint panel, and the picker
// pieces the keys need. Everything acts through OverlayEffects.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "overlay/overlay_effects.h"
#include "overlay/overlay_state.h"
#include "render/paint.h"

namespace velmora {

// ---- Objects ----------------------------------------------------------------------------------------

// The selected annotation when `selected_object` names one inside the document.
const Annotation* selected_annotation(const OverlayState& state);
Annotation* selected_annotation(OverlayState& state);
std::optional<IRect> drawing_rect(const OverlayState& state);
bool has_glow(const std::vector<Annotation>& objects);
// The selected object's pixel rectangle, with a watermark's rotate-handle bounds.
std::optional<IRect> selected_object_area(const OverlayState& state);
// Everything drawn for the selected object: its pixel rectangle with the outline, handles and discs around
// it (S(12) on every side) and a watermark's rotate handle.
std::optional<IRect> selected_decoration_rect(const OverlayState& state);
// The previous area and the current selected area, grown by 10 px.
void repaint_object_change(OverlayState& state, OverlayEffects& fx, std::optional<IRect> previous);
// Selects (or, with none, deselects) an annotation; a change re-places the toolbar and repaints the
// selection grown by S(60).
void select_object(OverlayState& state, OverlayEffects& fx, std::optional<std::size_t> index);

// Moves every annotation and every undo, redo and pending snapshot by whole pixels, so that the history
// stays where the annotations are: an undo after the selection moved restores annotations inside the
// moved selection, never at the old place. Freehand points shared between snapshots stay shared.
void translate_document_with_history(Document& doc, int dx, int dy);

// ---- Selection --------------------------------------------------------------------------------------

void set_selection(OverlayState& state, OverlayEffects& fx, std::optional<IRect> selection);
// A finished selection from a snap, the last area or a monitor: snap state cleared, object deselected,
// selection_adjusts and press_in_selection set, cursor refreshed.
void apply_selection_rect(OverlayState& state, OverlayEffects& fx, IRect rect);
void select_last_area(OverlayState& state, OverlayEffects& fx);
// The monitor under the last known pointer, whole (taskbar included).
void select_fullscreen(OverlayState& state, OverlayEffects& fx);
void refresh_cursor(OverlayState& state, OverlayEffects& fx);

// ---- Toolbar and pop-ups (the layers that fill them come later) -------------------------------------

std::optional<IRect> popup_rects_union(const OverlayState& state);
// The rectangle of the hovered toolbar button; none when nothing or the corner-radius handle is hovered.
std::optional<IRect> hovered_button_rect(const OverlayState& state);
// Kills timer 2, clears the hover and drops the tooltip; returns the tooltip's rectangle.
std::optional<IRect> take_tooltip(OverlayState& state, OverlayEffects& fx);
// Clears the toolbar hover and the tooltip, repainting what they covered; true when a tooltip went.
bool clear_toolbar_hover(OverlayState& state, OverlayEffects& fx);
void close_popups(OverlayState& state);
// Re-places the toolbar for the current selection and refreshes the hint panel.
void relayout_toolbar(OverlayState& state, OverlayEffects& fx);
// The toolbar bar and the open pop-ups, grown by 2 px.
void repaint_toolbar_and_popups(OverlayState& state, OverlayEffects& fx);
void store_toolbar_layout(OverlayState& state, std::optional<ToolbarLayout> layout);

// ---- Size label and hint panel ----------------------------------------------------------------------

int toolbar_height_for_label(const OverlayState& state);
std::optional<IRect> monitor_rect_of(const OverlayState& state, IRect rect);
IRect size_label_rect(const OverlayState& state, IRect selection);

std::vector<HintRow> shortcut_hint_rows(const OverlayState& state);
bool hint_panel_allowed(const OverlayState& state);
std::optional<IRect> hint_panel_rect(OverlayState& state);
void update_hint_panel(OverlayState& state, OverlayEffects& fx);

// ---- Picker pieces ----------------------------------------------------------------------------------

// The colour picker applies: switched on, no tool, no press or drag, no text editing, not a pin edit.
bool picker_active(const OverlayState& state);
bool picker_info_visible(const OverlayState& state);
// The demultiplied clean pixel; none outside the image or for a malformed premultiplied pixel.
std::optional<Rgba> sample_clean_pixel(const OverlayState& state, int x, int y);

}  // namespace velmora
