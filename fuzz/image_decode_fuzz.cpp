// Fuzzes the image decoders as the asset loader calls them for a file of unknown type (PNG, then JPEG,
// then WebP, the first that succeeds): any bytes decode or fail without a crash or a hang, and whatever
// decodes is a well-formed premultiplied raster within the side limit. Run it with -malloc_limit_mb just
// above the largest raster (8192 x 8192 x 4 bytes = 256 MiB) so any larger allocation is reported.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "render/image_asset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    const auto canvas = decode_image_bytes(std::span<const std::uint8_t>(data, size), ImageFormat::Unknown);
    if (!canvas) {
        if (canvas.error().empty()) std::abort();
        return 0;
    }
    if (canvas->width() < 1 || canvas->height() < 1 || canvas->width() > int(kMaxImageSide) ||
        canvas->height() > int(kMaxImageSide))
        std::abort();
    for (int y = 0; y < canvas->height(); ++y) {
        for (int x = 0; x < canvas->width(); ++x) {
            const PremulPixel p = canvas->pixel(x, y);
            if (p.r > p.a || p.g > p.a || p.b > p.a) std::abort();
        }
    }
    return 0;
}
