// text_editor.cpp: the text editor's openings, keys, characters, input-method strings, notices, commit
// and cancel. Painting is in text_editor_paint.cpp.
#include "overlay/textinput/text_editor.h"

#include <algorithm>
#include <cmath>

#include "common/num.h"
#include "common/utf.h"
#include "editor/document.h"
#include "i18n/texts.h"
#include "overlay/interaction/keys.h"
#include "overlay/objedit/object_edit.h"
#include "overlay/overlay_geometry.h"
#include "overlay/selection_state.h"
#include "overlay/text_caches.h"
#include "overlay/toolbar/colorpanel/color_panel.h"
#include "overlay/toolbar/dropdown_menu.h"
#include "overlay/toolbar/fontlist/font_list.h"
#include "render/watermark/watermark.h"

namespace velmora {

namespace {

// Runs one in-place editing session, held in state.text_editor. An opening function fills a
// TextEditor and start_editor stores it; keys, characters and input-method strings then change its
// chars, caret and composition, and the text reaches the document when the editor is committed.
// Committing and cancelling both move the editor out of the state first and work on that copy. The
// geometry functions in the middle derive sizes and caret positions from the same TextEditor
// through a one-entry memo in state.text_caches, so repaint, painter and input method agree.
// References to the open editor end with commit or cancel, and a notice has to be set after a
// relayout, which drops it.
constexpr std::uint32_t kVkEnd = 0x23;
constexpr std::uint32_t kVkHome = 0x24;

int floor_px(float v) { return sat_cast<int>(std::floor(v)); }
int ceil_px(float v) { return sat_cast<int>(std::ceil(v)); }

// Repaints the editor where it is now and where it was last painted.
void repaint_editor(OverlayState& state, OverlayEffects& fx) {
    if (!state.text_editor) return;
    TextEditor& e = *state.text_editor;
    const IRect now = editor_box(state, e);
    // The old box has to be read before shown_box is overwritten; without it, text that shrank or
    // moved would leave its former pixels on screen.
    const std::optional<IRect> r = union_rect(e.shown_box, now);
    e.shown_box = now;
    fx.repaint(grow_rect(*r, 2));
}

// Last step of each opening. The editor has to be in the state first, since place_ime_windows and
// editor_relayout both read it there and do nothing without it.
void start_editor(OverlayState& state, OverlayEffects& fx, TextEditor editor) {
    state.text_editor = std::move(editor);
    fx.set_ime_enabled(true);
    place_ime_windows(state, fx);
    editor_relayout(state, fx);
    // The property row shows the editor's font.
    relayout_toolbar(state, fx);
}

// Takes the editor out of the record, detaches the input method and repaints where it was.
TextEditor close_editor(OverlayState& state, OverlayEffects& fx) {
    // The caller has checked that an editor is open. Moving out of the optional leaves it engaged,
    // so the reset below is what marks the editor as closed.
    TextEditor e = std::move(*state.text_editor);
    const IRect box = editor_box(state, e);
    state.text_editor.reset();
    fx.set_ime_enabled(false);
    fx.repaint(grow_rect(e.shown_box ? *union_rect(*e.shown_box, box) : box, 2));
    return e;
}

// Leaves the composition alone: a string still being composed is not part of chars.
void clear_all(TextEditor& e) {
    e.chars.clear();
    e.caret = 0;
    e.select_all = false;
}

// Replaces everything under select-all, otherwise inserts and moves the caret past the new text:
// "abc" with the caret at 2 and "xy" inserted gives "abxyc" with the caret at 4.
void insert_at_caret(TextEditor& e, std::u32string_view s) {
    if (e.select_all) clear_all(e);
    // A caret beyond the end would make the string's insert throw.
    e.caret = std::min(e.caret, e.chars.size());
    e.chars.insert(e.caret, s);
    e.caret += s.size();
}

// Needs an open editor. It measures the message, finds a place for it near the text and stores
// both, so the painter only has to draw.
void set_notice(OverlayState& state, OverlayEffects& fx, std::string text) {
    TextEditor& e = *state.text_editor;
    // editor_box includes the notice, so the old one goes first; otherwise the new message would
    // be placed relative to the old message instead of the text.
    e.notice.reset();
    const IRect box = editor_box(state, e);
    const float s = state.ui_scale;
    const TextSize size = state.text->measure(text, state.text->ui_font(14 * s));
    const int w = ceil_px(size.width + 16 * s), h = ceil_px(size.height + 8 * s);
    const int m = scaled(state, 4);
    const int W = static_cast<int>(state.image_width), H = static_cast<int>(state.image_height);
    int y = box.y + box.height + m;
    // Below the text is preferred, then above. With H 600, a box at y 560 of height 20, h 25 and m
    // 4, y would be 584 and end at 613 with the margin, so the notice moves up to 531.
    if (y + h + m > H) {
        y = box.y - h - m;
        // Neither side has room, so the notice overlaps the text: a box from 10 to 595 with the
        // same H, h and m puts it at 571.
        if (y < m) y = std::max(m, std::min(box.y + box.height, H - h - m));
    }
    // The inner max keeps the upper bound from falling below m when the notice is wider than the
    // image; std::clamp needs ordered bounds.
    const int x = std::clamp(box.x, m, std::max(m, W - m - w));
    y = std::clamp(y, m, std::max(m, H - h - m));
    e.notice = std::pair{std::move(text), IRect{x, y, w, h}};
    repaint_editor(state, fx);
}

void drop_notice(OverlayState& state) {
    if (state.text_editor) state.text_editor->notice.reset();
}

// Has to name the same pop-ups as close_open_popups. One listed only here would hold Esc back from
// cancelling for as long as it stayed open; one listed only there would let Esc cancel the text
// under it.
bool any_popup_open(const OverlayState& state) {
    return state.font_list.open || state.color_panel.open || state.line_style_menu.open ||
           state.badge_mark_menu.open;
}

// Esc inside the editor closes the pop-ups first, so a colour or font choice never costs the text.
void close_open_popups(OverlayState& state, OverlayEffects& fx) {
    close_color_panel(state, fx);
    close_menu(state, fx, state.line_style_menu);
    close_menu(state, fx, state.badge_mark_menu);
    close_font_list(state, fx);
}

// Copies the whole committed text whether or not it is selected, without the composition. The
// count shown is in code points, so a character that takes two UTF-16 units counts once.
void copy_all(OverlayState& state, OverlayEffects& fx) {
    TextEditor& e = *state.text_editor;
    if (e.chars.empty()) return;
    if (fx.copy_text(utf32_to_utf8(e.chars))) {
        set_notice(state, fx,
                   fill_placeholders(overlay_text(OverlayText::CopiedCharacters),
                                     {{"n", std::to_string(e.chars.size())}}));
    } else {
        set_notice(state, fx, std::string(overlay_text(OverlayText::TextCopyFailed)));
    }
}

void paste(OverlayState& state, OverlayEffects& fx) {
    const std::optional<std::string> clip = fx.clipboard_text();
    // An unreadable clipboard and a text that loses every character in the filter both end as an
    // empty paste, with the same notice and the selection left intact.
    const PastedText pasted = clip ? filter_pasted_text(decode_code_points(*clip)) : PastedText{};
    if (pasted.chars.empty())
        return set_notice(state, fx, std::string(overlay_text(OverlayText::ClipboardHasNoText)));
    insert_at_caret(*state.text_editor, pasted.chars);
    editor_relayout(state, fx);
    // Set after editor_relayout, which would otherwise drop this notice at once.
    if (pasted.truncated)
        set_notice(state, fx,
                   fill_placeholders(overlay_text(OverlayText::PastedTruncated),
                                     {{"n", std::to_string(kMaxPasteChars)}}));
}

// Null for a new text or for an index past the end. The kind of object is not checked here, so
// callers test it with as. The pointer goes into the objects container, and callers look it up
// again after starting an edit.
Annotation* edited_annotation(OverlayState& state, const TextEditor& e) {
    if (!e.target.existing || e.target.index >= state.document.objects.size()) return nullptr;
    return &state.document.objects[e.target.index];
}

// The text layout of the edited watermark, or none when the target is no longer a text watermark.
std::optional<WatermarkTextLayout> watermark_layout_for(OverlayState& state, const TextEditor& e) {
    const Annotation* a = edited_annotation(state, e);
    const WatermarkData* w = a ? a->as<WatermarkData>() : nullptr;
    if (!w) return std::nullopt;
    // The stored corners may be in either order: x0 300 and x1 100 give a box from 100 to 300.
    const RectF box{std::min(w->box.x0, w->box.x1), std::min(w->box.y0, w->box.y1),
                    std::max(w->box.x0, w->box.x1), std::max(w->box.y0, w->box.y1)};
    // Only committed characters count, so a running composition does not resize the watermark
    // text.
    return watermark_text_layout(box, w->scale, w->tiled, utf32_to_utf8(e.chars), text_of(e.font_family),
                                 e.bold, e.italic, *state.text);
}

void commit_badge(OverlayState& state, const TextEditor& e) {
    Annotation* a = edited_annotation(state, e);
    if (!a || !a->as<NumberData>()) return;
    // Text that yields no badge content, or the content the badge already has, leaves the document
    // untouched and adds no undo step.
    const std::optional<BadgeContent> c = badge_content_from_text(utf32_to_utf8(e.chars));
    const NumberData& d = *a->as<NumberData>();
    if (!c || (c->mark == d.mark && c->number == d.number)) return;
    document_begin_edit(state.document);
    // Taken again by index after document_begin_edit, so that the write does not rely on the
    // earlier pointer.
    a = &state.document.objects[e.target.index];
    a->as<NumberData>()->mark = c->mark;
    a->as<NumberData>()->number = c->number;
    measure_annotation(*a, *state.text);
    document_commit(state.document, true);
}

// Removes the object as an undo step of its own. Callers read the object's rectangle beforehand,
// because it can't be asked for afterwards.
void remove_target(OverlayState& state, OverlayEffects& fx, std::size_t index) {
    document_begin_edit(state.document);
    document_remove(state.document, index);
    document_commit(state.document, true);
    // Cleared first, so select_object does not start from an index that the removal has made
    // stale.
    state.selected_object.reset();
    select_object(state, fx, std::nullopt);
}

// Two situations meet here. With created set, the edit begun by drawing the watermark is still
// open, so drawing and text become one undo step; otherwise this function opens its own edit.
void commit_watermark(OverlayState& state, OverlayEffects& fx, const TextEditor& e) {
    Annotation* a = edited_annotation(state, e);
    if (!a || !a->as<WatermarkData>()) {
        // The watermark is gone or has become something else, but the edit opened by the drawing
        // still has to be closed.
        if (e.created) document_commit(state.document, false);
        return;
    }
    const IRect area = object_pixel_rect(*a);
    if (e.chars.empty()) {
        if (e.created) {
            // Never given a text: as if it had not been drawn, and no undo step.
            document_remove(state.document, e.target.index);
            document_commit(state.document, false);
            state.selected_object.reset();
            select_object(state, fx, std::nullopt);
        } else {
            remove_target(state, fx, e.target.index);
        }
        fx.repaint(grow_rect(area, 8));
        return;
    }
    // Not for a created watermark, whose edit is already open.
    if (!e.created) document_begin_edit(state.document);
    a = &state.document.objects[e.target.index];
    WatermarkData& w = *a->as<WatermarkData>();
    const SharedText text = shared_text(utf32_to_utf8(e.chars));
    const auto* old = w.content ? std::get_if<WatermarkText>(w.content.get()) : nullptr;
    // Missing content leaves old null, which counts as different, so a first text is stored even
    // when its style matches the defaults.
    const bool same = old && old->bold == e.bold && old->italic == e.italic && same_text(old->text, text) &&
                      same_text(old->font_family, e.font_family);
    if (!same) w.content = new_watermark_content(WatermarkText{e.bold, e.italic, text, e.font_family});
    // True keeps the step for a new watermark or a changed text; an existing one left unchanged
    // passes false, which closes the edit without an undo step.
    document_commit(state.document, e.created || !same);
    fx.repaint(grow_rect(area, 8));
}

void commit_text(OverlayState& state, OverlayEffects& fx, const TextEditor& e) {
    Annotation* existing = edited_annotation(state, e);
    // The edited object vanished or changed its kind, so the text is dropped rather than added as
    // a new object.
    if (e.target.existing && (!existing || !existing->as<TextData>())) return;
    // Emptying an existing text deletes it; a new text left empty never touches the document.
    if (e.chars.empty()) {
        if (existing) {
            const IRect area = object_pixel_rect(*existing);
            remove_target(state, fx, e.target.index);
            fx.repaint(grow_rect(area, 2));
        }
        return;
    }
    TextData t;
    t.wrap_width = e.wrap;
    t.text = shared_text(utf32_to_utf8(e.chars));
    t.font_family = e.font_family;
    t.x = e.x;
    t.y = e.y;
    t.font_size = e.font_size;
    t.bold = e.bold;
    t.italic = e.italic;
    document_begin_edit(state.document);
    std::optional<IRect> before;
    if (existing) {
        Annotation& a = state.document.objects[e.target.index];
        before = object_pixel_rect(a);
        // Only the data is replaced. The annotation keeps its style, and with it its colour.
        a.data = std::move(t);
        measure_annotation(a, *state.text);
        document_commit(state.document, true);
        // The text may have shrunk or grown, so both the old and the new rectangle are repainted.
        fx.repaint(grow_rect(*union_rect(*before, object_pixel_rect(a)), 2));
        return;
    }
    Annotation a{std::move(t), text_commit_style(current_style(state))};
    measure_annotation(a, *state.text);
    // Read before the annotation is moved into the document.
    const IRect area = object_pixel_rect(a);
    document_push(state.document, std::move(a));
    document_commit(state.document, true);
    select_object(state, fx, state.document.objects.size() - 1);
    fx.repaint(grow_rect(area, 2));
}

}  // namespace

// ---- Text rules -------------------------------------------------------------------------------------

bool is_typed_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool is_badge_char(char32_t c) {
    return (c >= U'0' && c <= U'9') || c == U'v' || c == U'V' || c == U'x' || c == U'X' || c == U'\u00D7' ||
           c == U'\u221A' || c == U'\u2713' || c == U'\u2715';
}

// Single pass that normalises line ends and drops controls: "a", CR, LF, "b", CR, "c" becomes five
// characters with two LFs. A tab is a control character here and is dropped too.
PastedText filter_pasted_text(std::u32string_view text) {
    PastedText out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c == U'\r') {
            if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
            c = U'\n';
        }
        if (c != U'\n' && is_typed_control(c)) continue;
        // Tested after the controls are skipped and before the character is stored, so a text of
        // exactly kMaxPasteChars is not truncated, even with dropped controls behind it.
        if (out.chars.size() == kMaxPasteChars) {
            out.truncated = true;
            break;
        }
        out.chars.push_back(c);
    }
    return out;
}

