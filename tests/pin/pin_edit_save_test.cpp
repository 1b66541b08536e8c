// pin_edit_save_test.cpp: the pin source handed to the overlay for an edit, and the save dialog of a pin
// with what the chosen path leaves in the configuration (the extension as written).
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "pin/pin_edit.h"
#include "pin/pin_save.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Checks what a pin hands over when it is edited and when it is saved. For an edit, the image's
// pixels move into a source whose shown size equals its own size, placed at the given offset. For
// a save, one Config is carried through the whole test: the dialog reads its defaults from it, the
// chosen path is written back, and later steps rely on what earlier ones left there.
TEST(PinEditSourceTest, TheContentBecomesTheFixedSelection) {
    auto image = StraightRgbaImage::from_rgba(std::vector<std::uint8_t>(30 * 20 * 4, 9), 30, 20);
    const PinEditSource s = make_pin_edit_source(std::move(*image), {104, 4}, 0x55);
    EXPECT_EQ((std::array<std::int64_t, 7>{s.width, s.height, s.x, s.y, s.shown_width, s.shown_height,
                                           std::int64_t(s.window)}),
              (std::array<std::int64_t, 7>{30, 20, 104, 4, 30, 20, 0x55}));
    EXPECT_EQ(s.pixels.size(), 30u * 20 * 4);
}

TEST(PinSaveTest, DialogDefaultsAndRememberedChoice) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::path(VELMORA_TEST_OUT) / ("pin-save-" + std::to_string(::getpid()));
    fs::create_directories(dir / "Pictures" / "velmora");
    // Only USERPROFILE is answered, so the default folder resolves inside the scratch directory
    // and not in a real profile.
    const EnvLookup env = [&](std::string_view name) -> std::optional<std::string> {
        if (name == "USERPROFILE") return dir.string();
        return std::nullopt;
    };
    FileNameTime now;
    now.local = {2026, 12, 19, 9, 5, 7};
    Config c;
    c.name_style = NameStyle::Date;
    PinSaveDialog d = pin_save_dialog(c, env, now);
    EXPECT_EQ(d.extension, "png");
    EXPECT_EQ(d.file_name, "velmora-20261219.png");
    ASSERT_TRUE(d.folder);
    EXPECT_TRUE(fs::equivalent(save_path_from_text(*d.folder), dir / "Pictures" / "velmora"));

    c.last_save_ext = "webp";
    c.last_save_dir = (dir / "missing").string();  // gone: the default folder instead
    d = pin_save_dialog(c, env, now);
    EXPECT_EQ(d.file_name, "velmora-20261219.webp");
    EXPECT_TRUE(fs::equivalent(save_path_from_text(*d.folder), dir / "Pictures" / "velmora"));

    remember_pin_save_choice(c, (dir / "shot.JPG").string());
    EXPECT_EQ(c.last_save_ext, "JPG");  // as written, not lower-cased
    EXPECT_TRUE(fs::equivalent(save_path_from_text(*c.last_save_dir), dir));
    // A path without an extension leaves the remembered one alone, so JPG stays.
    remember_pin_save_choice(c, (dir / "noext").string());
    EXPECT_EQ(c.last_save_ext, "JPG");
    c.last_save_dir = dir.string();
    // The remembered folder exists this time, so it is offered in place of the default.
    EXPECT_EQ(pin_save_dialog(c, env, now).folder, dir.string());
    fs::remove_all(dir);
}

}  // namespace
}  // namespace velmora
