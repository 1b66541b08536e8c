// Relay slots and the fold-in of a finished session; the in-flight list of image blocks.
#include "app/relay_slots.h"

#include <gtest/gtest.h>

#include "app/image_blocks.h"

namespace velmora {
namespace {

// fold_relay_slots takes whatever the slots hold, writes it into the config and returns whether it
// took anything. With nothing held, the config must still compare equal to the copy made before
// the call.
TEST(RelaySlots, NothingHeldMeansNothingToSave) {
    RelaySlots slots;
    Config config;
    const Config before = config;
    EXPECT_FALSE(fold_relay_slots(slots, config));
    EXPECT_EQ(config, before);
}

TEST(RelaySlots, EachSlotReplacesItsFieldAloneAndAsksForASave) {
    const Config defaults;
    // Lambdas without captures convert to plain function pointers. Each put fills one slot and its
    // check reads the matching field. A new row needs a value that differs from the default, or
    // the count of changed fields below would be 0.
    const struct {
        const char* what;
        void (*put)(RelaySlots&);
        bool (*check)(const Config&);
    } cases[] = {
        {"save ext", [](RelaySlots& s) { s.pending_save_ext.put("JPG"); },
         [](const Config& c) { return c.last_save_ext == "JPG"; }},
        {"save dir", [](RelaySlots& s) { s.pending_save_dir.put("C:\\shots"); },
         [](const Config& c) { return c.last_save_dir == "C:\\shots"; }},
        {"swatches",
         [](RelaySlots& s) {
             s.pending_swatch_colors.put({Rgba{1, 2, 3, 4}, Rgba{5, 6, 7, 8}});
         },
         [](const Config& c) {
             return c.swatch_colors == std::array<Rgba, 2>{Rgba{1, 2, 3, 4}, Rgba{5, 6, 7, 8}};
         }},
        {"colour index", [](RelaySlots& s) { s.pending_color_index.put(7); },
         [](const Config& c) { return c.color_index == 7; }},
        {"line style", [](RelaySlots& s) { s.pending_line_style.put(LineStyle::DashDot); },
         [](const Config& c) { return c.line_style == LineStyle::DashDot; }},
        {"badge mark", [](RelaySlots& s) { s.pending_badge_mark.put(BadgeMark::Cross); },
         [](const Config& c) { return c.badge_mark == BadgeMark::Cross; }},
        {"picker format", [](RelaySlots& s) { s.pending_picker_format.put(ColorTextFormat::Hsl); },
         [](const Config& c) { return c.picker_format == ColorTextFormat::Hsl; }},
    };
    for (const auto& c : cases) {
        // Fresh slots and a fresh config for each row, so a field changed by an earlier row cannot
        // add to this row's count.
        RelaySlots slots;
        Config config;
        c.put(slots);
        EXPECT_TRUE(fold_relay_slots(slots, config)) << c.what;
        EXPECT_TRUE(c.check(config)) << c.what;
        // Only that field moved.
        int changed =
            (config.last_save_ext != defaults.last_save_ext) +
            (config.last_save_dir != defaults.last_save_dir) +
            (config.swatch_colors != defaults.swatch_colors) + (config.color_index != defaults.color_index) +
            (config.line_style != defaults.line_style) + (config.badge_mark != defaults.badge_mark) +
            (config.picker_format != defaults.picker_format);
        // Each comparison above adds 0 or 1, so 1 means the field confirmed by the check is the
        // one that moved. A field left out of the sum could change unnoticed.
        EXPECT_EQ(changed, 1) << c.what;
        // Taking left the slot empty: a second fold has nothing.
        EXPECT_FALSE(fold_relay_slots(slots, config)) << c.what;
    }
}

TEST(RelaySlots, ASessionWithSeveralChoicesFoldsThemAllAtOnceLastWriteWinning) {
    RelaySlots slots;
    slots.pending_line_style.put(LineStyle::Dashed);
    slots.pending_badge_mark.put(BadgeMark::Check);
    // The slot holds one value, not a queue: Solid replaces Dashed before the fold sees either.
    slots.pending_line_style.put(LineStyle::Solid);
    Config config;
    // The starting style differs from both values put, so Solid can have come from the slot alone.
    config.line_style = LineStyle::DashDot;
    EXPECT_TRUE(fold_relay_slots(slots, config));
    EXPECT_EQ(config.line_style, LineStyle::Solid);
    EXPECT_EQ(config.badge_mark, BadgeMark::Check);
    EXPECT_FALSE(slots.pending_line_style.get());
    EXPECT_FALSE(slots.pending_badge_mark.get());
}

TEST(RelaySlots, ValueEqualToTheRunningOneStillCountsAsHeld) {
    // The session chose something; whether it differs is not the slot's business.
    RelaySlots slots;
    Config config;
    // The value is the config's own, so a fold that compared old and new would return false here.
    slots.pending_color_index.put(config.color_index);
    EXPECT_TRUE(fold_relay_slots(slots, config));
}

TEST(ImageBlocks, OnlyPostedBlocksAreTakenAndEachOnlyOnce) {
    ImageBlockRegistry registry;
    registry.add(0x1230);
    EXPECT_FALSE(registry.take(0x4560));  // never posted by this process
    // take both looks up and removes, so one add answers true once.
    EXPECT_TRUE(registry.take(0x1230));
    EXPECT_FALSE(registry.take(0x1230));  // a repeated message does not free it twice
    // Zero does not count as a block, even after an explicit add.
    registry.add(0);
    EXPECT_FALSE(registry.take(0));
}

TEST(RelaySlots, RemembersTheSaveDialogsChoice) {
    // This is the shared instance that the remember functions write to, not a local one. The test
    // takes back all it puts there, so no value stays behind for later code in the process.
    RelaySlots& slots = relay_slots();
    remember_last_save_ext("PNG");
    // The lower-casing happens in remember_last_save_ext, not in the slot or the fold: "JPG" put
    // directly in the test above reaches the config unchanged.
    EXPECT_EQ(slots.pending_save_ext.take(), "png");
    EXPECT_EQ(slots.pending_save_ext.take(), std::nullopt);
    remember_last_save_ext("WebP");
    remember_last_save_ext("Jpg");  // the later choice replaces the earlier
    EXPECT_EQ(slots.pending_save_ext.take(), "jpg");
    remember_last_save_dir(std::filesystem::path("/tmp/shots"));
    EXPECT_EQ(slots.pending_save_dir.take(), "/tmp/shots");
}

}  // namespace
}  // namespace velmora
