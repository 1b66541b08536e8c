// Assembly of the virtual screen from its outputs with fake grabs: placement at negative origins, gaps
// left at 0, and the fall-back from a failed HDR grab to GDI.
#include "capture/assemble.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// A solid opaque image whose blue byte (the first of each pixel) names the grab that made it.
CapturedImage solid(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t tag) {
    // Bytes go in as B, G, R, A, so the tag is the blue one. Alpha 255 tells a copied pixel from a
    // gap, which stays 0.
    std::vector<std::uint8_t> bgra;
    for (std::int32_t i = 0; i < w * h; ++i) bgra.insert(bgra.end(), {tag, 0, 0, 255});
    return CapturedImage{PixelBuffer(std::move(bgra)), static_cast<std::uint32_t>(w),
                         static_cast<std::uint32_t>(h), x, y};
}

// Takes virtual screen coordinates and subtracts the image's origin to find the byte. In the 9
// wide image at (-4, 0), point (-1, 3) is row 3, column 3: pixel 30, byte 120. There is no range
// check, so the point must lie inside the image.
std::uint8_t tag_at(const CapturedImage& img, std::int32_t vx, std::int32_t vy) {
    return img.bgra[((vy - img.y) * static_cast<std::int32_t>(img.width) + (vx - img.x)) * 4];
}
std::uint8_t alpha_at(const CapturedImage& img, std::int32_t vx, std::int32_t vy) {
    return img.bgra[((vy - img.y) * static_cast<std::int32_t>(img.width) + (vx - img.x)) * 4 + 3];
}

// Fake grabbers that log each call in order. The lambdas hold a pointer to the Recorder, so it
// must outlive the grabbers it hands out.
struct Recorder {
    std::vector<std::string> calls;
    OutputGrabbers grabbers(bool hdr_works) {
        OutputGrabbers g;
        g.grab_gdi = [this](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) -> Result<CapturedImage> {
            calls.push_back("gdi " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                            std::to_string(h));
            return solid(x, y, w, h, 10);
        };
        // The HDR grab gets the output's index, while the GDI grab gets a rectangle. Tag 20 marks
        // its pixels against 10 for GDI.
        g.grab_hdr = [this, hdr_works](std::size_t i) -> Result<CapturedImage> {
            calls.push_back("hdr " + std::to_string(i));
            if (!hdr_works) return fail("DuplicateOutput1 failed");
            return solid(0, 0, 3, 2, 20);  // placed at the output's corner whatever its own x, y
        };
        g.on_hdr_fallback = [this](std::size_t i, std::string_view e) {
            calls.push_back("fallback " + std::to_string(i) + ": " + std::string(e));
        };
        return g;
    }
};

// Left monitor 4×3 at (-4, 1), primary 5×4 at (0, 0): virtual screen (-4, 0) 9×4, a gap at (-4..-1, 0).
const VirtualScreen screen{-4, 0, 9, 4};

TEST(CaptureAssemble, PlacesOutputsAtNegativeOriginAndLeavesGapsEmpty) {
    // The numbers are left, top, right and bottom, with right and bottom exclusive, then the HDR
    // flag. {-4, 1, 0, 4} is 0 - (-4) = 4 wide and 4 - 1 = 3 high, which gives the logged "4x3".
    const OutputPlacement outputs[] = {{-4, 1, 0, 4, false}, {0, 0, 5, 4, false}};
    Recorder rec;
    const auto img = assemble_virtual_screen(screen, outputs, rec.grabbers(true));
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(img->x, -4);
    EXPECT_EQ(img->y, 0);
    EXPECT_EQ(img->width, 9u);
    EXPECT_EQ(img->height, 4u);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"gdi -4,1 4x3", "gdi 0,0 5x4"}));
    EXPECT_EQ(tag_at(*img, -4, 1), 10);
    EXPECT_EQ(tag_at(*img, -1, 3), 10);
    EXPECT_EQ(tag_at(*img, 4, 0), 10);
    for (std::int32_t x = -4; x < 0; ++x) EXPECT_EQ(alpha_at(*img, x, 0), 0) << x;  // the gap
}

