// golden.h: comparing a canvas with a golden PNG under tests/data/render, pixel for pixel. With
// VELMORA_UPDATE_GOLDEN=1 in the environment the golden files are written instead (deliberately, after
// a reviewed change of the drawing); a mismatch leaves the actual image under <build>/test-out/render.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "render/canvas.h"

namespace velmora::testing {

inline bool updating_goldens() {
    const char* v = std::getenv("VELMORA_UPDATE_GOLDEN");
    return v && std::string(v) == "1";
}

inline void write_png(const Canvas& canvas, const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    ASSERT_EQ(cairo_surface_write_to_png(canvas.surface(), path.string().c_str()), CAIRO_STATUS_SUCCESS)
        << path;
}

inline void expect_matches_golden(const Canvas& canvas, const std::string& name) {
    const std::filesystem::path golden = std::filesystem::path(VELMORA_TEST_DATA) / "render" / name;
    ASSERT_TRUE(canvas.status()) << "the canvas is in an error state";
    if (updating_goldens()) {
        write_png(canvas, golden);
        std::cout << "[ GOLDEN   ] wrote " << golden << "\n";
        return;
    }
    cairo_surface_t* ref = cairo_image_surface_create_from_png(golden.string().c_str());
    struct Release {
        cairo_surface_t* s;
        ~Release() { cairo_surface_destroy(s); }
    } release{ref};
    ASSERT_EQ(cairo_surface_status(ref), CAIRO_STATUS_SUCCESS)
        << golden << " cannot be read; write it with VELMORA_UPDATE_GOLDEN=1";
    ASSERT_EQ(cairo_image_surface_get_width(ref), canvas.width()) << name;
    ASSERT_EQ(cairo_image_surface_get_height(ref), canvas.height()) << name;
    // An opaque PNG reads back as RGB24, whose fourth byte is undefined: it counts as 255.
    const bool opaque = cairo_image_surface_get_format(ref) == CAIRO_FORMAT_RGB24;
    const unsigned char* data = cairo_image_surface_get_data(ref);
    const int stride = cairo_image_surface_get_stride(ref);
    int mismatches = 0;
    std::string first;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride);
        for (int x = 0; x < canvas.width(); ++x) {
            const std::uint32_t want = opaque ? (row[x] | 0xFF000000u) : row[x];
            const std::uint32_t got = canvas.row(y)[x];
            if (want != got && mismatches++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): want " +
                        std::to_string(want) + ", got " + std::to_string(got);
        }
    }
    if (mismatches > 0) {
        const auto actual = std::filesystem::path(VELMORA_TEST_OUT) / "render" / name;
        write_png(canvas, actual);
        ADD_FAILURE() << name << ": " << mismatches << " pixels differ, first at " << first
                      << "; actual image in " << actual;
    }
}

}  // namespace velmora::testing
