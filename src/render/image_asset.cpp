// image_asset.cpp: the PNG, JPEG and WebP decoders behind image assets, the file-keyed asset cache and
// the conversions to premultiplied pixels.
//
// libpng and libjpeg report errors by longjmp. Each decoder therefore keeps its state in a record owned
// by the calling C++ frame and runs the library calls in small functions that hold setjmp and nothing
// with a destructor, so a longjmp never skips a C++ object's clean-up.
#include "render/image_asset.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <csetjmp>
// clang-format on
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <system_error>

#include "common/num.h"

namespace velmora {

namespace {

// Takes 64 bits so that unsigned sizes from the different libraries widen without loss. Zero
// counts as out of range, which lets the WebP code clamp a negative size to 0 and have it refused
// here.
bool side_in_range(std::uint64_t v) { return v >= 1 && v <= kMaxImageSide; }

std::string size_error(const char* format, std::uint64_t w, std::uint64_t h) {
    return std::string(format) + " image size " + std::to_string(w) + " x " + std::to_string(h) +
           " is outside 1 to " + std::to_string(kMaxImageSide) + " pixels per side";
}

// Straight RGBA bytes at the start of each row, converted in place into the row's canvas words (both are
// 4 bytes per pixel, read before written).
void premultiply_rows_in_place(Canvas& canvas) {
    for (int y = 0; y < canvas.height(); ++y)
        convert::rgba_to_premul_fast(reinterpret_cast<const std::uint8_t*>(canvas.row(y)), canvas.row(y),
                                     canvas.width());
}

// ---- PNG --------------------------------------------------------------------------------------------

struct PngDecode {
    // The caller's bytes are borrowed, so they must outlive the record. The invariant pos <=
    // bytes.size() holds throughout, because png_on_read checks the remainder before it advances.
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
    // A fixed buffer rather than a std::string: png_on_error fills it immediately before jumping,
    // and nothing with a destructor may be live there.
    char error[256] = "";
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0, height = 0;