// ---- Geometry ---------------------------------------------------------------------------------------

namespace {

// One key asks for the same layout several times (the repaint, the frame's dirty rectangle, the painter,
// the IME windows); a layout of a long text costs milliseconds, so the last answers are kept.
using LayoutMemo = OverlayTextCaches::Layout;

// Returns the single memo entry, emptied first if engine, text, style or wrap differ from the last
// request. The caller fills whichever answer is missing. The reference is good until a request
// with other inputs reuses the entry.
LayoutMemo& memo_for(const OverlayState& state, const std::string& text, const TextStyle& style,
                     std::optional<float> wrap) {
    if (!state.text_caches) state.text_caches = std::make_shared<OverlayTextCaches>();
    LayoutMemo& memo = state.text_caches->editor;
    TextEngine& engine = *state.text;
    // The height of an empty line depends on engine and style alone, so it survives a change of
    // text or wrap and is not laid out again for each typed character.
    if (memo.engine != &engine || memo.style != style) memo.empty_line.reset();
    if (memo.engine != &engine || memo.text != text || memo.style != style || memo.wrap != wrap) {
        const std::optional<float> empty_line = memo.empty_line;
        memo = LayoutMemo{&engine, text, style, wrap, std::nullopt, std::nullopt, empty_line};
    }
    return memo;
}

}  // namespace

