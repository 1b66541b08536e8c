// frame_golden_test.cpp: composed overlay frames driven by event scripts, as the window shows them:
// every rectangle a handler asks for is composed at once (with a four-thread pool, as a session does),
// and the result must equal a full redraw of the final state and the golden PNGs under
// tests/data/golden/overlay (VELMORA_UPDATE_GOLDEN=1 rewrites them). Also: the first spotlight dims the
// whole selection in the very frame it appears in, and the last one's going brightens it again.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/quiet_overlay_effects.h"
#include "app/toolbar_catalogue.h"
#include "editor/annotation.h"
#include "overlay/frame.h"
#include "overlay/frame_pool.h"
#include "overlay/overlay_effects.h"
#include "overlay/overlay_geometry.h"
#include "overlay/overlay_handlers.h"
#include "overlay/overlay_state.h"
#include "overlay/selection_state.h"
#include "render/golden.h"
#include "render/watermark/watermark.h"
#include "common/num.h"
#include "overlay/toolbar/colorpanel/color_panel.h"
#include "support/fixed_text.h"

namespace velmora {
namespace {

using testing::FixedTextEngine;

constexpr int kW = 320, kH = 240;
constexpr std::uint32_t kVkDelete = 0x2E;

// Soft colour ramps under a checker of 8-px cells, so that dimming, blur and the marker all show.
CapturedImage pattern_image(int w, int h) {
    CapturedImage img = CapturedImage::blank(std::uint32_t(w), std::uint32_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &img.bgra[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            const int cell = ((x / 8) + (y / 8)) % 2 ? 40 : 0;
            p[2] = std::uint8_t(100 + x * 80 / w + cell);      // R
            p[1] = std::uint8_t(120 + y * 80 / h + cell);      // G
            p[0] = std::uint8_t(200 - x * 60 / w + cell / 2);  // B
            p[3] = 255;
        }
    }
    return img;
}

struct RecordingPresenter final : FramePresenter {
    std::vector<IRect> rects;
    void present(const Canvas&, IRect r) override { rects.push_back(r); }
};

// Composes every repaint at once, as the overlay window does; the rest only records what it is told.
class RenderingEffects final : public QuietOverlayEffects {
  public:
    RenderingEffects(OverlayState& state, FramePool& pool) : state_(state), pool_(pool) {}
    void repaint(IRect rect) override {
        repaints.push_back(rect);
        repaint_rect(state_, rect, presenter, FrameOptions{&pool_, {}});
    }

    std::vector<IRect> repaints;
    RecordingPresenter presenter;

  private:
    OverlayState& state_;
    FramePool& pool_;
};

class Session {
  public:
    explicit Session(float scale, std::uint64_t color_index = 0, int w = kW, int h = kH) {
        OverlayRequest request;
        request.key_hints = false;  // the hint panel's rows depend on the key names of the platform
        // The toolbar has goldens of its own; here it would only stand in the way of the scripted drags.
        for (const ToolbarItem& item : toolbar_catalogue())
            request.hidden_toolbar_items.emplace_back(toolbar_item_id(item));
        request.color_index = color_index;
        auto built = build_overlay_state(pattern_image(w, h), request, scale);
        EXPECT_TRUE(built.has_value());
        state = std::move(*built);
        state.text = &text;
        state.monitors = {IRect{0, 0, w, h}};
        fx.emplace(state, pool);
        repaint_all(state, fx->presenter, FrameOptions{&pool, {}});
    }

