// setup_test.cpp: the record's set-up from a grab: the clean canvas is the grab's own pixels (no copy),
// one pass over the pool makes the dimmed canvas and the first frame exactly as the plain dimming
// definition does, a pin is pasted premultiplied and clipped, and the pool's helpers can be started
// ahead of the first run.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "overlay/frame.h"
#include "overlay/frame_pool.h"
#include "overlay/overlay_state.h"

namespace velmora {
namespace {

// Opaque noise in the grab's byte order, of an odd width and large enough (over 262,144 pixels) for the
// pass to be split over the pool.
CapturedImage noise_grab(std::uint32_t w, std::uint32_t h, unsigned seed) {
    CapturedImage img = CapturedImage::blank(w, h, -7, 3);
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < img.bgra.size(); ++i) img.bgra[i] = (i % 4 == 3) ? 255 : std::uint8_t(rng());
    return img;
}

std::vector<std::uint8_t> canvas_bytes(const Canvas& c) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < c.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(c.row(y));
        out.insert(out.end(), row, row + std::size_t(c.width()) * 4);
    }
    return out;
}

TEST(OverlaySetUp, TheGrabBecomesTheCleanCanvasAndOnePassMakesTheDimmedCanvasAndFirstFrame) {
    constexpr std::uint32_t w = 1283, h = 411;
    FramePool pool(4);
    pool.start_helpers();
    for (const bool into_dib : {true, false}) {
        SCOPED_TRACE(into_dib ? "frame over a DIB's pixels" : "frame of its own");
        CapturedImage grab = noise_grab(w, h, 5);
        const std::vector<std::uint8_t> captured(grab.bgra.bytes().begin(), grab.bgra.bytes().end());
        const std::uint8_t* grab_memory = grab.bgra.data();
        std::vector<std::uint8_t> dib(into_dib ? std::size_t(w) * h * 4 : 0, 0x33);

        auto built = build_overlay_state(std::move(grab), OverlayRequest{}, 1.0f, dib, &pool);
        ASSERT_TRUE(built) << built.error();
        const OverlayState& s = *built;
        EXPECT_EQ(s.origin, (IPoint{-7, 3}));
        EXPECT_EQ(s.clean_canvas.data(), grab_memory) << "the clean canvas must be the grab, not a copy";
        EXPECT_EQ(canvas_bytes(s.clean_canvas), captured);
        // Read by channel name, the grab's B, G, R, A bytes are the canvas pixel.
        EXPECT_EQ(s.clean_canvas.pixel(1, 0), (PremulPixel{captured[6], captured[5], captured[4], 255}));

        std::vector<std::uint8_t> dimmed = captured;
        dim_pixels_reference(dimmed);
        EXPECT_TRUE(canvas_bytes(s.dimmed_canvas) == dimmed);
        EXPECT_TRUE(canvas_bytes(s.frame_canvas) == dimmed);
        EXPECT_EQ(s.frame_canvas.data() == dib.data(), into_dib);
        EXPECT_TRUE(s.frame_is_dimmed);
    }
}

TEST(OverlaySetUp, DimmingIntoCanvasesOfAnotherSizeWritesNothing) {
    const Canvas clean = *Canvas::create(8, 8);
    Canvas dimmed = *Canvas::create(8, 8), frame = *Canvas::create(8, 9);
    frame.fill(Rgba{1, 2, 3, 255});
    dimmed.fill(Rgba{1, 2, 3, 255});
    EXPECT_FALSE(dim_canvas_into(clean, dimmed, frame, nullptr));
    EXPECT_EQ(dimmed.pixel(0, 0), (PremulPixel{1, 2, 3, 255}));
}

TEST(OverlaySetUp, APinReachingPastTheEdgeIsPastedPremultipliedAndClipped) {
    // A 4 x 3 pin, half transparent, at (-2, 298) of a 400 x 300 capture: only its rows 0-1 and columns
    // 2-3 land.
    constexpr std::uint32_t pw = 4, ph = 3;
    std::vector<std::uint8_t> pin;
    for (std::uint32_t i = 0; i < pw * ph; ++i) pin.insert(pin.end(), {200, 100, std::uint8_t(10 * i), 128});
    OverlayRequest request;
    request.pin_edit = PinEditSource{pin, pw, ph, -2, 298, pw, ph, 0};
    CapturedImage grab = CapturedImage::blank(400, 300);
    for (std::size_t i = 0; i < grab.bgra.size(); i += 4) {
        grab.bgra[i] = 30, grab.bgra[i + 1] = 60, grab.bgra[i + 2] = 90, grab.bgra[i + 3] = 255;
    }
    auto built = build_overlay_state(std::move(grab), request, 1.0f);
    ASSERT_TRUE(built) << built.error();
    const PremulPixel capture{90, 60, 30, 255};
    for (const Canvas* c : {&built->clean_canvas, &built->dimmed_canvas, &built->frame_canvas}) {
        for (int y = 296; y < 300; ++y) {
            for (int x = 0; x < 4; ++x) {
                SCOPED_TRACE(testing::Message() << x << "," << y);
                const int px = x + 2, py = y - 298;
                if (px < int(pw) && py >= 0 && py < int(ph)) {
                    const std::uint8_t* p = &pin[(std::size_t(py) * pw + std::size_t(px)) * 4];
                    EXPECT_EQ(c->pixel(x, y), premultiply(Rgba{p[0], p[1], p[2], p[3]}));
                } else {
                    EXPECT_EQ(c->pixel(x, y), capture);
                }
            }
        }
    }
}

TEST(FramePool, HelpersStartedAheadServeTheFirstRun) {
    FramePool pool(4);
    pool.start_helpers();
    EXPECT_EQ(pool.helpers_started(), 3u);
    pool.start_helpers();  // once is enough
    EXPECT_EQ(pool.helpers_started(), 3u);
    std::vector<int> hits(64, 0);
    pool.run(split_even(hits.size(), 8), [&](IndexRange r) {
        for (std::size_t i = r.begin; i < r.end; ++i) ++hits[i];
    });
    EXPECT_EQ(hits, std::vector<int>(64, 1));
    EXPECT_EQ(pool.helpers_started(), 3u);
}

}  // namespace
}  // namespace velmora