TextSize editor_text_size(const OverlayState& state, const TextEditor& e) {
    const TextStyle style = editor_text_style(e);
    const std::string shown = editor_display_text(e);
    LayoutMemo& m = memo_for(state, shown, style, e.wrap);
    if (!m.size) m.size = state.text->measure_wrapped(shown, style, e.wrap);
    return *m.size;
}

std::string editor_display_text(const TextEditor& e) {
    std::u32string all = e.chars;
    all += e.composition;
    return utf32_to_utf8(all);
}

TextStyle editor_text_style(const TextEditor& e) {
    return TextStyle{std::string(text_of(e.font_family)), e.font_size, e.bold, e.italic};
}

float editor_line_height(const OverlayState& state, const TextEditor& e) {
    const TextStyle style = editor_text_style(e);
    LayoutMemo& m = memo_for(state, editor_display_text(e), style, e.wrap);
    if (!m.empty_line) {
        // Laid out without a wrap, since an empty text has nothing to break.
        const TextBlock empty = state.text->layout_block("", style, std::nullopt);
        m.empty_line = empty.lines.empty() ? 0 : empty.lines.front().height;
    }
    // The second term is a floor for fonts that report little or no height: at size 20 a line is
    // at least 24 high.
    return std::max(*m.empty_line, 1.2f * e.font_size);
}

