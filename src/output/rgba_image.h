// rgba_image.h: `StraightRgbaImage`, the one image type every output path (files, clipboard, jobs)
// takes. Its alpha state is in its name: straight, never premultiplied, so a codec or the clipboard uses
// the bytes as they stand and nothing is demultiplied twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"

namespace velmora {

class Canvas;

// 4 bytes per pixel R, G, B, A with straight alpha; rows top-down with no padding (stride = 4 x width).
// Unlike a Canvas it has no rasteriser limit on its sides, so a long screenshot taller than 32,767 pixels
// fits. Move-only: an output job owns its image and frees it when it ends.
class StraightRgbaImage {
  public:
    // A transparent-black image. Fails when 4 x width x height does not fit in memory's address range.
    static Result<StraightRgbaImage> create(std::uint32_t width, std::uint32_t height);
    // Takes the bytes as they are; fails unless there are exactly 4 x width x height of them.
    static Result<StraightRgbaImage> from_rgba(std::vector<std::uint8_t> pixels, std::uint32_t width,
                                               std::uint32_t height);
    // Demultiplies the canvas once, here (opaque pixels come out unchanged).
    static Result<StraightRgbaImage> from_canvas(const Canvas& canvas);

    StraightRgbaImage() = default;
    StraightRgbaImage(StraightRgbaImage&&) noexcept = default;
    StraightRgbaImage& operator=(StraightRgbaImage&&) noexcept = default;
    StraightRgbaImage(const StraightRgbaImage&) = delete;
    StraightRgbaImage& operator=(const StraightRgbaImage&) = delete;

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    std::size_t stride() const { return std::size_t{width_} * 4; }
    const std::uint8_t* data() const { return pixels_.data(); }
    std::uint8_t* data() { return pixels_.data(); }
    const std::uint8_t* row(std::uint32_t y) const { return pixels_.data() + y * stride(); }
    std::uint8_t* row(std::uint32_t y) { return pixels_.data() + y * stride(); }
    std::span<const std::uint8_t> bytes() const { return pixels_; }

  private:
    std::vector<std::uint8_t> pixels_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

// 4 x width x height, or none when the product overflows size_t.
std::optional<std::size_t> rgba_byte_count(std::uint32_t width, std::uint32_t height);

}  // namespace velmora
