// Golden images: one scene of every drawing primitive at 100 % and 200 % scale, and the 27 icons at two
// sizes, compared pixel for pixel with the PNGs under tests/data/render.
#include "render/golden.h"

#include <gtest/gtest.h>

#include "support/golden_scenes.h"

namespace velmora {
namespace {

TEST(Golden, PrimitivesAt100And200Percent) {
    testing::expect_matches_golden(testing::primitives_scene(1), "primitives_100.png");
    testing::expect_matches_golden(testing::primitives_scene(2), "primitives_200.png");
}

TEST(Golden, IconsAt24And48Pixels) {
    testing::expect_matches_golden(testing::icon_sheet(24), "icons_24.png");
    testing::expect_matches_golden(testing::icon_sheet(48), "icons_48.png");
}

}  // namespace
}  // namespace velmora
