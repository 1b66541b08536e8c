// Duplication frames on their way to the screen image: the four output rotations, the strict overlap of an
// output and an area, frames cut into regions and laid over area images, and a virtual screen with a
// negative origin assembled from a tone-mapped HDR output (one upright, one portrait) and an SDR one.
#include "capture/hdr/hdr_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "capture/assemble.h"
#include "capture/hdr/tone_map.h"

namespace velmora {
namespace {

// A frame whose pixel i holds (tag, tag + 1, tag + 2, 255) with tag = 10 × (i + 1), row-major.
RgbaFrame tagged(std::uint32_t w, std::uint32_t h) {
    RgbaFrame f{{}, w, h, PixelOrder::rgba};
    for (std::uint32_t i = 0; i < w * h; ++i) {
        const auto t = static_cast<std::uint8_t>(10 * (i + 1));
        f.pixels.insert(f.pixels.end(),
                        {t, static_cast<std::uint8_t>(t + 1), static_cast<std::uint8_t>(t + 2), 255});
    }
    return f;
}

// The tag of each pixel, row-major.
std::vector<int> tags(const RgbaFrame& f) {
    std::vector<int> out;
    for (std::size_t i = 0; i + 3 < f.pixels.size(); i += 4) {
        EXPECT_EQ(f.pixels[i + 1], f.pixels[i] + 1);
        EXPECT_EQ(f.pixels[i + 2], f.pixels[i] + 2);
        EXPECT_EQ(f.pixels[i + 3], 255);
        out.push_back(f.pixels[i]);
    }
    return out;
}

TEST(OutputRotation, EachOrientationTurnsTheFrameUpright) {
    // The frame    a b c     (a = 10, b = 20, … f = 60)
    //              d e f
    constexpr int a = 10, b = 20, c = 30, d = 40, e = 50, f = 60;
    struct Case {
        unsigned dxgi;
        std::uint32_t width, height;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, 3, 2, {a, b, c, d, e, f}},  // unspecified: as delivered
        {1, 3, 2, {a, b, c, d, e, f}},  // identity
        {2, 2, 3, {d, a, e, b, f, c}},  // 90°: a quarter turn clockwise
        {3, 3, 2, {f, e, d, c, b, a}},  // 180°
        {4, 2, 3, {c, f, b, e, a, d}},  // 270°: a quarter turn counter-clockwise
        {9, 3, 2, {a, b, c, d, e, f}},  // unknown value: as delivered
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("DXGI rotation " + std::to_string(k.dxgi));
        const RgbaFrame out = rotate_to_desktop(tagged(3, 2), rotation_from_dxgi(k.dxgi));
        EXPECT_EQ(out.width, k.width);
        EXPECT_EQ(out.height, k.height);
        EXPECT_EQ(tags(out), k.expected);
    }
}

TEST(OutputRotation, FramesLargerThanATileLandPixelForPixel) {
    // 70 × 37: several tiles each way, with partial ones at the right and bottom. Each destination pixel
    // is looked up in the source by where it came from.
    constexpr std::uint32_t w = 70, h = 37;
    RgbaFrame src{std::vector<std::uint8_t>(std::size_t{w} * h * 4), w, h, PixelOrder::bgra};
    for (std::uint32_t i = 0; i < w * h; ++i) std::memcpy(&src.pixels[i * 4], &i, 4);
    const auto source_of = [&](OutputRotation r, std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        switch (r) {
            case OutputRotation::rotate90:
                return (h - 1 - x) * w + y;  // left column of the turn is the bottom row
            case OutputRotation::rotate180:
                return (h - 1 - y) * w + (w - 1 - x);
            case OutputRotation::rotate270:
                return x * w + (w - 1 - y);  // top row of the turn is the right column
            case OutputRotation::identity:
                break;
        }
        return y * w + x;
    };
    for (const OutputRotation r :
         {OutputRotation::rotate90, OutputRotation::rotate180, OutputRotation::rotate270}) {
        SCOPED_TRACE(static_cast<int>(r));
        const RgbaFrame out = rotate_to_desktop(src, r);
        ASSERT_EQ(out.pixels.size(), src.pixels.size());
        EXPECT_EQ(out.order, PixelOrder::bgra);
        int wrong = 0;
        for (std::uint32_t y = 0; y < out.height; ++y) {
            for (std::uint32_t x = 0; x < out.width; ++x) {
                std::uint32_t v;
                std::memcpy(&v, &out.pixels[(std::size_t{y} * out.width + x) * 4], 4);
                wrong += v != source_of(r, x, y);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(OutputRotation, FourQuarterTurnsComeBackAndAFrameOfTheWrongSizeIsLeftAlone) {
    const RgbaFrame start = tagged(5, 3);
    RgbaFrame f = start;
    for (int i = 0; i < 4; ++i) f = rotate_to_desktop(std::move(f), OutputRotation::rotate90);
    EXPECT_EQ(f.pixels, start.pixels);
    EXPECT_EQ(rotate_to_desktop(rotate_to_desktop(start, OutputRotation::rotate90), OutputRotation::rotate270)
                  .pixels,
              start.pixels);

    RgbaFrame short_frame = tagged(5, 3);
    short_frame.pixels.resize(short_frame.pixels.size() - 4);
    const RgbaFrame kept = rotate_to_desktop(short_frame, OutputRotation::rotate90);
    EXPECT_EQ(kept.width, 5u);
    EXPECT_EQ(kept.pixels, short_frame.pixels);
}

TEST(HdrPlacement, StrictOverlapNeedsASharedPixelAndSaturates) {
    const DesktopRect out{-1920, -100, 0, 980};
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    struct Case {
        ScreenArea area;
        bool overlaps;
    };
    const Case cases[] = {
        {{-10, 0, 20, 20}, true},                                  // across the right edge
        {{0, 0, 20, 20}, false},                                   // touching the right edge only
        {{-1930, 0, 10, 20}, false},                               // touching the left edge only
        {{-1930, 0, 11, 20}, true},                                // one column in
        {{-500, 980, 10, 10}, false},                              // below, touching
        {{-500, -110, 10, 10}, false},                             // above, touching
        {{-500, -110, 10, 11}, true},  {{-500, 0, 0, 10}, false},  // empty area
        {{min, min, max, max}, true},  // huge area: the sums stay in range and still reach the output
        {{-5, 5, max, max}, true},     // x + width saturates instead of wrapping negative
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlaps_strictly(out, c.area), c.overlaps)
            << c.area.x << "," << c.area.y << " " << c.area.width << "x" << c.area.height;
    }
}

TEST(HdrPlacement, RegionOfAnOutputStraddlingItsEdgeKeepsTheRestAtZero) {
    // Output 3 × 2 at (100, 50); region (102, 49) 3 × 3: only its first column, rows 1 and 2, are on it.
    const RgbaFrame frame = tagged(3, 2);
    const auto pixels = frame_into_region(frame, {100, 50, 103, 52}, {102, 49, 3, 3});
    ASSERT_TRUE(pixels) << pixels.error();
    std::vector<int> red;
    for (std::size_t i = 0; i < pixels->size(); i += 4) red.push_back((*pixels)[i]);
    EXPECT_EQ(red, (std::vector<int>{0, 0, 0, 30, 0, 0, 60, 0, 0}));
    EXPECT_EQ((*pixels)[3], 0) << "uncovered pixels stay 0 in all four bytes";
    EXPECT_EQ((*pixels)[12 + 3], 255);

    const auto empty = frame_into_region(frame, {100, 50, 103, 52}, {0, 0, 0, 5});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), "Region has zero size");
}

TEST(HdrPlacement, FrameOverAnAreaImageReplacesOnlyTheOutputsPart) {
    // An area of 4 × 2 at (-2, 0) grabbed by GDI as all 7s; an HDR output of 2 × 2 at (-3, 0) covers its
    // first column only. A BGRA frame is reordered into the image's order on the way.
    CapturedImage area =
        captured_from_frame({std::vector<std::uint8_t>(4 * 2 * 4, 7), 4, 2, captured_pixel_order}, -2, 0);
    RgbaFrame frame = tagged(2, 2);
    frame.order = PixelOrder::bgra;  // the bytes now read B = tag, G = tag + 1, R = tag + 2
    ASSERT_TRUE(frame_over_image(area, frame, {-3, 0, -1, 2}));
    const auto px = [&](int x, int y) {
        const std::uint8_t* p = &view_of(area).pixels[(std::size_t(y) * 4 + x) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // Frame column 1 (tags 20 and 40) lands in area column 0.
    const bool rgba = captured_pixel_order == PixelOrder::rgba;
    EXPECT_EQ(px(0, 0), rgba ? (std::array{22, 21, 20, 255}) : (std::array{20, 21, 22, 255}));
    EXPECT_EQ(px(0, 1), rgba ? (std::array{42, 41, 40, 255}) : (std::array{40, 41, 42, 255}));
    for (int x = 1; x < 4; ++x) EXPECT_EQ(px(x, 1), (std::array{7, 7, 7, 7})) << x;
}

// A tiny FP16 texture of w × h in one scene value per pixel row-major from `values`.
std::vector<std::uint8_t> fp16_bytes(std::uint32_t w, std::uint32_t h, auto value) {
    std::vector<std::uint8_t> bytes(std::size_t{w} * h * 8);
    for (std::uint32_t i = 0; i < w * h; ++i) {
        const std::uint16_t v = value(i);
        const std::uint16_t texel[4] = {v, v, v, 0x3C00};
        std::memcpy(&bytes[i * 8], texel, 8);
    }
    return bytes;
}

TEST(HdrAssembly, MixedHdrAndSdrOutputsWithANegativeOrigin) {
    // Virtual screen (-4, -3) 11 × 7. Output 0: HDR, 4 × 3 at (-4, -3), 240 nits, scene 3.0 (its white).
    // Output 1: HDR portrait, 2 × 3 at (0, -3), delivered as 3 × 2 with 90° rotation, 80 nits: its
    // texture is black but for the top-left texel (scene 1.0), which the rotation must put at the top-right.
    // Output 2: SDR, 5 × 4 at (2, 0), grabbed by GDI as 77s. Uncovered pixels stay 0.
    const VirtualScreen screen{-4, -3, 11, 7};
    const OutputPlacement outputs[] = {{-4, -3, 0, 0, true}, {0, -3, 2, 0, true}, {2, 0, 7, 4, false}};
    const auto white = fp16_bytes(4, 3, [](std::uint32_t) { return std::uint16_t{0x4200}; });
    const auto portrait =
        fp16_bytes(3, 2, [](std::uint32_t i) { return std::uint16_t(i == 0 ? 0x3C00 : 0); });

    OutputGrabbers grabbers;
    grabbers.grab_hdr = [&](std::size_t i) -> Result<CapturedImage> {
        if (i == 0) {
            const FrameTexture tex{white, 32, 4, 3, FrameFormat::rgba16_float};
            return captured_from_frame(
                {convert_frame(tex, 240.0f, captured_pixel_order, 2), 4, 3, captured_pixel_order}, -4, -3);
        }
        const FrameTexture tex{portrait, 24, 3, 2, FrameFormat::rgba16_float};
        RgbaFrame f{convert_frame(tex, 80.0f, captured_pixel_order, 1), 3, 2, captured_pixel_order};
        f = rotate_to_desktop(std::move(f), OutputRotation::rotate90);
        return captured_from_frame(std::move(f), 0, -3);
    };
    std::vector<std::string> gdi;
    grabbers.grab_gdi = [&](std::int32_t x, std::int32_t y, std::int32_t w,
                            std::int32_t h) -> Result<CapturedImage> {
        gdi.push_back(std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                      std::to_string(h));
        return captured_from_frame({std::vector<std::uint8_t>(std::size_t(w) * h * 4, 77), std::uint32_t(w),
                                    std::uint32_t(h), captured_pixel_order},
                                   x, y);
    };
    grabbers.on_hdr_fallback = [](std::size_t i, std::string_view e) { ADD_FAILURE() << i << ": " << e; };

    const auto img = assemble_virtual_screen(screen, outputs, grabbers);
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(gdi, (std::vector<std::string>{"2,0 5x4"}));
    EXPECT_EQ(img->x, -4);
    EXPECT_EQ(img->y, -3);
    // One character per pixel: W white HDR, P the portrait's lit pixel, k its black, S SDR, . uncovered.
    std::string rows;
    const std::span<const std::uint8_t> px = view_of(*img).pixels;
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 11; ++x) {
            const std::uint8_t* p = &px[(std::size_t(y) * 11 + x) * 4];
            const auto is = [&](int r, int g, int b, int a) {
                return p[0] == r && p[1] == g && p[2] == b && p[3] == a;
            };
            rows += is(255, 255, 255, 255) ? (x < 4 ? 'W' : 'P')
                    : is(0, 0, 0, 255)     ? 'k'
                    : is(77, 77, 77, 77)   ? 'S'
                    : is(0, 0, 0, 0)       ? '.'
                                           : '?';
        }
        rows += '\n';
    }
    EXPECT_EQ(rows,
              "WWWWkP.....\n"
              "WWWWkk.....\n"
              "WWWWkk.....\n"
              "......SSSSS\n"
              "......SSSSS\n"
              "......SSSSS\n"
              "......SSSSS\n");
}

}  // namespace
}  // namespace velmora