IRect editor_box(const OverlayState& state, const TextEditor& e) {
    const TextSize size = editor_text_size(state, e);
    // Margin on each side. At size 20 it is 6, so a text 50 wide at x 100 spans 94 to 156.
    const float f = 0.3f * e.font_size;
    const int left = floor_px(e.x - f), top = floor_px(e.y - f);
    const int right = ceil_px(e.x + size.width + f);
    // An empty text still gets the height of one line, which leaves room for the caret.
    const int bottom = ceil_px(e.y + std::max(size.height, editor_line_height(state, e)) + f);
    IRect box{left, top, std::max(right - left, 1), std::max(bottom - top, 1)};
    // With the notice inside the box, repainting or closing the editor also covers the notice's
    // pixels.
    if (e.notice) box = *union_rect(box, e.notice->second);
    return box;
}

CaretPosition editor_caret(const OverlayState& state, const TextEditor& e) {
    const std::size_t caret = std::min(e.caret, e.chars.size());
    // Indexes count code points of the displayed text. With three characters and a composition of
    // two, a caret at 3 becomes 5, while a caret at 1 stays 1.
    const std::size_t index = caret == e.chars.size() ? caret + e.composition.size() : caret;
    const TextStyle style = editor_text_style(e);
    const std::string shown = editor_display_text(e);
    LayoutMemo& m = memo_for(state, shown, style, e.wrap);
    // The caret can move while the text stays the same, so the stored answer is also checked
    // against its index.
    if (!m.caret || m.caret->first != index)
        m.caret = std::pair{index, state.text->caret_position(shown, style, e.wrap, index)};
    return m.caret->second;
}

