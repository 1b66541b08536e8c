// golden.h: comparing a canvas with a golden PNG under tests/data/render, pixel for pixel, in both test
// builds. With VELMORA_UPDATE_GOLDEN=1 in the environment the golden files are written instead
// (deliberately, after a reviewed change of the drawing); a mismatch leaves the actual image under
// <build>/test-out/render (or the temporary folder when the build names none).
//
// PNGs go through libpng (the Windows cairo is built without PNG support), converting premultiplied
// pixels with the same rounding as cairo's own PNG reader and writer, so every golden written by either
// round-trips to the exact canvas words. Files are read and written as bytes through std::filesystem
// paths, which also holds for the Unix paths the Windows build sees under Wine.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "render/canvas.h"

namespace velmora::testing {

inline bool updating_goldens() {
    const char* v = std::getenv("VELMORA_UPDATE_GOLDEN");
    return v && std::string(v) == "1";
}

inline std::filesystem::path test_out_dir() {
#ifdef VELMORA_TEST_OUT
    return std::filesystem::path(VELMORA_TEST_OUT);
#else
    return std::filesystem::temp_directory_path() / "velmora-test-out";
#endif
}

// A PNG as canvas words: premultiplied, A in the high byte.
struct PremulImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> words;
};

inline std::optional<PremulImage> read_png_premul(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return std::nullopt;
    PremulImage out{int(image.width), int(image.height), {}};
    out.words.resize(std::size_t(out.width) * std::size_t(out.height));
    // cairo's reader: x * a / 255 rounded as (t + (t >> 8)) >> 8 with t = x * a + 128.
    const auto mul = [](std::uint32_t x, std::uint32_t a) {
        const std::uint32_t t = x * a + 0x80;
        return ((t >> 8) + t) >> 8;
    };
    for (std::size_t i = 0; i < out.words.size(); ++i) {
        const std::uint8_t* p = &rgba[4 * i];
        const std::uint32_t a = p[3];
        out.words[i] = a << 24 | mul(p[0], a) << 16 | mul(p[1], a) << 8 | mul(p[2], a);
    }
    return out;
}

inline void write_png(const Canvas& canvas, const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::vector<std::uint8_t> rgba(std::size_t(canvas.width()) * std::size_t(canvas.height()) * 4);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const PremulPixel p = canvas.pixel(x, y);
            std::uint8_t* o = &rgba[(std::size_t(y) * std::size_t(canvas.width()) + std::size_t(x)) * 4];
            // cairo's writer: (x * 255 + a / 2) / a, transparent black for a = 0.
            const auto un = [&](std::uint8_t c) {
                return p.a == 0 ? std::uint8_t(0) : std::uint8_t((c * 255u + p.a / 2u) / p.a);
            };
            o[0] = un(p.r), o[1] = un(p.g), o[2] = un(p.b), o[3] = p.a;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(canvas.width());
    image.height = png_uint_32(canvas.height());
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) << path;
    std::vector<std::uint8_t> bytes(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr)) << path;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
    ASSERT_TRUE(out.good()) << path;
}

// Compares a canvas with tests/data/<folder>/<name>; a mismatch leaves the actual image under
// <build>/test-out/<folder>.
inline void expect_matches_golden_in(const std::string& folder, const Canvas& canvas, const std::string& name) {
    const std::filesystem::path golden = std::filesystem::path(VELMORA_TEST_DATA) / folder / name;
    ASSERT_TRUE(canvas.status()) << "the canvas is in an error state";
    if (updating_goldens()) {
        write_png(canvas, golden);
        std::cout << "[ GOLDEN   ] wrote " << golden << "\n";
        return;
    }
    const auto ref = read_png_premul(golden);
    ASSERT_TRUE(ref) << golden << " cannot be read; write it with VELMORA_UPDATE_GOLDEN=1";
    ASSERT_EQ(ref->width, canvas.width()) << name;
    ASSERT_EQ(ref->height, canvas.height()) << name;
    int mismatches = 0;
    std::string first;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            const std::uint32_t want = ref->words[std::size_t(y) * std::size_t(ref->width) + std::size_t(x)];
            const std::uint32_t got = canvas.row(y)[x];
            if (want != got && mismatches++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): want " +
                        std::to_string(want) + ", got " + std::to_string(got);
        }
    }
    if (mismatches > 0) {
        const auto actual = test_out_dir() / folder / name;
        write_png(canvas, actual);
        ADD_FAILURE() << name << ": " << mismatches << " pixels differ, first at " << first
                      << "; actual image in " << actual;
    }
}

inline void expect_matches_golden(const Canvas& canvas, const std::string& name) {
    expect_matches_golden_in("render", canvas, name);
}

}  // namespace velmora::testing