    // Runs on every return from a decoder, including those after a longjmp. The info struct is
    // created second, so it may still be null when the read struct exists.
    ~PngDecode() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// libpng requires its error callback not to return. The text is copied into the record first, cut
// to 255 characters if longer, and the jump then lands in whichever step function last called
// setjmp.
void png_on_error(png_structp png, png_const_charp message) {
    auto* d = static_cast<PngDecode*>(png_get_error_ptr(png));
    std::snprintf(d->error, sizeof d->error, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

// An empty callback is needed to keep warnings quiet; a null one would make libpng use its own
// handler, which prints to stderr.
void png_on_warning(png_structp, png_const_charp) {}

void png_on_read(png_structp png, png_bytep out, std::size_t count) {
    auto* d = static_cast<PngDecode*>(png_get_io_ptr(png));
    // Compares with the remaining length instead of adding count to pos, so a large count cannot
    // wrap around. With 10 bytes in all and pos at 8, a request for 4 fails because 4 > 2.
    if (count > d->bytes.size() - d->pos) png_error(png, "the file ends early");
    std::memcpy(out, d->bytes.data() + d->pos, count);
    d->pos += count;
}

// Chunks that only carry metadata: skipped unread, so a hostile profile or compressed text costs nothing.
constexpr png_byte kSkippedChunks[] = "iCCP\0iTXt\0tEXt\0zTXt\0sPLT\0eXIf";

// Second step of a PNG decode, after both structs exist: sets the source and the limits, then
// reads up to the first pixel data. False means that d.error holds the reason. The limits must be
// in place before png_read_info, since they act while it parses.
bool png_read_header(PngDecode& d, std::uint32_t max_side = kMaxImageSide) {
    // Each step function arms its own setjmp, because a jump into a function that has already
    // returned is undefined behaviour. A libpng error further down resumes here with a nonzero
    // value.
    if (setjmp(png_jmpbuf(d.png))) return false;
    // Reading starts at pos 0, so libpng goes over the eight signature bytes again even though the
    // decoder has already compared them.
    png_set_read_fn(d.png, &d, png_on_read);
    // A larger side makes png_read_info fail, so nothing is allocated for the pixels of such an
    // image.
    png_set_user_limits(d.png, max_side, max_side);
    png_set_chunk_malloc_max(d.png, kPngChunkLimit);
    // With a count of 0 this call only sets the default for chunks libpng does not know. The next
    // call is needed as well, to name chunks it would otherwise parse.
    png_set_keep_unknown_chunks(d.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    // Each entry is a four-letter name plus a zero byte. The array holds 29 written bytes and the
    // literal's final zero, so 30 / 5 gives 6 names; a name added to the list must keep that
    // five-byte step.
    png_set_keep_unknown_chunks(d.png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                                int(sizeof kSkippedChunks / 5));
    png_read_info(d.png, d.info);
    d.width = png_get_image_width(d.png, d.info);
    d.height = png_get_image_height(d.png, d.info);
    return true;
}

// Palette, low bit depths and transparency expand to 8-bit channels, 16-bit channels are stripped and a
// missing alpha is added as 255; with `grey_to_rgb` grey becomes RGB too, so every PNG arrives as straight
// 8-bit RGBA (the clipboard refuses grey images before it reads any pixel).
bool png_read_rgba_rows(PngDecode& d, png_bytepp rows, bool grey_to_rgb) {
    // Replaces the jump target set by png_read_header. The row array is owned by the caller, so a
    // jump back to here leaves it intact and it is released normally.
    if (setjmp(png_jmpbuf(d.png))) return false;
    // The transformations have to be requested before png_read_update_info, which recomputes the
    // output layout from them. Expansion also turns a transparent colour entry into real alpha, so
    // the add-alpha request below only affects images still without one.
    png_set_expand(d.png);
    png_set_strip_16(d.png);
    if (grey_to_rgb) png_set_gray_to_rgb(d.png);
    png_set_add_alpha(d.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);
    // png_read_image writes rowbytes into each row, while the callers provide exactly width x 4
    // bytes of pixels per row. This check keeps the two equal: a 10-pixel row must be 40 bytes. A
    // mismatch goes through png_error and so returns false from the setjmp above.
    if (png_get_bit_depth(d.png, d.info) != 8 || png_get_channels(d.png, d.info) != 4 ||
        png_get_rowbytes(d.png, d.info) != std::size_t{d.width} * 4)
        png_error(d.png, "unexpected output format");
    // Takes all row pointers at once because an interlaced image is filled in over several passes,
    // each revisiting rows of the whole picture.
    png_read_image(d.png, rows);
    return true;
}

// Reads the type stored in the header, so it is valid only after png_read_header has succeeded.
int png_header_color_type(PngDecode& d) { return png_get_color_type(d.png, d.info); }

// ---- JPEG -------------------------------------------------------------------------------------------

struct JpegDecode {
    // cinfo is given pointers to err, progress and the record itself, so a JpegDecode must stay at
    // one address for as long as the decoder is in use.
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    // libjpeg's format_message expects a buffer of JMSG_LENGTH_MAX characters. The text stays
    // empty when a step fails without a library error.
    char error[JMSG_LENGTH_MAX] = "";
    // Set only after jpeg_create_decompress has returned, so the destructor skips a decoder that
    // was not fully set up.
    bool created = false;

    ~JpegDecode() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

// Replaces libjpeg's default handler, which would end the whole process. The message is formatted
// before the jump, and the active step function then returns false.
[[noreturn]] void jpeg_on_error(j_common_ptr cinfo) {
    auto* d = static_cast<JpegDecode*>(cinfo->client_data);
    (*cinfo->err->format_message)(cinfo, d->error);
    std::longjmp(d->jump, 1);
}

// Warnings (corrupt data that the decoder works around) are not printed.
void jpeg_on_message(j_common_ptr) {}

// Called by libjpeg as decoding advances. A progressive JPEG can refine the picture in any number
// of scans, each costing work over the image, so a small file could take very long. Exactly
// kMaxJpegScans scans are still accepted; one more jumps out just as an error would.
void jpeg_on_progress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > kMaxJpegScans) {
        auto* d = static_cast<JpegDecode*>(cinfo->client_data);
        std::snprintf(d->error, sizeof d->error, "more than %d scans", kMaxJpegScans);
        std::longjmp(d->jump, 1);
    }
}

bool jpeg_read_header_step(JpegDecode& d, std::span<const std::uint8_t> bytes) {
    if (setjmp(d.jump)) return false;
    // The error manager and client_data come before jpeg_create_decompress, which may already
    // report an error through them. That call keeps these two fields and clears the rest of cinfo,
    // so the memory limit and progress monitor must be set after it.
    d.cinfo.err = jpeg_std_error(&d.err);
    d.err.error_exit = jpeg_on_error;
    d.err.output_message = jpeg_on_message;
    d.cinfo.client_data = &d;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    d.cinfo.mem->max_memory_to_use = kJpegWorkMemory;
    d.progress.progress_monitor = jpeg_on_progress;
    d.cinfo.progress = &d.progress;
    // The source points at the caller's bytes without copying them, so they must remain valid
    // until the last row is read. The narrowing cast relies on the ULONG_MAX check in
    // decode_jpeg_rgba.
    jpeg_mem_src(&d.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.cinfo, TRUE);
    return true;
}

// The canvas word in memory is B, G, R, A on little-endian machines and A, R, G, B on big-endian ones;
// libjpeg-turbo writes either directly, alpha 255 (JPEG has no transparency).
constexpr J_COLOR_SPACE kCanvasJpegSpace =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// Runs after the header step because jpeg_read_header fills in default output settings that would
// overwrite these. For a progressive file, jpeg_start_decompress takes in all scans, so the scan
// limit usually takes effect here.
bool jpeg_start_step(JpegDecode& d) {
    if (setjmp(d.jump)) return false;
    d.cinfo.out_color_space = kCanvasJpegSpace;
    // A scale of 1/1 keeps the output the same size as the canvas, which was allocated from the
    // header's dimensions.
    d.cinfo.scale_num = d.cinfo.scale_denom = 1;
    jpeg_start_decompress(&d.cinfo);
    return true;
}

// Decodes straight into the canvas rows. jpeg_read_scanlines advances output_scanline itself, so
// the loop has no counter of its own and each pass picks the next row.
bool jpeg_read_rows_step(JpegDecode& d, Canvas& canvas) {
    if (setjmp(d.jump)) return false;
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(canvas.row(int(d.cinfo.output_scanline)));
        // A memory source never suspends; a call that reads nothing would loop forever.
        if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1) return false;
    }
    return true;
}

}  // namespace

// ---- Decoders ---------------------------------------------------------------------------------------

Result<Canvas> decode_png_rgba(std::span<const std::uint8_t> bytes) {
    // The length test comes first because png_sig_cmp reads eight bytes.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return fail("PNG: not a PNG file");
    PngDecode d;
    d.bytes = bytes;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, png_on_error, png_on_warning);
    if (!d.png) return fail("PNG: cannot create the decoder");
    d.info = png_create_info_struct(d.png);
    if (!d.info) return fail("PNG: cannot create the decoder");
    if (!png_read_header(d)) return fail(std::string("PNG: ") + d.error);
    if (!side_in_range(d.width) || !side_in_range(d.height))
        return fail(size_error("PNG", d.width, d.height));
    auto canvas = new_image_canvas(d.width, d.height);
    if (!canvas) return fail("PNG: out of memory");
    std::vector<png_bytep> rows(d.height);
    // libpng writes straight RGBA directly into the canvas memory, which avoids a second pixel
    // buffer. Until premultiply_rows_in_place has run, the canvas does not hold valid canvas
    // pixels, so a failed read must not return it.
    for (png_uint_32 y = 0; y < d.height; ++y) rows[y] = reinterpret_cast<png_bytep>(canvas->row(int(y)));
    if (!png_read_rgba_rows(d, rows.data(), true)) return fail(std::string("PNG: ") + d.error);
    premultiply_rows_in_place(*canvas);
    return std::move(*canvas);
}

// Like decode_png_rgba, but keeps straight alpha in a tightly packed byte vector, applies the
// caller's limits in place of the image-asset ones, and refuses grey images.
Result<DecodedRgba> decode_png_straight(std::span<const std::uint8_t> bytes, std::uint32_t max_side,
                                        std::uint64_t max_pixels) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return fail("PNG: not a PNG file");
    PngDecode d;
    d.bytes = bytes;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, png_on_error, png_on_warning);
    if (!d.png) return fail("PNG: cannot create the decoder");
    d.info = png_create_info_struct(d.png);
    if (!d.info) return fail("PNG: cannot create the decoder");
    if (!png_read_header(d, max_side)) return fail(std::string("PNG: ") + d.error);
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass any pixel
    // limit.
    if (d.width == 0 || d.height == 0 || d.width > max_side || d.height > max_side ||
        std::uint64_t{d.width} * d.height > max_pixels)
        return fail("PNG: image size " + std::to_string(d.width) + " x " + std::to_string(d.height) +
                    " is above the limit");
    // Palette images carry the colour bit and pass; grey and grey-with-alpha do not. The test has
    // to precede the read, which leaves grey unconverted here and would reject its channel count
    // with a less helpful message.
    if ((png_header_color_type(d) & PNG_COLOR_MASK_COLOR) == 0) return fail("PNG: a grey image");
    DecodedRgba out;
    try {
        out.pixels.resize(std::size_t{d.width} * d.height * 4);
    } catch (const std::bad_alloc&) {
        return fail("PNG: out of memory");
    }
    std::vector<png_bytep> rows(d.height);
    for (png_uint_32 y = 0; y < d.height; ++y) rows[y] = out.pixels.data() + std::size_t{y} * d.width * 4;
    if (!png_read_rgba_rows(d, rows.data(), false)) return fail(std::string("PNG: ") + d.error);
    out.width = d.width;
    out.height = d.height;
    return out;
}

