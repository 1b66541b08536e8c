// One smoke test per library linked into the Windows build: each is called for real, so a missing
// symbol, a wrong static flag or a broken cross build shows up here rather than in a later feature.
// jpeglib.h uses size_t and FILE without including their headers.
#include <cstdio>

#include <cairo.h>
#include <jpeglib.h>
#include <png.h>
#include <sodium.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <zlib.h>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <toml++/toml.h>

#include <cstring>
#include <vector>

namespace {

// Makes the libraries do a small piece of real work and checks the result. PNG and WebP images are
// encoded in memory, decoded again and compared byte for byte, which holds because both paths are
// lossless; JPEG is lossy, so only its length and first two bytes are checked. The tests share no
// state and can run in any order.
TEST(Deps, CairoFillsAnImageSurface) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Pending drawing must reach the surface's memory before the pixels are read directly.
    cairo_surface_flush(s);
    const uint32_t px = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
    EXPECT_EQ(px, 0xFFFF0000u);  // premultiplied ARGB in a native-endian word
    cairo_surface_destroy(s);
}

TEST(Deps, LibpngAndZlibWriteAnImage) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    png_alloc_size_t size = 0;
    // With a null buffer this call only works out the byte count and stores it in size; the second
    // call does the writing. A row stride of 0 means tightly packed rows, here 2 * 4 = 8 bytes.
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr));
    std::vector<uint8_t> out(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr));
    png_image back{};
    back.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&back, out.data(), size));
    // The begin call fills in the format found in the file, so the wanted output format has to be
    // set after it and before the finish call.
    back.format = PNG_FORMAT_RGBA;
    uint8_t read[16] = {};
    ASSERT_TRUE(png_image_finish_read(&back, nullptr, read, 0, nullptr));
    EXPECT_EQ(std::memcmp(read, pixels, 16), 0);
    EXPECT_STRNE(zlibVersion(), "");
}

TEST(Deps, LibjpegTurboCompresses) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long len = 0;
    // Starting from a null buffer makes the library allocate one. buf and len are final only after
    // jpeg_finish_compress, and the caller frees buf.
    jpeg_mem_dest(&c, &buf, &len);
    c.image_width = 8;
    c.image_height = 8;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the quality, so
    // jpeg_set_quality comes after.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(8 * 3, 200);
    // jpeg_write_scanlines advances next_scanline, so the same 24-byte row is sent 8 times.
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    EXPECT_GT(len, 100u);
    EXPECT_EQ(buf[0], 0xFF);
    EXPECT_EQ(buf[1], 0xD8);
    free(buf);
}

TEST(Deps, LibwebpLosslessRoundTrip) {
    const uint8_t pixels[16] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(pixels, 2, 2, 8, &out);
    ASSERT_GT(size, 0u);
    int w = 0, h = 0;
    uint8_t* back = WebPDecodeRGBA(out, size, &w, &h);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(std::memcmp(back, pixels, 16), 0);
    WebPFree(back);
    WebPFree(out);
}

TEST(Deps, LibsodiumHashesAKnownVector) {
    // sodium_init gives 0 the first time, 1 when already initialised and -1 on failure.
    ASSERT_GE(sodium_init(), 0);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>("abc"), 3);
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof(hex), digest, sizeof(digest));
    EXPECT_STREQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Deps, HeaderOnlyLibraries) {
    const auto table = toml::parse("a = 1\n[b]\nc = \"d\"\n", std::string_view{"smoke"});
    ASSERT_TRUE(table);
    EXPECT_EQ(table.table()["b"]["c"].value_or(std::string_view{}), "d");
    EXPECT_EQ(nlohmann::json::parse(R"({"k":[1,2]})")["k"][1].get<int>(), 2);
    // The double nearest 1.005 lies slightly below it, so two decimals give 1.00 and not 1.01.
    EXPECT_EQ(fmt::format("{:#x} {:.2f}", 255, 1.005), "0xff 1.00");
}

}  // namespace