IPoint ime_anchor(const OverlayState& state, const TextEditor& e) {
    const CaretPosition c = editor_caret(state, e);
    // This is the bottom of the caret bar that paint_text_editor_layer draws: 0.12 is 0.4 of its
    // 0.3 margin, and 1.1 is the bar's height. At size 20 it lies 24.4 below the line's top.
    // Change both places together.
    return {round_to<int>(e.x + c.x), round_to<int>(e.y + c.top + 0.12f * e.font_size + 1.1f * e.font_size)};
}

// ---- Opening ----------------------------------------------------------------------------------------

void open_text_editor(OverlayState& state, OverlayEffects& fx, PointF point) {
    // start_editor overwrites state.text_editor, so a text still open has to be committed before
    // that or it would be lost.
    if (state.text_editor) commit_text_edit(state, fx);
    TextEditor e;
    e.font_family = state.default_font;
    e.font_size = state.text_size;
    e.bold = state.bold;
    e.italic = state.italic;
    e.x = point.x;
    e.y = point.y;
    if (state.selection) {
        const float right = static_cast<float>(state.selection->x + state.selection->width);
        // Wraps at the selection's right edge, but never narrower than one font size: with the
        // edge at 800, a click at 790 and size 20, the wrap is 20 rather than 10.
        e.wrap = std::max(right - point.x, state.text_size);
    }
    start_editor(state, fx, std::move(e));
}