Result<Canvas> decode_jpeg_rgba(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8) return fail("JPEG: not a JPEG file");
    if constexpr (sizeof(unsigned long) < sizeof(std::size_t)) {
        // libjpeg takes the length as unsigned long, 32 bits on Windows.
        if (bytes.size() > ULONG_MAX) return fail("JPEG: file too large");
    }
    JpegDecode d;
    if (!jpeg_read_header_step(d, bytes)) return fail(std::string("JPEG: ") + d.error);
    // A reference, not a copy, so the output fields checked further down show what jpeg_start_step
    // has filled in.
    const jpeg_decompress_struct& c = d.cinfo;
    if (!side_in_range(c.image_width) || !side_in_range(c.image_height))
        return fail(size_error("JPEG", c.image_width, c.image_height));
    if (c.data_precision != 8) return fail("JPEG: only 8-bit samples are supported");
    // Colour space and component count must agree. Four-component files such as CMYK match neither
    // case and are refused before a canvas is allocated.
    const bool grey = c.jpeg_color_space == JCS_GRAYSCALE && c.num_components == 1;
    const bool colour =
        (c.jpeg_color_space == JCS_YCbCr || c.jpeg_color_space == JCS_RGB) && c.num_components == 3;
    if (!grey && !colour) return fail("JPEG: only grey and RGB images are supported");
    auto canvas = new_image_canvas(c.image_width, c.image_height);
    if (!canvas) return fail("JPEG: out of memory");
    if (!jpeg_start_step(d)) return fail(std::string("JPEG: ") + d.error);
    // Each row read writes output_width x 4 bytes into a canvas row, so size and component count
    // are confirmed before the first one.
    if (c.output_width != c.image_width || c.output_height != c.image_height || c.output_components != 4)
        return fail("JPEG: unexpected output format");
    // The step can also fail by reading no row, without a library error; the buffer is then empty
    // and "no data" stands in.
    if (!jpeg_read_rows_step(d, *canvas))
        return fail(std::string("JPEG: ") + (d.error[0] ? d.error : "no data"));
    return std::move(*canvas);
}

