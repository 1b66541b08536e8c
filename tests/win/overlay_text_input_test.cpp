// overlay_text_input_test.cpp: the text editor through the overlay's window procedure: the input context
// is attached to the window exactly while an editor is open, WM_CHAR units (a surrogate pair among them)
// become the text, and Enter commits it into the document.
#include <algorithm>
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <imm.h>
// clang-format on

#include <memory>

#include "overlay/overlay_window_win.h"
#include "overlay/session_win.h"

namespace velmora {
namespace {

HINSTANCE instance() { return GetModuleHandleW(nullptr); }

CapturedImage grey_image(std::uint32_t w, std::uint32_t h) {
    CapturedImage img = CapturedImage::blank(w, h);
    std::fill(img.bgra.bytes().begin(), img.bgra.bytes().end(), std::uint8_t{128});
    return img;
}

struct EditorWindow {
    std::unique_ptr<OverlayWindow> record;
    HWND hwnd = nullptr;

    EditorWindow() {
        register_overlay_class(instance());
        OverlayRequest r;
        r.key_hints = false;
        r.recapture_hotkey = {};
        auto state = build_overlay_state(grey_image(320, 240), r, 1.0f);
        EXPECT_TRUE(state.has_value());
        record = std::make_unique<OverlayWindow>(std::move(*state));
        hwnd = *create_overlay_window(instance());
        record->hwnd = hwnd;
        record->surface = *create_dib_dc(320, 240);
        attach_overlay(hwnd, record.get());
        // As a session starts: no input method until an editor asks for one.
        record->detached_ime = ImmAssociateContext(hwnd, nullptr);
        record->ime_detached = true;
    }
    ~EditorWindow() {
        if (record->ime_detached) ImmAssociateContext(hwnd, record->detached_ime);
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    LRESULT send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageW(hwnd, msg, wp, lp); }
    void click(int x, int y) {
        send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        send(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    bool has_context() {
        HIMC himc = ImmGetContext(hwnd);
        if (himc) ImmReleaseContext(hwnd, himc);
        return himc != nullptr;
    }
};

TEST(OverlayTextInput, TypedCharactersCommitAndTheInputContextFollowsTheEditor) {
    EditorWindow w;
    OverlayState& s = w.record->state;
    w.send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    w.send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(200, 150));
    w.send(WM_LBUTTONUP, 0, MAKELPARAM(200, 150));
    ASSERT_TRUE(s.selection.has_value());
    EXPECT_FALSE(w.has_context());

    s.tool = static_cast<std::uint8_t>(AnnotationKind::Text);
    w.click(40, 40);
    ASSERT_TRUE(s.text_editor.has_value());
    EXPECT_TRUE(w.has_context());
    for (wchar_t c : std::wstring(L"Hi\xD83D\xDE00\x7F")) w.send(WM_CHAR, WPARAM(c), 1);
    EXPECT_EQ(s.text_editor->chars, std::u32string(U"Hi\U0001F600"));
    // A key the input method processes belongs to it.
    w.send(WM_KEYDOWN, VK_PROCESSKEY, 1);
    EXPECT_EQ(s.text_editor->chars, std::u32string(U"Hi\U0001F600"));

    w.send(WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_FALSE(s.text_editor.has_value());
    EXPECT_FALSE(w.has_context());
    ASSERT_EQ(s.document.objects.size(), 1u);
    const TextData* t = s.document.objects[0].as<TextData>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(text_of(t->text), "Hi\xF0\x9F\x98\x80");
    EXPECT_GT(t->width, 1.0f);
}

}  // namespace
}  // namespace velmora