TEST(CaptureAssemble, HdrOutputUsesItsGrabOrFallsBackToGdi) {
    const OutputPlacement outputs[] = {{-4, 1, 0, 4, true}, {0, 0, 5, 4, false}};
    {
        Recorder rec;
        const auto img = assemble_virtual_screen(screen, outputs, rec.grabbers(true));
        ASSERT_TRUE(img) << img.error();
        EXPECT_EQ(rec.calls, (std::vector<std::string>{"hdr 0", "gdi 0,0 5x4"}));
        // The frame covers x from -4 to -2 and y from 1 to 2, so (-2, 2) is its last pixel. It is
        // smaller than the 4×3 output, and the rest of that output keeps alpha 0.
        EXPECT_EQ(tag_at(*img, -4, 1), 20);  // the 3×2 frame at the output's corner
        EXPECT_EQ(tag_at(*img, -2, 2), 20);
        EXPECT_EQ(alpha_at(*img, -1, 3), 0);  // outside the frame: nothing copied
    }
    {
        Recorder rec;
        const auto img = assemble_virtual_screen(screen, outputs, rec.grabbers(false));
        ASSERT_TRUE(img) << img.error();
        // The failure is reported with the output's index and error text before GDI grabs the same
        // output. The remaining output is captured as usual.
        EXPECT_EQ(rec.calls, (std::vector<std::string>{"hdr 0", "fallback 0: DuplicateOutput1 failed",
                                                        "gdi -4,1 4x3", "gdi 0,0 5x4"}));
        // (-1, 3) stayed empty with the smaller HDR frame; the GDI grab fills the output's full
        // rectangle.
        EXPECT_EQ(tag_at(*img, -1, 3), 10);
    }
    {
        // Without a duplication grab at all every output is GDI.
        Recorder rec;
        OutputGrabbers g = rec.grabbers(true);
        // An empty function means no HDR grab is tried, so the log holds no fallback entry either,
        // although the first output is marked HDR.
        g.grab_hdr = nullptr;
        ASSERT_TRUE(assemble_virtual_screen(screen, outputs, g));
        EXPECT_EQ(rec.calls, (std::vector<std::string>{"gdi -4,1 4x3", "gdi 0,0 5x4"}));
    }
}

TEST(CaptureAssemble, FailuresEndTheCapture) {
    Recorder rec;
    OutputGrabbers g = rec.grabbers(true);
    const OutputPlacement outputs[] = {{0, 0, 5, 4, false}, {-4, 1, 0, 4, false}};

    // A zero width and a negative height end in the same error.
    EXPECT_EQ(assemble_virtual_screen({0, 0, 0, 4}, outputs, g).error(), "Virtual screen has zero size");
    EXPECT_EQ(assemble_virtual_screen({0, 0, 9, -1}, outputs, g).error(), "Virtual screen has zero size");

    g.grab_gdi = [](std::int32_t, std::int32_t, std::int32_t, std::int32_t) -> Result<CapturedImage> {
        return fail("BitBlt failed");
    };
    // The grabber's own error text comes back unchanged.
    EXPECT_EQ(assemble_virtual_screen(screen, outputs, g).error(), "BitBlt failed");

    // A layer whose pixel list is shorter than its size says.
    g.grab_gdi = [](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) -> Result<CapturedImage> {
        // The first output is 5×4 and needs 80 bytes; the list is cut to 4 while width and height
        // stay. The error has the same text blit_layer gives for a short pixel list.
        CapturedImage img = solid(x, y, w, h, 1);
        img.bgra =
            PixelBuffer(std::vector<std::uint8_t>(img.bgra.bytes().begin(), img.bgra.bytes().begin() + 4));
        return img;
    };
    EXPECT_EQ(assemble_virtual_screen(screen, outputs, g).error(), "Pin layer out of bounds");
}

TEST(CaptureAssemble, OutputsWithoutAreaAreSkipped) {
    // The first output has no width. The second has right and bottom before left and top, so it
    // measures -2 by -2; the product of the sides would be a positive 4, which is why an area
    // alone could not rule it out. Neither one reaches a grabber.
    const OutputPlacement outputs[] = {{0, 0, 0, 4, false}, {3, 3, 1, 1, false}, {0, 0, 5, 4, false}};
    Recorder rec;
    ASSERT_TRUE(assemble_virtual_screen(screen, outputs, rec.grabbers(true)));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"gdi 0,0 5x4"}));
}

TEST(CaptureAssemble, AnyHdrOutput) {
    const OutputPlacement sdr[] = {{0, 0, 1, 1, false}, {1, 0, 2, 1, false}};
    // The HDR output comes second, so a look at the first one is not enough. An empty list counts
    // as having none.
    const OutputPlacement mixed[] = {{0, 0, 1, 1, false}, {1, 0, 2, 1, true}};
    EXPECT_FALSE(any_hdr_output({}));
    EXPECT_FALSE(any_hdr_output(sdr));
    EXPECT_TRUE(any_hdr_output(mixed));
}

}  // namespace
}  // namespace velmora