Result<Canvas> decode_webp_rgba(std::span<const std::uint8_t> bytes) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK)
        return fail("WebP: not a WebP file");
    // The library reports signed sizes. Clamping at 0 before the cast keeps a negative value from
    // turning into a huge unsigned one in the check and in the message.
    if (!side_in_range(std::uint64_t(std::max(features.width, 0))) ||
        !side_in_range(std::uint64_t(std::max(features.height, 0))))
        return fail(size_error("WebP", std::uint64_t(std::max(features.width, 0)),
                               std::uint64_t(std::max(features.height, 0))));
    if (features.has_animation) return fail("WebP: animations are not supported");
    auto canvas = new_image_canvas(std::uint32_t(features.width), std::uint32_t(features.height));
    if (!canvas) return fail("WebP: out of memory");
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return fail("WebP: cannot create the decoder");
    config.output.colorspace = MODE_RGBA;
    // Makes libwebp decode into the canvas instead of a buffer of its own. WebPFreeDecBuffer then
    // leaves the pixels alone, so it can be called on success and failure alike.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = canvas->data();
    config.output.u.RGBA.stride = canvas->stride();
    config.output.u.RGBA.size = std::size_t(canvas->stride()) * std::size_t(canvas->height());
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return fail("WebP: decoding failed with status " + std::to_string(int(status)));
    premultiply_rows_in_place(*canvas);
    return std::move(*canvas);
}

