// editor_golden.h: golden PNGs of the annotation renderer under tests/data/editor, compared pixel for
// pixel with the reader and writer of render/golden.h (VELMORA_UPDATE_GOLDEN=1 writes them instead; a
// mismatch leaves the actual image under <build>/test-out/editor).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "render/canvas.h"
#include "render/golden.h"

namespace velmora::testing {

inline void expect_matches_editor_golden(const Canvas& canvas, const std::string& name) {
    const std::filesystem::path golden = std::filesystem::path(VELMORA_TEST_DATA) / "editor" / name;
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
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const std::uint32_t want = ref->words[std::size_t(y) * std::size_t(ref->width) + std::size_t(x)];
            const std::uint32_t got = canvas.row(y)[x];
            if (want != got && mismatches++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): want " +
                        std::to_string(want) + ", got " + std::to_string(got);
        }
    if (mismatches > 0) {
        const auto actual = test_out_dir() / "editor" / name;
        write_png(canvas, actual);
        ADD_FAILURE() << name << ": " << mismatches << " pixels differ, first at " << first
                      << "; actual image in " << actual;
    }
}

}  // namespace velmora::testing
