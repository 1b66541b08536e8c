// clipboard_image.cpp: the PNG, CF_DIB and CF_BITMAP readers of a pin from the clipboard.
#include "pin/clipboard_image.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "render/canvas.h"
#include "render/image_asset.h"

namespace velmora {
namespace {

// Turns three kinds of clipboard image data into straight RGBA pixels and returns an error for
// what it does not take. The PNG path hands the side and pixel limits to the decoder, while the
// two raw-pixel paths ask clipboard_image_size_ok themselves. The DIB path first reads the header
// fields, then finds where the rows start and proves that they fit in the data, and only then
// creates the image and copies. No state is kept between calls.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint64_t kInfoHeaderSize = 40;

// Builds the value low byte first from single bytes, so the data needs no alignment. There is no
// bounds check here: the caller must already know that four bytes exist at `at`.
std::uint32_t u32_at(std::span<const std::uint8_t> d, std::size_t at) {
    return std::uint32_t{d[at]} | std::uint32_t{d[at + 1]} << 8 | std::uint32_t{d[at + 2]} << 16 |
           std::uint32_t{d[at + 3]} << 24;
}
std::uint16_t u16_at(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}

}  // namespace

// The sides are tested before the product, so the multiplication only sees small values and cannot
// wrap. For example, 8192 x 8193 is 67,117,056 pixels, above the limit of 67,108,864, and is
// refused.
bool clipboard_image_size_ok(std::uint64_t width, std::uint64_t height) {
    constexpr std::uint64_t side = static_cast<std::uint64_t>(Canvas::kMaxSide);
    return width >= 1 && height >= 1 && width <= side && height <= side &&
           width * height <= kMaxClipboardPixels;
}

Result<StraightRgbaImage> decode_clipboard_png(std::span<const std::uint8_t> data) {
    auto decoded =
        decode_png_straight(data, static_cast<std::uint32_t>(Canvas::kMaxSide), kMaxClipboardPixels);
    if (!decoded) return fail(decoded.error());
    return StraightRgbaImage::from_rgba(std::move(decoded->pixels), decoded->width, decoded->height);
}

Result<StraightRgbaImage> parse_clipboard_dib(std::span<const std::uint8_t> data) {
    const std::uint64_t size = data.size();
    if (size < kInfoHeaderSize) return fail("DIB: shorter than its header");
    const std::uint64_t header = u32_at(data, 0);
    // The header gives its own length, and that length decides where the rows begin, so it may not
    // reach past the data.
    if (header < kInfoHeaderSize || size < header + 4) return fail("DIB: bad header size");
    const auto width = static_cast<std::int32_t>(u32_at(data, 4));
    const auto height = static_cast<std::int32_t>(u32_at(data, 8));
    const std::uint16_t planes = u16_at(data, 12), bits = u16_at(data, 14);
    const std::uint32_t compression = u32_at(data, 16);
    const std::uint64_t colours_used = u32_at(data, 32);
    // A negative height is valid and means top-down rows. INT32_MIN is refused along with zero
    // because it has no positive 32-bit counterpart.
    if (width <= 0 || height == 0 || height == INT32_MIN) return fail("DIB: bad size");
    if (planes != 1) return fail("DIB: more than one plane");
    const bool masks = compression == kBiBitfields;
    if (!(bits == 32 && (compression == kBiRgb || masks)) && !(bits == 24 && compression == kBiRgb))
        return fail("DIB: unsupported pixel format");
    const std::uint64_t w = static_cast<std::uint64_t>(width);
    const std::uint64_t h = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(height)));
    if (!clipboard_image_size_ok(w, h)) return fail("DIB: image size above the limit");

    // Rows begin after the header, the three masks a 40-byte header is followed by, and a colour table.
    std::uint64_t offset = header;
    if (masks) {
        // The masks follow a 40-byte header and sit inside the larger ones, at the same place.
        if (header == kInfoHeaderSize) offset += 12;
        // The masks occupy bytes 40 to 51 in both layouts, so 52 bytes must exist before they are
        // read.
        if (size < 52) return fail("DIB: the colour masks are missing");
        // Only the plain order is read as B, G, R: other masks would need a different reading.
        if (u32_at(data, 40) != 0x00FF0000u || u32_at(data, 44) != 0x0000FF00u ||
            u32_at(data, 48) != 0x000000FFu)
            return fail("DIB: unsupported colour masks");
    }
    // The cap keeps the table at 262,144 bytes or less. Its entries are only skipped, since 24-bit
    // and 32-bit pixels hold their colours directly.
    if (colours_used > (std::uint64_t{1} << 16)) return fail("DIB: bad colour table");
    offset += colours_used * 4;
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, and (15 + 3) /
    // 4 * 4 gives 16.
    const std::uint64_t stride = (w * bits / 8 + 3) / 4 * 4;
    // The offset is compared first because size - offset is unsigned and would wrap if the offset
    // were larger.
    if (offset > size || stride * h > size - offset) return fail("DIB: shorter than its rows");

    auto image = StraightRgbaImage::create(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    if (!image) return fail(image.error());
    const std::uint8_t* rows = data.data() + offset;
    const std::size_t bpp = bits / 8;
    bool use_alpha = false;
    if (bits == 32) {
        // When these bytes are all 0 the whole image is made opaque; taken as alpha, they would
        // make it invisible.
        for (std::uint64_t x = 0; x < std::min<std::uint64_t>(w, 64); ++x)
            if (rows[x * 4 + 3] != 0) use_alpha = true;
    }
    for (std::uint64_t r = 0; r < h; ++r) {
        // Bottom-up data is flipped here: with a height of 3, output row 0 reads stored row 2.
        const std::uint64_t stored = height > 0 ? h - 1 - r : r;
        const std::uint8_t* src = rows + stored * stride;
        std::uint8_t* dst = image->row(static_cast<std::uint32_t>(r));
        for (std::uint64_t x = 0; x < w; ++x, src += bpp, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = use_alpha ? src[3] : 255;
        }
    }
    return image;
}

Result<StraightRgbaImage> opaque_rgba_from_bgrx(std::vector<std::uint8_t> bgrx, std::uint32_t width,
                                                std::uint32_t height) {
    if (!clipboard_image_size_ok(width, height)) return fail("bitmap: image size above the limit");
    // The bytes are still in B, G, R, X order at this point; the loop below swaps them inside the
    // image.
    auto image = StraightRgbaImage::from_rgba(std::move(bgrx), width, height);
    if (!image) return image;
    std::uint8_t* p = image->data();
    for (std::size_t i = 0, n = std::size_t{width} * height; i < n; ++i, p += 4) {
        std::swap(p[0], p[2]);
        p[3] = 255;
    }
    return image;
}

}  // namespace velmora