void open_text_editor_on(OverlayState& state, OverlayEffects& fx, std::size_t index) {
    if (state.text_editor) commit_text_edit(state, fx);
    // Checked after the commit above, because committing an emptied text removes an object and can
    // shift or invalidate the index.
    if (index >= state.document.objects.size()) return;
    const TextData* t = state.document.objects[index].as<TextData>();
    if (!t) return;
    select_object(state, fx, index);
    TextEditor e;
    e.target = {true, index};
    e.chars = decode_code_points(text_of(t->text));
    e.font_family = t->font_family;
    e.font_size = t->font_size;
    e.bold = t->bold;
    e.italic = t->italic;
    e.x = t->x;
    e.y = t->y;
    e.caret = e.chars.size();
    e.wrap = t->wrap_width;
    if (state.selection) {
        const float room = static_cast<float>(state.selection->x + state.selection->width) - t->x;
        // The text's own wrap stays unless at least two font sizes fit before the selection's
        // edge. At size 20 and an edge of 800, a text at x 700 wraps at 100, while one at 780
        // keeps its stored wrap.
        if (room >= 2 * t->font_size) e.wrap = room;
    }
    start_editor(state, fx, std::move(e));
}

void open_badge_editor(OverlayState& state, OverlayEffects& fx, std::size_t index) {
    if (state.text_editor) commit_text_edit(state, fx);
    if (index >= state.document.objects.size()) return;
    const NumberData* d = state.document.objects[index].as<NumberData>();
    if (!d || d->mark != BadgeMark::Num) return;
    select_object(state, fx, index);
    TextEditor e;
    e.target = {true, index};
    const std::string digits = std::to_string(d->number);
    e.chars = decode_code_points(digits);
    e.font_family = shared_text(kBadgeFontFamily);
    e.font_size = d->font_size;
    const TextSize size = state.text->measure(digits, editor_text_style(e));
    // Half the measured size is taken off the centre: a centre x of 50 and digits 20 wide start at
    // 40. Vertically the digits sit 0.08 of the font size lower than exact centring.
    e.x = d->center.x - size.width / 2;
    e.y = d->center.y - size.height / 2 + 0.08f * d->font_size;
    // Selects the badge rules: filtered characters, Enter with or without modifiers commits, and
    // commit_badge applies the text.
    e.single_line = true;
    e.caret = e.chars.size();
    start_editor(state, fx, std::move(e));
}

void open_watermark_editor(OverlayState& state, OverlayEffects& fx, std::size_t index, bool just_created) {
    if (state.text_editor) commit_text_edit(state, fx);
    if (index >= state.document.objects.size()) return;
    const WatermarkData* w = state.document.objects[index].as<WatermarkData>();
    if (!w) return;
    const auto* content = w->content ? std::get_if<WatermarkText>(w->content.get()) : nullptr;
    // No content yet is accepted and starts empty; content that is not text can't be edited here.
    if (w->content && !content) return;
    select_object(state, fx, index);
    TextEditor e;
    e.target = {true, index};
    if (content) {
        e.chars = decode_code_points(text_of(content->text));
        e.font_family = content->font_family;
        e.bold = content->bold;
        e.italic = content->italic;
    } else {
        e.font_family = state.default_font;
    }
    if (!e.font_family) e.font_family = state.default_font;
    e.caret = e.chars.size();
    e.watermark = true;
    e.select_all = just_created;
    // Set only if a document edit is really open, because commit_watermark then skips
    // document_begin_edit and closes that edit instead.
    e.created = just_created && state.document.pending.has_value();
    // Done before start_editor, which places the input-method windows from x, y and font size
    // before its own relayout.
    if (const auto layout = watermark_layout_for(state, e)) {
        e.font_size = layout->font_size;
        e.x = layout->position.x;
        e.y = layout->position.y;
    }
    start_editor(state, fx, std::move(e));
}

// ---- Closing ----------------------------------------------------------------------------------------