// A known format is tried alone: PNG data in a file named .jpg fails. Only Unknown tries all three
// decoders, each of which checks the signature first, and the final error joins their three
// messages.
Result<Canvas> decode_image_bytes(std::span<const std::uint8_t> bytes, ImageFormat format) {
    switch (format) {
        case ImageFormat::Png:
            return decode_png_rgba(bytes);
        case ImageFormat::Jpeg:
            return decode_jpeg_rgba(bytes);
        case ImageFormat::Webp:
            return decode_webp_rgba(bytes);
        case ImageFormat::Unknown:
            break;
    }
    auto png = decode_png_rgba(bytes);
    if (png) return png;
    auto jpeg = decode_jpeg_rgba(bytes);
    if (jpeg) return jpeg;
    auto webp = decode_webp_rgba(bytes);
    if (webp) return webp;
    return fail("not a readable PNG, JPEG or WebP image (" + png.error() + "; " + jpeg.error() + "; " +
                webp.error() + ")");
}

ImageFormat image_format_for_path(const std::filesystem::path& path) {
    const std::u8string ext = path.extension().u8string();
    std::string lower;
    // Index 0 is the dot, so it is skipped: "Photo.JPG" gives ".JPG" and then "jpg". Only ASCII
    // letters are lowered, independent of the locale; other bytes pass unchanged and lead to
    // Unknown.
    for (std::size_t i = ext.empty() ? 0 : 1; i < ext.size(); ++i) {
        const char c = static_cast<char>(ext[i]);
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (lower == "png") return ImageFormat::Png;
    if (lower == "jpg" || lower == "jpeg") return ImageFormat::Jpeg;
    if (lower == "webp") return ImageFormat::Webp;
    return ImageFormat::Unknown;
}

// ---- Cache ------------------------------------------------------------------------------------------

namespace {

// Time and size are those measured before the file was read. An entry counts as current only while
// both equal the file's present values.
struct CacheEntry {
    std::int64_t modified_ms = 0;
    std::uintmax_t size = 0;
    SharedImageAsset asset;
};

struct ImageCache {
    std::mutex mutex;
    std::map<std::filesystem::path::string_type, CacheEntry> entries;
};

// A function-local static is created on first use, and C++ guarantees that this happens once even
// with several threads. Callers lock the mutex themselves before touching entries.
ImageCache& image_cache() {
    static ImageCache cache;
    return cache;
}

// The cache is emptied as a whole rather than by age. With four entries held, the next image
// stored clears them and leaves a size of 1, even if it replaces one of the four.
constexpr std::size_t kCacheEntriesBeforeReset = 4;

std::optional<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path,
                                                         std::uintmax_t size) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));  // the file may have shrunk since it was measured
    return bytes;
}

}  // namespace

// Returns null for every failure it handles, and stores nothing then, so a later call tries the
// file again. Time and size are taken before reading: if the file is rewritten meanwhile, the
// entry carries the old values and the next call normally decodes afresh.
SharedImageAsset load_image(const std::filesystem::path& path) {
    try {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec) || ec) return nullptr;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (ec) return nullptr;
        const auto written = std::filesystem::last_write_time(path, ec);
        if (ec) return nullptr;
        const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::file_clock::to_sys(written).time_since_epoch())
                                    .count();
        const std::int64_t modified_ms = std::max<std::int64_t>(ms, 0);

        ImageCache& cache = image_cache();
        {
            // The lock covers only the lookup, so a slow decode does not hold up other threads.
            // Two threads may therefore decode the same file at once; the later one replaces the
            // entry, and both assets remain usable.
            std::lock_guard lock(cache.mutex);
            const auto it = cache.entries.find(path.native());
            if (it != cache.entries.end() && it->second.modified_ms == modified_ms && it->second.size == size)
                return it->second.asset;
        }

        // Checked before read_file_bytes, which allocates the full measured size up front.
        if (size > kMaxImageFileBytes) return nullptr;
        const auto bytes = read_file_bytes(path, size);
        if (!bytes) return nullptr;
        auto canvas = decode_image_bytes(*bytes, image_format_for_path(path));
        if (!canvas) return nullptr;
        auto asset = std::make_shared<const ImageAsset>(ImageAsset{std::move(*canvas)});

        std::lock_guard lock(cache.mutex);
        // Clearing drops only the cache's own references; callers that still hold an asset keep
        // its pixels alive.
        if (cache.entries.size() >= kCacheEntriesBeforeReset) cache.entries.clear();
        cache.entries.insert_or_assign(path.native(), CacheEntry{modified_ms, size, asset});
        return asset;
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::filesystem::filesystem_error&) {
        return nullptr;
    }
}

