// image_encode.h: the three encoders of the program's image files, each turning a straight RGBA image
// into the bytes of a complete file in memory. PNG is the program's own writer (parallel deflate over
// zlib), JPEG is libjpeg-turbo, WebP is libwebp's lossless encoder. Errors are the encoder's own texts.
#pragma once

#include <cstdint>
#include <vector>

#include "common/result.h"
#include "output/rgba_image.h"

namespace velmora {

enum class PngFilter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4, Adaptive = 5 };
enum class PngStrategy : std::uint8_t { Default, Filtered, Rle };

struct PngSettings {
    int zlib_level = 1;  // 0 ... 9
    PngStrategy strategy = PngStrategy::Default;
    // Adaptive picks, per row, the filter whose output has the smallest sum of absolute byte values.
    PngFilter filter = PngFilter::Adaptive;
    // Bands of rows deflated side by side; 0 means one per hardware thread. Each band is primed with the
    // last 32 KiB of the band before it, so splitting costs little size.
    unsigned threads = 0;
};

// What image files and the clipboard's "PNG" use: fast enough that a 4K clipboard copy stays well under
// 150 ms on an 8-core machine, within a few per cent of zlib level 6 in size (bench/output_bench.cpp).
inline constexpr PngSettings kFastPngSettings{};
// Debug frames: written rarely, so the usual zlib level 6.
inline constexpr PngSettings kLevel6PngSettings{.zlib_level = 6};

// An 8-bit RGBA PNG (signature, IHDR, IDAT chunks, IEND). Fails for an empty image, a side above the
// format's 2^31 - 1, or when memory runs out.
Result<std::vector<std::uint8_t>> encode_png(const StraightRgbaImage& image,
                                             const PngSettings& settings = kFastPngSettings);

enum class ChromaSubsampling : std::uint8_t { None444, Half420 };

struct JpegSettings {
    int quality = 90;  // libjpeg's 1 ... 100 scale
    ChromaSubsampling subsampling = ChromaSubsampling::None444;
};

// Baseline JFIF with the standard Huffman tables; alpha is ignored. A JPEG frame header holds at most
// 65,535 per side: larger images fail before anything is encoded.
inline constexpr std::uint32_t kMaxJpegSide = 65535;
Result<std::vector<std::uint8_t>> encode_jpeg(const StraightRgbaImage& image, const JpegSettings& settings = {});

// Lossless VP8L in a RIFF "WEBP" container with alpha kept, and the colour under fully transparent pixels
// kept too (libwebp's simple lossless call would change it). Sides 1 ... 16,384; outside, the error is
// "Invalid dimensions".
inline constexpr std::uint32_t kMaxWebpSide = 16384;
Result<std::vector<std::uint8_t>> encode_webp_lossless(const StraightRgbaImage& image);

}  // namespace velmora
