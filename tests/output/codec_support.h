// Test helpers: decoding what the encoders wrote with the reference libraries (libpng, libjpeg-turbo,
// libwebp), small synthetic images, and a scratch folder per test. Header-only so the Windows tests can
// use it too.
#pragma once

#include "support/scratch.h"

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "output/rgba_image.h"

namespace velmora::test {

// Turns encoded PNG, WebP and JPEG bytes back into one common shape, tightly packed RGBA, so that
// tests can compare an encoder's output with its source image byte by byte. The decoders return
// nullopt when the library rejects the data and leave the assertion to the caller. sample_image
// builds repeatable input through make_image, and same_pixels closes the round trip. The remaining
// helpers read, write and list files in a test's own folder.
struct Decoded {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // 4 bytes per pixel, rows top-down
};

inline std::optional<Decoded> decode_png(const std::vector<std::uint8_t>& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE depends on the format, so the format is set first: with four channels a 3 x 2
    // image needs 24 bytes.
    Decoded d{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return d;
}

inline std::optional<Decoded> decode_webp(const std::vector<std::uint8_t>& bytes) {
    int w = 0, h = 0;
    std::uint8_t* p = WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h);
    if (!p) return std::nullopt;
    // The pixels belong to libwebp, so they are copied before WebPFree. The cast to size_t comes
    // first in the product, which keeps it out of int range limits.
    Decoded d{std::uint32_t(w), std::uint32_t(h), std::vector<std::uint8_t>(p, p + std::size_t(w) * h * 4)};
    WebPFree(p);
    return d;
}

struct JpegInfo {
    Decoded pixels;  // alpha 255
    // Sampling factors of the first two components. With 4:2:0 luma is 2 x 2 against chroma 1 x 1;
    // with 4:4:4 all four are 1.
    int luma_h = 0, luma_v = 0, chroma_h = 0, chroma_v = 0;
    bool progressive = false;
    bool jfif = false;
};

// mgr must stay the first member: libjpeg hands the error handler only a pointer to it, and the
// handler casts that back to JpegErr to reach jump.
struct JpegErr {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

inline std::optional<JpegInfo> decode_jpeg(const std::vector<std::uint8_t>& bytes) {
    jpeg_decompress_struct c{};
    JpegErr err{};
    c.err = jpeg_std_error(&err.mgr);
    // libjpeg's default handler exits the process, and a replacement must not return, so this one
    // jumps back to the setjmp below.
    err.mgr.error_exit = [](j_common_ptr ci) { std::longjmp(reinterpret_cast<JpegErr*>(ci->err)->jump, 1); };
    JpegInfo info;
    // Reached a second time, with value 1, when any later libjpeg call fails. c was zeroed above,
    // so destroying it works even if creation itself failed.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&c);
        return std::nullopt;
    }
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&c, TRUE);
    info.luma_h = c.comp_info[0].h_samp_factor;
    info.luma_v = c.comp_info[0].v_samp_factor;
    info.chroma_h = c.comp_info[1].h_samp_factor;
    info.chroma_v = c.comp_info[1].v_samp_factor;
    info.progressive = c.progressive_mode;
    info.jfif = c.saw_JFIF_marker;
    // Must sit between reading the header, which sets a default colour space, and starting
    // decompression. This libjpeg-turbo format fills the fourth byte with 255.
    c.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&c);
    info.pixels.width = c.output_width;
    info.pixels.height = c.output_height;
    info.pixels.rgba.resize(std::size_t(c.output_width) * c.output_height * 4);
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = info.pixels.rgba.data() + std::size_t(c.output_scanline) * c.output_width * 4;
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return info;
}

// A file that cannot be opened gives an empty vector, so a missing output fails the caller's
// comparison or decoding.
inline std::vector<std::uint8_t> read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline StraightRgbaImage make_image(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> rgba) {
    auto img = StraightRgbaImage::from_rgba(std::move(rgba), w, h);
    if (!img) std::abort();
    return std::move(*img);
}

// Smooth colour with some noise, partly transparent with colour kept under alpha 0: every encoder path
// (filters, long matches, literals) is exercised, and a lossless round trip must return each byte.
inline StraightRgbaImage sample_image(std::uint32_t w, std::uint32_t h, bool with_alpha, unsigned seed = 1) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = px.data() + (std::size_t(y) * w + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 3 + y);
            p[1] = static_cast<std::uint8_t>((x / 8 + y / 8) % 2 ? 200 : 40);
            // One draw per pixel, with or without alpha, so size and seed fix the noise; blue
            // stays within 100 to 107.
            p[2] = static_cast<std::uint8_t>(rng() % 8 + 100);
            // Columns 0, 5, 10 and so on are fully transparent; elsewhere alpha wraps at 256, so x
            // = 36, y = 4 also gives 0.
            p[3] = !with_alpha ? 255 : x % 5 == 0 ? 0 : static_cast<std::uint8_t>(x * 7 + y);
        }
    }
    return make_image(w, h, std::move(px));
}

inline bool same_pixels(const StraightRgbaImage& img, const Decoded& d) {
    return d.width == img.width() && d.height == img.height() &&
           std::equal(d.rgba.begin(), d.rgba.end(), img.bytes().begin(), img.bytes().end());
}

// A fresh, empty folder of the running test and process.
inline std::filesystem::path scratch_folder(const std::string& name, const std::filesystem::path& root) {
    return unique_scratch_dir(root, "output", name);
}

// Names in a folder, sorted.
inline std::vector<std::string> folder_names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // directory_iterator promises no order; sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace velmora::test