std::size_t image_cache_size() {
    ImageCache& cache = image_cache();
    std::lock_guard lock(cache.mutex);
    return cache.entries.size();
}

void clear_image_cache() {
    ImageCache& cache = image_cache();
    std::lock_guard lock(cache.mutex);
    cache.entries.clear();
}

// ---- Conversions ------------------------------------------------------------------------------------

std::optional<Canvas> new_image_canvas(std::uint32_t width, std::uint32_t height) {
    // The range check also makes the casts to int below lossless. Decoders report the size
    // themselves first, so an empty result there means that the allocation failed.
    if (!side_in_range(width) || !side_in_range(height)) return std::nullopt;
    auto canvas = Canvas::create(int(width), int(height));
    if (!canvas) return std::nullopt;
    return std::move(*canvas);
}

namespace {

// Fills whole pixels row by row from `bytes_per_pixel` source bytes each, as far as the source reaches.
template <typename Convert>
std::optional<Canvas> convert_pixels(std::uint32_t width, std::uint32_t height,
                                     std::span<const std::uint8_t> src, std::size_t bytes_per_pixel,
                                     Convert convert) {
    auto canvas = new_image_canvas(width, height);
    if (!canvas) return std::nullopt;
    // Incomplete trailing pixels are dropped, and surplus source bytes are ignored. A 4 x 3 image
    // with 10 grey bytes converts 4, 4 and then 2 pixels, the last row being cut by the count
    // below.
    const std::size_t pixels = std::min(src.size() / bytes_per_pixel, std::size_t{width} * height);
    for (std::size_t y = 0; y * width < pixels; ++y) {
        const std::size_t count = std::min<std::size_t>(width, pixels - y * width);
        convert(src.data() + y * width * bytes_per_pixel, canvas->row(int(y)), int(count));
    }
    return canvas;
}

}  // namespace

std::optional<Canvas> gray_to_rgba(std::uint32_t width, std::uint32_t height,
                                   std::span<const std::uint8_t> gray) {
    return convert_pixels(width, height, gray, 1, [](const std::uint8_t* s, std::uint32_t* d, int n) {
        // Alpha 255 makes straight and premultiplied values identical, so the samples are packed
        // without any multiplication.
        for (int i = 0; i < n; ++i) d[i] = pack_premul(PremulPixel{s[i], s[i], s[i], 255});
    });
}

std::optional<Canvas> rgb_to_rgba(std::uint32_t width, std::uint32_t height,
                                  std::span<const std::uint8_t> rgb) {
    return convert_pixels(width, height, rgb, 3, [](const std::uint8_t* s, std::uint32_t* d, int n) {
        for (int i = 0; i < n; ++i, s += 3) d[i] = pack_premul(PremulPixel{s[0], s[1], s[2], 255});
    });
}

std::optional<Canvas> premultiply_rgba(std::uint32_t width, std::uint32_t height,
                                       std::span<const std::uint8_t> rgba) {
    // The canvas's own conversion rounds to nearest, which is exactly (c x a + 127) / 255.
    return convert_pixels(width, height, rgba, 4, convert::rgba_to_premul_fast);
}

// Rounds down, unlike premultiply_rgba: a channel of 100 at alpha 130 gives 13000 / 255 = 50 here
// and 51 there, so the two are not interchangeable. The result stays in R, G, B, A byte order.
std::vector<std::uint8_t> premultiply_truncating(std::span<const std::uint8_t> rgba) {
    // Rounds the length down to whole pixels, matching the loop condition: 10 input bytes give 8
    // output bytes.
    std::vector<std::uint8_t> out(rgba.size() / 4 * 4);
    for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        out[i] = static_cast<std::uint8_t>(rgba[i] * a / 255);
        out[i + 1] = static_cast<std::uint8_t>(rgba[i + 1] * a / 255);
        out[i + 2] = static_cast<std::uint8_t>(rgba[i + 2] * a / 255);
        out[i + 3] = static_cast<std::uint8_t>(a);
    }
    return out;
}

}  // namespace velmora
