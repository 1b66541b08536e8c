// The drawing core's golden scenes drawn by the Windows build (cairo and pixman cross-built, MinGW's
// maths library) must equal the PNGs the native build wrote, pixel for pixel.
#include <gtest/gtest.h>

#include "render/golden.h"
#include "support/golden_scenes.h"

namespace velmora {
namespace {

TEST(RenderGolden, PrimitivesMatchTheNativeBuild) {
    testing::expect_matches_golden(testing::primitives_scene(1), "primitives_100.png");
    testing::expect_matches_golden(testing::primitives_scene(2), "primitives_200.png");
}

TEST(RenderGolden, IconsMatchTheNativeBuild) {
    testing::expect_matches_golden(testing::icon_sheet(24), "icons_24.png");
    testing::expect_matches_golden(testing::icon_sheet(48), "icons_48.png");
}

}  // namespace
}  // namespace velmora