void commit_text_edit(OverlayState& state, OverlayEffects& fx) {
    if (!state.text_editor) return;
    // From here the state has no editor, so the commit helpers and the toolbar layout below see it
    // as closed.
    const TextEditor e = close_editor(state, fx);
    if (e.single_line)
        commit_badge(state, e);
    else if (e.watermark)
        commit_watermark(state, fx, e);
    else
        commit_text(state, fx, e);
    relayout_toolbar(state, fx);
}

void cancel_text_edit(OverlayState& state, OverlayEffects& fx) {
    if (!state.text_editor) return;
    TextEditor e = close_editor(state, fx);
    if (e.created) {
        // The watermark drawn for this editor goes with it.
        e.chars.clear();
        // With created set and no characters, this takes the branch that removes the watermark
        // without an undo step.
        commit_watermark(state, fx, e);
    } else {
        document_commit(state.document, false);
    }
    relayout_toolbar(state, fx);
}

// ---- Relayout and IME -------------------------------------------------------------------------------

void editor_relayout(OverlayState& state, OverlayEffects& fx) {
    if (!state.text_editor) return;
    TextEditor& e = *state.text_editor;
    e.notice.reset();
    if (e.watermark) {
        // The watermark's font size and position depend on its text, so they are worked out again
        // after each change. Without a layout the last values stay.
        if (const auto layout = watermark_layout_for(state, e)) {
            e.font_size = layout->font_size;
            e.x = layout->position.x;
            e.y = layout->position.y;
        }
    }
    repaint_editor(state, fx);
}

void place_ime_windows(OverlayState& state, OverlayEffects& fx) {
    if (!state.text_editor) return;
    fx.place_ime_windows(ime_anchor(state, *state.text_editor));
}

void wheel_in_text_editor(OverlayState& state, OverlayEffects& fx, int step, bool up) {
    if (!state.text_editor) return;
    TextEditor& e = *state.text_editor;
    if (e.watermark) {
        const Annotation* a = edited_annotation(state, e);
        if (!a || !a->as<WatermarkData>()) return;
        if (e.created) {
            // The drawing's own step ends here, so the size step cannot swallow it.
            document_commit(state.document, true);
            // From now on this is an ordinary existing watermark: cancelling no longer removes it,
            // and emptying it becomes an undo step.
            e.created = false;
        }
        wheel_on_object(state, fx, e.target.index, up ? 1 : -1);
        if (const Annotation* w = edited_annotation(state, e); w && w->as<WatermarkData>())
            state.watermark_scale = w->as<WatermarkData>()->scale;
        return editor_relayout(state, fx);
    }
    const float size =
        std::clamp(e.font_size + static_cast<float>(up ? std::abs(step) : -std::abs(step)), 10.0f, 96.0f);
    if (std::fabs(size - e.font_size) < 0.01f) return;
    e.font_size = size;
    state.text_size = size;
    editor_relayout(state, fx);
    place_ime_windows(state, fx);
}

// ---- Keys -------------------------------------------------------------------------------------------

void editor_key_down(OverlayState& state, OverlayEffects& fx, const KeyDownEvent& ev) {
    // Cases that commit or cancel return at once, because e refers to the editor that those calls
    // destroy.
    if (!state.text_editor) return;
    TextEditor& e = *state.text_editor;
    const std::uint32_t vk = ev.vk;
    const bool ctrl = ev.mods.ctrl;
    switch (vk) {
        case kVkBack:
            if (e.select_all)
                clear_all(e);
            else if (e.caret > 0 && e.caret <= e.chars.size())
                e.chars.erase(--e.caret, 1);
            return editor_relayout(state, fx);
        case kVkDelete:
            if (e.select_all)
                clear_all(e);
            else if (e.caret < e.chars.size())
                e.chars.erase(e.caret, 1);
            return editor_relayout(state, fx);
        case kVkReturn:
            // Plain Enter commits; Shift or Ctrl makes it a line break, except in a badge.
            if (e.single_line || (!ev.mods.shift && !ctrl)) return commit_text_edit(state, fx);
            insert_at_caret(e, U"\n");
            return editor_relayout(state, fx);
        case kVkEscape:
            if (any_popup_open(state)) return close_open_popups(state, fx);
            return cancel_text_edit(state, fx);
        case kVkEnd:
        case kVkHome:
        case kVkLeft:
        case kVkRight:
            if (vk == kVkEnd)
                e.caret = e.chars.size();
            else if (vk == kVkHome)
                e.caret = 0;
            else if (vk == kVkLeft)
                e.caret = e.caret > 0 ? std::min(e.caret, e.chars.size()) - 1 : 0;
            else
                e.caret = std::min(e.caret + 1, e.chars.size());
            // Moving the caret ends select-all, so the next character is inserted instead of
            // replacing the text.
            e.select_all = false;
            editor_relayout(state, fx);
            return place_ime_windows(state, fx);
        default:
            break;
    }
    if (!ctrl) return;
    if (vk == 'A' || vk == 'C' || vk == 'V') {
        if (e.notice) {
            drop_notice(state);
            repaint_editor(state, fx);
        }
        // A badge takes no select-all, copy or paste, but the shortcut has already dismissed its
        // notice.
        if (e.single_line) return;
        if (vk == 'A') {
            e.select_all = true;
            return repaint_editor(state, fx);
        }
        if (vk == 'C') return copy_all(state, fx);
        return paste(state, fx);
    }
    // Abandons the whole edit, not just the last keystroke.
    if (vk == 'Z') return cancel_text_edit(state, fx);
}