    void send(const OverlayEvent& e) { handle_event(state, e, *fx); }
    void press(PointF p) {
        send(MouseDownEvent{MouseButton::Left, at(p), ModifierState{.left_button = true}, {}});
    }
    void move(PointF p) { send(MouseMoveEvent{at(p), ModifierState{.left_button = true}, {}}); }
    void release(PointF p) { send(MouseUpEvent{MouseButton::Left, at(p), ModifierState{}, {}}); }
    // Press, four moves on the way and the release.
    void drag(PointF from, PointF to) {
        press(from);
        for (int i = 1; i <= 4; ++i) move(from + (to - from) * (float(i) / 4));
        release(to);
    }
    void stroke(std::vector<PointF> points) {
        press(points.front());
        for (std::size_t i = 1; i < points.size(); ++i) move(points[i]);
        release(points.back());
    }
    void key(std::uint32_t vk, ModifierState m = {}) { send(KeyDownEvent{vk, m, false, false, false, {}}); }
    void tool(AnnotationKind k) { state.tool = std::uint8_t(k); }
    void move_tool() { state.tool = kNoTool; }
    void select(IRect r) {
        drag({float(r.x), float(r.y)}, {float(r.x + r.width), float(r.y + r.height)});
        ASSERT_EQ(state.selection, r);
    }
    // An object placed directly (as a finished edit would leave it) and repainted like one.
    void place(Annotation a) {
        measure_annotation(a, text);
        document_begin_edit(state.document);
        document_push(state.document, std::move(a));
        document_commit(state.document, true);
        fx->repaint(grow_rect(object_pixel_rect(state.document.objects.back()), 2));
    }

    // The live frame must be what a full redraw of the same state gives, composed from nothing on one
    // thread (the kept scene dropped).
    void expect_equals_full_redraw(const std::string& what) {
        auto live = state.frame_canvas.clone();
        ASSERT_TRUE(live.has_value());
        state.scene_valid = false;
        repaint_all(state, fx->presenter, FrameOptions{nullptr, {}});
        EXPECT_EQ(first_difference(*live, state.frame_canvas), "") << what;
        // Leave the live frame in place, so a golden shows what the window showed.
        copy_canvas_rect(state.frame_canvas, *live, IRect{0, 0, live->width(), live->height()}, nullptr);
    }

    static std::string first_difference(const Canvas& a, const Canvas& b) {
        int count = 0;
        std::string first;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
                    first = std::to_string(x) + "," + std::to_string(y);
        return count ? std::to_string(count) + " pixels differ, first at " + first : "";
    }

    FixedTextEngine text{8, 16};
    FramePool pool{4};
    OverlayState state;
    std::optional<RenderingEffects> fx;

