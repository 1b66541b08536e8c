// rgba_image.cpp: building straight RGBA images, from raw bytes or by demultiplying a canvas.
#include "output/rgba_image.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <new>
#include <system_error>
#include <thread>

#include "render/canvas.h"

namespace velmora {

// Builds images whose buffer always matches their dimensions, using this count to check them. The
// limit is tested by division before multiplying, so the product itself never wraps; a zero height
// gives 0. create allocates and from_rgba adopts a buffer, while from_canvas calls create and then
// fills the rows in parallel bands.
std::optional<std::size_t> rgba_byte_count(std::uint32_t width, std::uint32_t height) {
    constexpr std::size_t max = std::numeric_limits<std::size_t>::max();
    const std::size_t row = std::size_t{width} * 4;  // cannot overflow a 64-bit size_t
    if (height != 0 && row > max / height) return std::nullopt;
    return row * height;
}

Result<StraightRgbaImage> StraightRgbaImage::create(std::uint32_t width, std::uint32_t height) {
    const auto n = rgba_byte_count(width, height);
    if (!n) return fail(fmt::format("image size {} x {} is too large", width, height));
    StraightRgbaImage image;
    try {
        // resize zero-fills, which gives transparent black. The dimensions are set only once it
        // has succeeded.
        image.pixels_.resize(*n);
    } catch (const std::bad_alloc&) {
        return fail(fmt::format("out of memory for a {} x {} image", width, height));
    } catch (const std::length_error&) {
        return fail(fmt::format("image size {} x {} is too large", width, height));
    }
    image.width_ = width;
    image.height_ = height;
    return image;
}

Result<StraightRgbaImage> StraightRgbaImage::from_rgba(std::vector<std::uint8_t> pixels, std::uint32_t width,
                                                       std::uint32_t height) {
    const auto n = rgba_byte_count(width, height);
    // The size must match exactly, so row can index the buffer without checks. An empty vector
    // passes for a zero dimension.
    if (!n || *n != pixels.size())
        return fail(fmt::format("{} bytes do not make a {} x {} RGBA image", pixels.size(), width, height));
    StraightRgbaImage image;
    image.pixels_ = std::move(pixels);
    image.width_ = width;
    image.height_ = height;
    return image;
}

Result<StraightRgbaImage> StraightRgbaImage::from_canvas(const Canvas& canvas) {
    if (auto st = canvas.status(); !st) return fail(st.error());
    auto image =
        create(static_cast<std::uint32_t>(canvas.width()), static_cast<std::uint32_t>(canvas.height()));
    if (!image) return image;
    // The overlay hands its canvas over on the UI thread: a 4K frame in bands on a few threads keeps that
    // hand-over short. Small images are not worth a thread.
    const int h = canvas.height();
    const unsigned threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    // 1920 x 1080 is 2,073,600 pixels, above the 1,048,576 limit, so it is split; 1000 x 1000
    // stays on the calling thread. The product is formed in size_t to avoid int overflow.
    const int bands = std::size_t(canvas.width()) * h < (1u << 20) ? 1 : static_cast<int>(threads);
    auto convert_rows = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            convert::premul_to_rgba_fast(canvas.row(y), image->row(y), canvas.width());
    };
    {
        std::vector<std::jthread> pool;
        // Starts at 1 because the calling thread converts band 0 itself. Bands write separate
        // rows, so no lock is needed.
        for (int b = 1; b < bands; ++b) {
            try {
                pool.emplace_back(convert_rows, h * b / bands, h * (b + 1) / bands);
            } catch (const std::system_error&) {
                // When a thread cannot be started its rows are converted here, so none are left
                // blank.
                convert_rows(h * b / bands, h * (b + 1) / bands);
            }
        }
        // Leaving this scope joins the pool, so the image is complete before it is returned.
        convert_rows(0, h / bands);
    }
    return image;
}

}  // namespace velmora
