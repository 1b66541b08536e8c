// image_fixtures.h: small image files made in memory for the decoder tests: PNGs of every colour type,
// bit depth and interlacing (libpng's writer, row by row, so even an 8192-pixel side costs little), JPEGs
// in grey, RGB, CMYK and progressive form (libjpeg), and lossy WebPs (libwebp).
#pragma once

// clang-format off
#include <cstdio>
// clang-format on
#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace velmora::testing {

// `color_type` and `bit_depth` decide how many bytes the row callback must fill. A palette image
// also needs `palette`, and its rows then hold indices into it.
struct PngSpec {
    std::uint32_t width = 1, height = 1;
    int color_type = PNG_COLOR_TYPE_RGBA;
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    // Entry i belongs to palette colour i.
    std::vector<png_byte> trns;  // palette alphas
    int zlib_level = 6;
};

// `row(y, bytes)` fills one row of the file's own sample layout.
inline std::vector<std::uint8_t> make_png(const PngSpec& spec,
                                          const std::function<void(std::uint32_t, png_bytep)>& row) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The write callback gets `out` back through the io pointer and appends each chunk, so `out`
    // must stay in place until writing ends.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, std::size_t n) {
            auto* v = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_compression_level(png, spec.zlib_level);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bit_depth, spec.color_type,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency must be set before png_write_info, which writes them out ahead of
    // the pixel data.
    if (!spec.palette.empty()) png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.trns.empty()) png_set_tRNS(png, info, spec.trns.data(), int(spec.trns.size()), nullptr);
    png_write_info(png, info);
    // Sized from the packed row, so three 1-bit pixels need one byte. The buffer starts zeroed and
    // is reused: bytes a callback leaves alone keep their value from the previous row.
    std::vector<png_byte> buf(png_get_rowbytes(png, info));
    // For Adam7 libpng wants the full image seven times and picks the pixels of each pass itself.
    // `row` is therefore called repeatedly for the same y and must give the same bytes each time.
    const int passes = spec.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t y = 0; y < spec.height; ++y) {
            row(y, buf.data());
            png_write_row(png, buf.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// `components` must agree with `space`: 1 for grey, 3 for RGB, 4 for CMYK. Change both together.
struct JpegSpec {
    std::uint32_t width = 1, height = 1;
    J_COLOR_SPACE space = JCS_RGB;  // JCS_GRAYSCALE, JCS_RGB or JCS_CMYK
    int components = 3;
    bool progressive = false;
    int quality = 95;
};

inline std::vector<std::uint8_t> make_jpeg(const JpegSpec& spec,
                                           const std::function<void(std::uint32_t, JSAMPROW)>& row) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager goes in first, because creating the compressor can already report an
    // error.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates its own and grows it as needed. `mem` and `size` are
    // final only after jpeg_finish_compress.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = spec.width;
    c.image_height = spec.height;
    c.input_components = spec.components;
    c.in_color_space = spec.space;
    // Defaults depend on the input colour space, so that is set before. They also reset quality
    // and scan layout, so those calls come after.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, spec.quality, TRUE);
    if (spec.progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> buf(std::size_t(spec.width) * std::size_t(spec.components));
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (c.next_scanline < c.image_height) {
        row(c.next_scanline, buf.data());
        JSAMPROW p = buf.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<std::uint8_t> out(mem, mem + size);
    jpeg_destroy_compress(&c);
    // libjpeg obtained this buffer with malloc and leaves it to the caller, so it is freed here,
    // after the copy.
    std::free(mem);
    return out;
}

// Lossy VP8 without alpha.
inline std::vector<std::uint8_t> make_lossy_webp(int width, int height,
                                                 const std::vector<std::uint8_t>& rgb) {
    std::uint8_t* out = nullptr;
    // Rows are packed without padding, so `rgb` needs width x height x 3 bytes: 48 for 4 x 4. A
    // failed encode returns size 0 and yields an empty vector.
    const std::size_t size = WebPEncodeRGB(rgb.data(), width, height, width * 3, 90, &out);
    std::vector<std::uint8_t> bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

}  // namespace velmora::testing