// ---- Characters and input method ------------------------------------------------------------------

void editor_text_event(OverlayState& state, OverlayEffects& fx, const ImeTextEvent& ev) {
    if (!state.text_editor) return;
    TextEditor& e = *state.text_editor;
    switch (ev.kind) {
        case ImeTextKind::Char: {
            for (const char16_t unit : ev.units) {
                // Backspace, Enter, Tab, Esc and Ctrl with a letter also arrive as characters
                // below 0x20; those that do something here were handled in editor_key_down.
                if (unit < 0x20) {
                    e.pending_high_surrogate.reset();
                    continue;
                }
                const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
                if (e.single_line) {
                    e.pending_high_surrogate.reset();
                    // Each accepted badge character fits in one UTF-16 unit, so both halves of a
                    // surrogate pair can be refused outright.
                    if (high || low || !is_badge_char(unit) || e.chars.size() >= kMaxBadgeChars) continue;
                    insert_at_caret(e, std::u32string(1, unit));
                    continue;
                }
                if (high) {
                    // Kept in the editor rather than in a local, because the two halves of a pair
                    // may arrive in separate events.
                    e.pending_high_surrogate = unit;
                    continue;
                }
                char32_t c = unit;
                const std::optional<std::uint16_t> pending = e.pending_high_surrogate;
                e.pending_high_surrogate.reset();
                if (low) {
                    // A low half without a high one before it is dropped. A high half followed by
                    // an ordinary character is dropped as well, and that character is inserted.
                    if (!pending) continue;
                    // D83D and DE00 give 0xF400 + 0x200 + 0x10000, which is U+1F600.
                    c = (char32_t(*pending) - 0xD800) * 0x400 + (char32_t(unit) - 0xDC00) + 0x10000;
                }
                // Catches U+007F, which Ctrl with Backspace sends, and the controls up to U+009F
                // that passed the first test.
                if (is_typed_control(c)) continue;
                insert_at_caret(e, std::u32string(1, c));
            }
            return editor_relayout(state, fx);
        }
        case ImeTextKind::StartComposition:
            return place_ime_windows(state, fx);
        case ImeTextKind::Result:
            insert_at_caret(e, decode_code_points(utf16_to_utf8(ev.units)));
            // Cleared before the relayout, otherwise the finished string would show twice, once in
            // chars and once as composition.
            e.composition.clear();
            editor_relayout(state, fx);
            return place_ime_windows(state, fx);
        case ImeTextKind::Composition:
            // Each message brings the whole current string, so it replaces the old one instead of
            // being appended.
            e.composition = decode_code_points(utf16_to_utf8(ev.units));
            editor_relayout(state, fx);
            return place_ime_windows(state, fx);
        case ImeTextKind::EndComposition:
            // After a result the composition is already empty and nothing is left to do; an
            // abandoned one is cleared here and never reaches chars.
            if (e.composition.empty()) return;
            e.composition.clear();
            return repaint_editor(state, fx);
    }
}

}  // namespace velmora