  private:
    static IPoint at(PointF p) { return {int(std::lround(p.x)), int(std::lround(p.y))}; }
};

Annotation text_annotation(float x, float y, const char* s, Rgba color) {
    Annotation a;
    TextData t;
    t.x = x, t.y = y;
    t.text = shared_text(s);
    t.font_family = shared_text("Fixed Sans");
    t.font_size = 16;
    a.data = std::move(t);
    a.style.color = color;
    return a;
}

std::vector<PointF> wave(PointF from, int count, float dx, float amplitude) {
    std::vector<PointF> out;
    for (int i = 0; i < count; ++i)
        out.push_back({from.x + dx * float(i), from.y + amplitude * std::sin(float(i) * 0.45f)});
    return out;
}

constexpr IRect kSelection{40, 30, 240, 170};

struct Scene {
    const char* name;
    std::uint64_t color_index;  // 2: the gradient palette
    std::function<void(Session&)> script;
};

const std::vector<Scene>& scenes() {
    static const std::vector<Scene> list = {
        // The selection being dragged out and then grown by its bottom-right handle: frame, handles and
        // size label over the clean selection, the rest dimmed.
        {"selection", 0,
         [](Session& s) {
             s.select({60, 50, 150, 100});
             s.drag({210, 150}, {280, 200});
             ASSERT_EQ(s.state.selection, (IRect{60, 50, 220, 150}));
         }},
        // Stroked tools: rect, arrow, line, ellipse, a freehand line with the gradient style, a number
        // badge. The badge, drawn last, is selected and shows its handles.
        {"strokes", 2,
         [](Session& s) {
             s.select(kSelection);
             s.tool(AnnotationKind::Rect);
             s.drag({55, 45}, {125, 95});
             s.tool(AnnotationKind::Arrow);
             s.drag({140, 60}, {215, 110});
             s.tool(AnnotationKind::Line);
             s.drag({230, 50}, {265, 120});
             s.tool(AnnotationKind::Ellipse);
             s.drag({60, 120}, {130, 180});
             s.tool(AnnotationKind::Freehand);
             s.stroke(wave({150, 150}, 24, 4, 14));
             s.tool(AnnotationKind::Number);
             s.drag({258, 188}, {236, 172});
             ASSERT_EQ(s.state.document.objects.size(), 6u);
         }},
        // Pixel effects: marker, blur, a text (placed, the editor comes later) and a text watermark
        // rotated by its handle; the watermark stays selected with its frame and rotate handle.
        {"effects", 0,
         [](Session& s) {
             s.select(kSelection);
             s.tool(AnnotationKind::Highlight);
             s.drag({50, 40}, {160, 62});
             s.tool(AnnotationKind::Blur);
             s.drag({175, 40}, {270, 110});  // clear of the marker's handles (t = 9 px at 1.5)
             s.place(text_annotation(55, 75, "Ship it", {255, 255, 255, 255}));
             s.tool(AnnotationKind::Watermark);
             // The watermark's text, as its editor gives it before the drawing is kept (one without
             // text is not kept).
             s.press({70, 120});
             for (int i = 1; i <= 4; ++i) s.move(PointF{70, 120} + PointF{160, 55} * (float(i) / 4));
             s.state.drawing->as<WatermarkData>()->content = new_watermark_content(
                 WatermarkText{false, false, shared_text("DRAFT"), shared_text("Fixed Sans")});
             s.release({230, 175});
             ASSERT_EQ(s.state.document.objects.size(), 4u);
             Annotation& w = s.state.document.objects.back();
             s.move_tool();
             ASSERT_EQ(s.state.selected_object, std::optional<std::size_t>(3));
             const auto frame = watermark_frame(w);
             ASSERT_TRUE(frame);
             const PointF handle = rotate_handle_point(*frame, s.state.ui_scale);
             // A quarter turn's third about the centre.
             const PointF c = frame->center;
             const PointF v = handle - c;
             const float a = 0.5f;
             s.drag(handle,
                    c + PointF{v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a)});
             EXPECT_NE(s.state.document.objects.back().as<WatermarkData>()->angle, 0.0f);
         }},
        // Two spotlights and a filled rectangle: only their boxes are clean; the rectangle, then moved
        // with the move tool out of the second box, stays selected.
        {"spotlight", 0,
         [](Session& s) {
             s.select(kSelection);
             s.tool(AnnotationKind::Glow);
             s.drag({60, 45}, {140, 110});
             s.drag({160, 90}, {265, 185});
             s.tool(AnnotationKind::Rect);
             s.state.fill = true;
             s.drag({190, 130}, {255, 185});
             s.move_tool();
             // A press on the selected rectangle's body, away from its handles, and a drag move it.
             s.drag({212, 170}, {100, 160});
             ASSERT_EQ(s.state.selected_object, std::optional<std::size_t>(2));
             const RectF moved = object_bounds(s.state.document.objects[2]);
             EXPECT_LT(moved.left, 90.0f);
         }},
        // The text editor: a typed line, a line break and the caret inside the second line; then a
        // second editor whose whole text is selected.
        {"text_editor", 0,
         [](Session& s) {
             s.select(kSelection);
             s.tool(AnnotationKind::Text);
             s.press({60, 50});
             s.release({60, 50});
             for (char16_t c : std::u16string(u"Hello")) s.send(ImeTextEvent{ImeTextKind::Char, {c}, {}});
             s.key(0x0D, {.shift = true});
             for (char16_t c : std::u16string(u"world")) s.send(ImeTextEvent{ImeTextKind::Char, {c}, {}});
             s.key(0x25);
             s.key(0x25);
             ASSERT_TRUE(s.state.text_editor.has_value());
             EXPECT_EQ(s.state.text_editor->caret, 9u);
             s.press({60, 140});  // commits the first text and opens a new editor
             s.release({60, 140});
             for (char16_t c : std::u16string(u"all")) s.send(ImeTextEvent{ImeTextKind::Char, {c}, {}});
             s.key('A', {.ctrl = true});
             ASSERT_EQ(s.state.document.objects.size(), 1u);
             EXPECT_TRUE(s.state.text_editor->select_all);
             // The caret after "all": 2 px of white from round(x + caret x), 0.4 m below the line top.
             const float size = s.state.text_editor->font_size, m = 0.3f * size;
             const int caret_x = 60 + 3 * 8;
             const int caret_y = int(std::ceil(140 + 0.4f * m)) + 1;
             const PremulPixel white{255, 255, 255, 255};
             EXPECT_EQ(s.state.frame_canvas.pixel(caret_x, caret_y), white);
             EXPECT_EQ(s.state.frame_canvas.pixel(caret_x + 1, caret_y), white);
             // The select-all highlight under the glyphs' line: blue laid over the capture.
             const PremulPixel under = s.state.frame_canvas.pixel(62, 160);
             EXPECT_GT(int(under.b) - int(under.r), 60);
         }},
        // An IME composition after the text, underlined, with the caret after it.
        {"ime_composition", 0,
         [](Session& s) {
             s.select(kSelection);
             s.tool(AnnotationKind::Text);
             s.press({60, 80});
             s.release({60, 80});
             s.send(ImeTextEvent{ImeTextKind::Char, u"a", {}});
             s.send(ImeTextEvent{ImeTextKind::Composition, u"ni hao", {}});
             ASSERT_EQ(s.state.text_editor->composition.size(), 6u);
         }},
        // The colour panel over a selection, opened on a blue swatch, with the black preset hovered.
        {"color_panel", 0,
         [](Session& s) {
             s.select(kSelection);
             ColorPanel& p = s.state.color_panel;
             p.open = true;
             p.scale = s.state.ui_scale;
             p.hue = 210, p.saturation = 0.8f, p.value = 0.9f;
             p.hovered_preset = 1;
             p.rect = IRect{40, 10, scaled_px(208, p.scale), scaled_px(14, p.scale) + scaled_px(104, p.scale) +
                                                              2 * scaled_px(24, p.scale) + 5 * scaled_px(8, p.scale)};
             s.fx->repaint(grow_rect(p.rect, 2));
             const Canvas& f = s.state.frame_canvas;
             const IRect bar = hue_bar_rect(p), sq = sv_square_rect(p);
             // The hue bar starts red and turns green a third of the way along.
             const PremulPixel start = f.pixel(bar.x + 1, bar.y + bar.height / 2);
             EXPECT_GT(start.r, 240);
             EXPECT_LT(start.g, 20);
             const PremulPixel third = f.pixel(bar.x + bar.width / 3, bar.y + bar.height / 2);
             EXPECT_GT(third.g, 240);
             EXPECT_LT(third.r, 20);
             // The square: white at its top-left, black along its bottom.
             EXPECT_GT(f.pixel(sq.x + 1, sq.y + 1).b, 240);
             EXPECT_GT(f.pixel(sq.x + 1, sq.y + 1).r, 240);
             EXPECT_LT(f.pixel(sq.x + sq.width / 4, sq.y + sq.height - 1).g, 10);
             // Preset 3 (#E53935) is filled with its colour (at scale 1.5 the presets lie below the image).
             const IRect p3 = swatch_rect(p, 3);
             if (p3.y + p3.height <= f.height()) {
                 EXPECT_EQ(f.pixel(p3.x + p3.width / 2, p3.y + p3.height / 2), (PremulPixel{0xE5, 0x39, 0x35, 255}));
             }
         }},
        // Before a selection: the picker box beside the pointer with the magnifier of the pixels around it.
        {"picker", 0,
         [](Session& s) {
             s.send(MouseMoveEvent{{100, 60}, {}, {}});
             ASSERT_TRUE(s.state.picker_box.has_value());
             // Cells: 8 s squares, an odd number of columns centred in the box, the sample in the middle.
             const IRect box = *s.state.picker_box;
             const float sc = s.state.ui_scale;
             const int cell = scaled_px(8, sc), b = scaled_px(3, sc);
             const int inner = box.width - 2 * b, n = inner / cell, columns = n % 2 ? n : n - 1;
             const int cx = box.x + b + (inner - columns * cell) / 2 + columns / 2 * cell;
             const int cy = box.y + b + 7 * cell;
             const Canvas& f = s.state.frame_canvas;
             const Canvas& clean = s.state.clean_canvas;
             EXPECT_EQ(f.pixel(cx + cell / 2, cy + cell / 2), clean.pixel(100, 60));
             EXPECT_EQ(f.pixel(cx - cell / 2, cy + cell / 2), clean.pixel(99, 60));
             EXPECT_EQ(f.pixel(cx + cell / 2, cy + cell + cell / 2), clean.pixel(100, 61));
             EXPECT_NE(f.pixel(cx + 1, cy + 1), clean.pixel(100, 60));  // the accent outline
         }},
        // Undo and redo: three objects, two undone, one redone, the selection then moved with them.
        {"undo_redo", 0,
         [](Session& s) {
             s.select(kSelection);
             s.tool(AnnotationKind::Rect);
             s.drag({60, 50}, {120, 100});
             s.tool(AnnotationKind::Ellipse);
             s.drag({140, 60}, {220, 130});
             s.tool(AnnotationKind::Arrow);
             s.drag({80, 170}, {250, 120});
             s.key('Z', {.ctrl = true});
             s.key('Z', {.ctrl = true});
             s.key('Y', {.ctrl = true});
             ASSERT_EQ(s.state.document.objects.size(), 2u);
             s.move_tool();
             s.drag({240, 190}, {230, 180});  // inside the selection, off the objects: moves it all
             ASSERT_EQ(s.state.selection, (IRect{30, 20, 240, 170}));
         }},
    };
    return list;
}

TEST(FrameGolden, EventScriptsComposeTheGoldenFramesAtScales1And1Point5) {
    for (const Scene& scene : scenes()) {
        for (const float scale : {1.0f, 1.5f}) {
            const std::string name = std::string(scene.name) + (scale == 1 ? "_100" : "_150");
            SCOPED_TRACE(name);
            Session s(scale, scene.color_index);
            scene.script(s);
            if (::testing::Test::HasFatalFailure()) return;
            s.expect_equals_full_redraw(name);
            testing::expect_matches_golden_in("golden/overlay", s.state.frame_canvas, name + ".png");
        }
    }
}

// ---- Spotlight ----------------------------------------------------------------------------------------

IRect inner(IRect r) { return {r.x + 6, r.y + 6, r.width - 12, r.height - 12}; }

// Every pixel of the rectangle (inside the selection, off its frame) as the clean or the dimmed capture.
void expect_area(const OverlayState& s, IRect r, bool clean, const std::string& what) {
    int wrong = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            if (s.frame_canvas.pixel(x, y) != (clean ? s.clean_canvas : s.dimmed_canvas).pixel(x, y)) ++wrong;
    EXPECT_EQ(wrong, 0) << what << (clean ? ": not clean" : ": not dimmed");
}

TEST(FrameSpotlight, TheFirstSpotlightDimsTheWholeSelectionInTheFrameItAppearsIn) {
    for (const float scale : {1.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        Session s(scale);
        s.select(kSelection);
        s.tool(AnnotationKind::Glow);
        // Far corner of the selection from the spotlight: must dim with the first drag step.
        const IRect far{200, 150, 60, 35};
        s.press({60, 45});
        s.move({100, 80});
        ASSERT_TRUE(s.state.drawing);
        expect_area(s.state, far, false, "first drag step");
        s.expect_equals_full_redraw("first drag step");
        s.move({140, 110});
        s.expect_equals_full_redraw("second drag step");
        s.release({140, 110});
        expect_area(s.state, far, false, "after the release");
        expect_area(s.state, IRect{70, 76, 50, 26}, true, "inside the spotlight");
        s.expect_equals_full_redraw("after the release");

        // Undo takes the only spotlight away: the selection is clean again at once; redo dims it.
        s.key('Z', {.ctrl = true});
        expect_area(s.state, far, true, "after undo");
        s.expect_equals_full_redraw("after undo");
        s.key('Y', {.ctrl = true});
        expect_area(s.state, far, false, "after redo");
        s.expect_equals_full_redraw("after redo");

        // Deleting it (it is selected again after a click) brightens the selection too.
        s.move_tool();
        s.press({100, 80});
        s.release({100, 80});
        ASSERT_TRUE(s.state.selected_object);
        s.key(kVkDelete);
        ASSERT_TRUE(s.state.document.objects.empty());
        expect_area(s.state, inner(kSelection), true, "after delete");
        s.expect_equals_full_redraw("after delete");

        // A spotlight too small to keep: dimmed while it is drawn, clean again when it is dropped.
        s.tool(AnnotationKind::Glow);
        s.press({100, 80});
        s.move({100, 81});
        if (s.state.drawing) expect_area(s.state, far, false, "tiny spotlight being drawn");
        s.release({100, 81});
        ASSERT_TRUE(s.state.document.objects.empty());
        expect_area(s.state, inner(kSelection), true, "tiny spotlight dropped");
        s.expect_equals_full_redraw("tiny spotlight dropped");
    }
}

// The kept scene follows what the document does not show: the watermark fast preview of a drag.
TEST(FrameGolden, TheKeptSceneRedrawsWatermarksWhenTheFastPreviewChanges) {
    Session s(1.0f);
    s.select(kSelection);
    WatermarkData w;
    w.content =
        new_watermark_content(WatermarkText{false, false, shared_text("DRAFT"), shared_text("Fixed Sans")});
    w.box = {60, 50, 260, 180};
    w.tiled = true;
    w.angle = 0.5f;
    Annotation a;
    a.data = w;
    a.style.color = {200, 30, 30, 255};
    s.place(a);
    s.expect_equals_full_redraw("placed");
    for (const bool fast : {true, false}) {
        set_watermark_fast_preview(fast);
        s.fx->repaint(object_pixel_rect(s.state.document.objects[0]));
        s.expect_equals_full_redraw(fast ? "fast preview" : "full quality");
    }
}

// A watermark changed where it stands (a slider drag on a selected watermark) is drawn again over what
// lies under it, kept from its first change. Each change of its look must show exactly what a frame
// composed from nothing shows: no tile or layer of an earlier look stays, in the fast preview or not.
TEST(FrameGolden, AWatermarkChangedInPlaceLooksAsWhenComposedAfresh) {
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast preview" : "full quality");
        set_watermark_fast_preview(fast);
        Session s(1.0f);
        s.select(kSelection);
        Annotation under;
        under.data = RectData{{70, 60, 150, 140}, 6, true};  // under the watermark
        under.style.color = {20, 160, 90, 255};
        s.place(under);
        Annotation apart;
        apart.data = EllipseData{{200, 150, 270, 195}, false};
        apart.style.color = {0, 90, 240, 255};
        apart.style.width = 3;
        s.place(apart);
        WatermarkData w;
        w.content = new_watermark_content(
            WatermarkText{false, false, shared_text("DRAFT"), shared_text("Fixed Sans")});
        w.box = {60, 50, 240, 130};
        w.angle = 0.3f;
        Annotation mark;
        mark.data = w;
        mark.style.color = {200, 30, 30, 255};
        s.place(mark);
        const std::size_t index = 2;
        s.state.selected_object = index;

        const auto expect_fresh = [&](const std::string& what) {
            Session fresh(1.0f);
            fresh.state.selection = s.state.selection;
            fresh.state.document.objects = s.state.document.objects;
            fresh.state.selected_object = s.state.selected_object;
            fresh.state.scene_valid = false;
            repaint_all(fresh.state, fresh.fx->presenter, FrameOptions{nullptr, {}});
            EXPECT_EQ(Session::first_difference(s.state.frame_canvas, fresh.state.frame_canvas), "") << what;
        };
        // As the slider does: the old and the new area of the watermark, grown by 4.
        const auto change = [&](const std::string& what, auto&& edit, bool in_place) {
            Annotation& a = s.state.document.objects[index];
            const IRect before = object_pixel_rect(a);
            edit(*a.as<WatermarkData>(), a.style);
            s.fx->repaint(grow_rect(*union_rect(before, object_pixel_rect(a)), 4));
            EXPECT_EQ(s.state.scene_underlay_object, in_place ? std::optional(index) : std::nullopt) << what;
            expect_fresh(what);
        };
        const auto opacity = [](float v) {
            return [v](WatermarkData& m, AnnotationStyle&) { m.opacity = v; };
        };
        change("opacity", opacity(0.55f), true);
        change("opacity again", opacity(0.8f), true);
        change(
            "text",
            [](WatermarkData& m, AnnotationStyle&) {
                m.content = new_watermark_content(
                    WatermarkText{false, false, shared_text("COPY"), shared_text("Fixed Sans")});
            },
            true);
        change(
            "colour",
            [](WatermarkData&, AnnotationStyle& st) {
                st.color = {10, 10, 200, 255};
            },
            true);
        change(
            "size", [](WatermarkData& m, AnnotationStyle&) { m.scale = 0.6f; }, true);
        change(
            "angle", [](WatermarkData& m, AnnotationStyle&) { m.angle = 0.9f; }, false);
        change(
            "box",
            [](WatermarkData& m, AnnotationStyle&) {
                m.box = {50, 40, 250, 150};
            },
            false);
        change(
            "tiled", [](WatermarkData& m, AnnotationStyle&) { m.tiled = true; }, false);
        change("tiled opacity", opacity(0.3f), true);
        change(
            "tiled angle", [](WatermarkData& m, AnnotationStyle&) { m.angle = -0.4f; }, true);
        change(
            "spacing", [](WatermarkData& m, AnnotationStyle&) { m.spacing = 2.5f; }, true);

        // What lies under it changes: the kept pixels go, and the next changes keep them afresh.
        translate_annotation(s.state.document.objects[0], 12, 6);
        s.fx->repaint(grow_rect(object_pixel_rect(s.state.document.objects[0]), 30));
        EXPECT_FALSE(s.state.scene_underlay_object);
        expect_fresh("the rectangle under it moved");
        change("opacity after the move", opacity(0.65f), true);
        change("and once more", opacity(0.45f), true);

        // Something drawn over it: changed as usual, nothing kept.
        Annotation over;
        over.data = RectData{{100, 70, 160, 120}, 0, true};
        over.style.color = {250, 220, 0, 255};
        s.place(over);
        change("opacity under another object", opacity(0.9f), false);
        EXPECT_FALSE(s.state.scene_underlay_object);
    }
    set_watermark_fast_preview(false);
}

// ---- The pool and the kept scene ----------------------------------------------------------------------

// A long gradient stroke drawn in row bands over the pool, and the scene kept between frames, give the
// same pixels as a frame composed from nothing on one thread.
// The stroke covers more than 262,144 pixels, so it is split over the pool.
TEST(FrameGolden, BandsOverThePoolAndTheKeptSceneGiveTheSinglePassPixels) {
    constexpr int w = 800, h = 600;
    Session s(1.0f, 2, w, h);
    s.select({0, 0, w - 1, h - 1});
    // Large shapes of the other kinds the bands split, checked while they are being drawn.
    const struct {
        AnnotationKind kind;
        PointF from, to;
    } shapes[] = {{AnnotationKind::Rect, {20, 580}, {777, 23}},
                  {AnnotationKind::Ellipse, {40, 40}, {760, 560}},
                  {AnnotationKind::Arrow, {60, 500}, {740, 90}},
                  {AnnotationKind::Line, {100, 80}, {700, 520}}};
    for (const auto& shape : shapes) {
        s.tool(shape.kind);
        s.press(shape.from);
        s.move((shape.from + shape.to) * 0.5f);
        s.move(shape.to);
        s.expect_equals_full_redraw("drawing kind " + std::to_string(int(shape.kind)));
        s.release(shape.to);
    }
    ASSERT_EQ(s.state.document.objects.size(), 4u);
    s.tool(AnnotationKind::Freehand);
    std::vector<PointF> points;
    for (int i = 0; i < 400; ++i) {
        const float t = float(i) * 0.03f;
        points.push_back({400 + 370 * std::sin(t * 1.3f), 300 + 270 * std::sin(t * 0.9f + 0.4f)});
    }
    s.press(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
        s.move(points[i]);
        if (i % 97 == 0) s.expect_equals_full_redraw("while drawing, point " + std::to_string(i));
    }
    s.release(points.back());
    s.expect_equals_full_redraw("after the stroke");

    // The same state composed from nothing: no pool, no kept scene.
    Session fresh(1.0f, 2, w, h);
    fresh.state.selection = s.state.selection;
    fresh.state.document.objects = s.state.document.objects;
    fresh.state.selected_object = s.state.selected_object;
    fresh.state.toolbar = s.state.toolbar;
    fresh.state.remembered_bar_height = s.state.remembered_bar_height;
    fresh.state.scene_valid = false;
    repaint_all(fresh.state, fresh.fx->presenter, FrameOptions{nullptr, {}});
    EXPECT_EQ(Session::first_difference(s.state.frame_canvas, fresh.state.frame_canvas), "");
}

}  // namespace
}  // namespace velmora
