// The shared presentation helpers the tray menu draws through: the DIB section surface, the canvas row
// copy into it and the push of a layered window.
#include <gtest/gtest.h>

#include <cstring>

#include "app_window_support.h"
#include "render/present_win.h"

namespace velmora {
namespace {

// Colour channels stay at or below alpha, as premultiplied pixels need: alpha starts at 128, blue
// is 7, and the modulo caps red and green. Pixel (3, 2) becomes {3, 2, 7, 133}. In the 20x9
// canvases used here red equals x and green equals y, so a shifted or swapped row shows up as a
// mismatch.
Canvas pattern(int w, int h) {
    Canvas c = *Canvas::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto a = static_cast<std::uint8_t>(128 + (x + y) % 128);
            c.set_pixel(x, y, {static_cast<std::uint8_t>(x % a), static_cast<std::uint8_t>(y % a), 7, a});
        }
    return c;
}

// The DIB pixel as B, G, R, A bytes.
PremulPixel dib_pixel(const DibSurface& dib, int x, int y) {
    // Rows follow each other without padding, because 32-bit pixels already fill whole DWORDs; the
    // stride is simply width * 4.
    const std::uint8_t* p =
        dib.bits().data() + (std::size_t(y) * std::size_t(dib.width()) + std::size_t(x)) * 4;
    return {p[2], p[1], p[0], p[3]};
}

TEST(TrayPresent, DibSurfaceOfTheSizeOrAnError) {
    auto dib = create_dib_dc(37, 11);
    ASSERT_TRUE(dib) << dib.error();
    EXPECT_EQ(dib->width(), 37);
    EXPECT_EQ(dib->height(), 11);
    EXPECT_EQ(dib->bits().size(), 37u * 11u * 4u);
    EXPECT_NE(GetCurrentObject(dib->dc(), OBJ_BITMAP), nullptr);
    // The bitmap must already be selected into the DC, or GDI calls on the DC would not reach the
    // bytes behind bits().
    EXPECT_EQ(GetCurrentObject(dib->dc(), OBJ_BITMAP), dib->bitmap());
    DIBSECTION section{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section; for an ordinary bitmap it
    // returns the smaller size of BITMAP.
    ASSERT_EQ(GetObjectW(dib->bitmap(), sizeof(section), &section), int(sizeof(section)));
    EXPECT_EQ(section.dsBmih.biBitCount, 32);
    // Top-down: the first bytes are the top-left pixel as GDI sees it (B, G, R order).
    const std::uint8_t top_left[4] = {0x30, 0x20, 0x10, 0xFF};
    std::memcpy(dib->bits().data(), top_left, 4);
    // GDI may batch its work, so the flush separates the direct write to the bits from the read
    // through the DC.
    GdiFlush();
    EXPECT_EQ(GetPixel(dib->dc(), 0, 0), RGB(0x10, 0x20, 0x30));
    // Row 10 is the last one. In a bottom-up bitmap the four bytes written above would appear here
    // instead of at row 0.
    EXPECT_EQ(GetPixel(dib->dc(), 0, 10), RGB(0, 0, 0));

    DibSurface moved = std::move(*dib);
    EXPECT_TRUE(dib->empty());
    EXPECT_EQ(moved.width(), 37);

    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, 4}}) {
        auto bad = create_dib_dc(w, h);
        ASSERT_FALSE(bad);
        EXPECT_TRUE(bad.error().starts_with("CreateDIBSection failed: ")) << bad.error();
    }
}

TEST(TrayPresent, RowsAreCopiedUnchangedAndClamped) {
    const Canvas canvas = pattern(20, 9);
    DibSurface dib = *create_dib_dc(20, 9);
    // The filler cannot be mistaken for a copied pixel, since the pattern's blue is 7 throughout.
    std::memset(dib.bits().data(), 0xEE, dib.bits().size());
    copy_rows_to_dib(canvas, dib, IRect{-5, 2, 12, 100});  // clamped to x 0..6, rows 2..8
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x < 7 && y >= 2;
            const PremulPixel expected = inside ? canvas.pixel(x, y) : PremulPixel{0xEE, 0xEE, 0xEE, 0xEE};
            EXPECT_EQ(dib_pixel(dib, x, y), expected) << x << "," << y;
        }
    copy_rows_to_dib(canvas, dib);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(dib_pixel(dib, x, y), canvas.pixel(x, y));

    // A smaller DIB gets the canvas's top-left part; an empty rectangle changes nothing.
    DibSurface small = *create_dib_dc(4, 3);
    // Source and target widths differ here (20 and 4), so (3, 2), the last pixel of the small DIB,
    // is right only if each side is stepped by its own row length.
    copy_rows_to_dib(canvas, small);
    EXPECT_EQ(dib_pixel(small, 3, 2), canvas.pixel(3, 2));
    std::memset(small.bits().data(), 0, small.bits().size());
    // The width is 0. Had (1, 1) been copied, it would hold alpha 130 rather than the zeros just
    // written.
    copy_rows_to_dib(canvas, small, IRect{1, 1, 0, 2});
    EXPECT_EQ(dib_pixel(small, 1, 1), (PremulPixel{0, 0, 0, 0}));
}

TEST(TrayPresent, PushNeedsALayeredWindow) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"velmora.test.layered";
    RegisterClassW(&wc);
    HWND layered = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 40, 30,
                                   20, 9, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(layered, nullptr);
    DibSurface dib = *create_dib_dc(20, 9);
    copy_rows_to_dib(pattern(20, 9), dib);
    EXPECT_TRUE(push_layered(layered, dib));
    RECT r{};
    GetWindowRect(layered, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    // The window is still a valid layered one here, so the empty surface alone makes the push
    // fail; below, the surface is good and the window is gone.
    EXPECT_FALSE(push_layered(layered, DibSurface{}));
    DestroyWindow(layered);
    EXPECT_FALSE(push_layered(layered, dib)) << "a destroyed window";
}

}  // namespace
}  // namespace velmora
