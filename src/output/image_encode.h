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
    int zlib_level = 4;  // 0 ... 9
    // Filtered (libpng's default for filtered rows) makes zlib's lazy levels (4 ... 9) code short
    // matches as literals, which filtered image rows reward.
    PngStrategy strategy = PngStrategy::Filtered;
    // Adaptive picks, per row, the filter whose output has the smallest sum of absolute byte values.
    PngFilter filter = PngFilter::Adaptive;
    // Threads deflating bands of rows side by side; 0 means one per hardware thread. Each band is primed
    // with the last 32 KiB of the rows before it, so splitting costs almost no size.
    unsigned threads = 0;
};

// What image files and the clipboard's "PNG" use: zlib level 4 with the Filtered strategy on every
// hardware thread. On a 3840 x 2160 screenshot that is about 3 % larger than libpng's level 6, 0.6 of
// its time on one thread and a seventeenth on 15; levels 1 to 3 save about a third of the time but are
// 20 to 27 % larger than level 6 (bench/output_bench.cpp has the figures).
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

// Baseline JFIF with the standard Huffman tables; alpha is ignored. A JPEG frame header could hold 65,535
// per side, libjpeg-turbo encodes at most 65,500: larger images fail before anything is encoded.
inline constexpr std::uint32_t kMaxJpegSide = 65500;
Result<std::vector<std::uint8_t>> encode_jpeg(const StraightRgbaImage& image,
                                              const JpegSettings& settings = {});

// Lossless VP8L in a RIFF "WEBP" container with alpha kept, and the colour under fully transparent pixels
// kept too (libwebp's simple lossless call would change it). Sides 1 ... 16,383 (libwebp's limit, one
// below what the lossless bitstream could describe); outside, the error is
// "Invalid dimensions".
inline constexpr std::uint32_t kMaxWebpSide = 16383;
Result<std::vector<std::uint8_t>> encode_webp_lossless(const StraightRgbaImage& image);

}  // namespace velmora
