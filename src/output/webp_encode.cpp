// webp_encode.cpp: lossless WebP through libwebp's advanced interface, the one that can keep the colour
// under fully transparent pixels (config.exact).
#include <webp/encode.h>

#include <new>

#include "output/image_encode.h"

namespace velmora {
namespace {

// Codes without a case of their own share the default text. The results are string literals, so
// they outlive the picture that held the code.
const char* webp_error_text(WebPEncodingError e) {
    switch (e) {
        case VP8_ENC_ERROR_OUT_OF_MEMORY:
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_ENC_ERROR_NULL_PARAMETER:
            return "null parameter";
        case VP8_ENC_ERROR_INVALID_CONFIGURATION:
            return "invalid configuration";
        case VP8_ENC_ERROR_BAD_DIMENSION:
            return "Invalid dimensions";
        case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
        case VP8_ENC_ERROR_PARTITION_OVERFLOW:
            return "partition overflow";
        case VP8_ENC_ERROR_BAD_WRITE:
            return "write error";
        case VP8_ENC_ERROR_FILE_TOO_BIG:
            return "file too big";
        case VP8_ENC_ERROR_USER_ABORT:
            return "aborted";
        default:
            return "encoding failed";
    }
}

// Frees the pixel buffer on every return path of the encoder. Copying is deleted because two
// copies would free the same buffer.
struct Picture {
    WebPPicture pic;
    Picture() { WebPPictureInit(&pic); }
    ~Picture() { WebPPictureFree(&pic); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
};

// Owns the output buffer that WebPMemoryWrite grows; the same copy rule applies.
struct MemoryWriter {
    WebPMemoryWriter w;
    MemoryWriter() { WebPMemoryWriterInit(&w); }
    ~MemoryWriter() { WebPMemoryWriterClear(&w); }
    MemoryWriter(const MemoryWriter&) = delete;
    MemoryWriter& operator=(const MemoryWriter&) = delete;
};

}  // namespace

Result<std::vector<std::uint8_t>> encode_webp_lossless(const StraightRgbaImage& image) {
    // The limits are checked before the sizes are narrowed to int.
    if (image.width() < 1 || image.width() > kMaxWebpSide || image.height() < 1 ||
        image.height() > kMaxWebpSide)
        return fail("Invalid dimensions");
    WebPConfig config;
    // Fills in the defaults, so it has to run before the fields below are set.
    if (!WebPConfigInit(&config)) return fail("libwebp version mismatch");
    config.lossless = 1;
    config.exact = 1;
    // Effort: on a 4K screenshot, method 1 at quality 25 is 1.5 % larger than libwebp's default (method 4,
    // quality 75) in 60 % of its time; method 0 is four times faster but larger than our PNG
    // (bench/output_bench.cpp).
    config.method = 1;
    // In lossless mode quality sets the compression effort and does not change any pixel.
    config.quality = 25;
    config.thread_level = 1;
    if (!WebPValidateConfig(&config)) return fail("invalid configuration");

    Picture p;
    // use_argb and both sizes must be set before the import, which allocates by them; without
    // use_argb it would convert to YUV and lose colour.
    p.pic.use_argb = 1;
    p.pic.width = static_cast<int>(image.width());
    p.pic.height = static_cast<int>(image.height());
    // The pixels are copied into the picture's own buffer, with the stride as the step between
    // rows in bytes.
    if (!WebPPictureImportRGBA(&p.pic, image.data(), static_cast<int>(image.stride())))
        return fail("out of memory");
    MemoryWriter out;
    p.pic.writer = WebPMemoryWrite;
    // The writer callback finds its buffer through custom_ptr, so `out` has to live until
    // WebPEncode returns.
    p.pic.custom_ptr = &out.w;
    if (!WebPEncode(&config, &p.pic)) return fail(webp_error_text(p.pic.error_code));
    // The vector's allocation can throw; catching it here keeps the failure in the Result like the
    // others.
    try {
        return std::vector<std::uint8_t>(out.w.mem, out.w.mem + out.w.size);
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}

}  // namespace velmora
