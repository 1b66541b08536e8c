// config_load.h: reading "config.toml" into a Config, with the start-up migrations of legacy keys.
//
// The reader is lenient where users and older versions wrote other things (language and update-mode
// words, missing, unknown and legacy keys, tables or arrays in place of words and records) and strict
// everywhere else: one value of a wrong type or one unknown word rejects the whole file, and the program
// runs on defaults. Loading never fails and never shows anything. A file that exists but is rejected is
// copied aside before the next save replaces it, so a hand-edited file is not lost to one typo.
#pragma once

#include <toml++/toml.h>

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/env.h"
#include "common/result.h"
#include "config/config.h"

namespace velmora {

// Word parsers: the exact words of each enumeration, none for any other string.
std::optional<ThemeSetting> parse_theme(std::string_view s);
std::optional<PinPosition> parse_pin_position(std::string_view s);
std::optional<DoubleClickAction> parse_double_click_action(std::string_view s);
std::optional<UiScaleSetting> parse_ui_scale(std::string_view s);
std::optional<LineStyle> parse_line_style(std::string_view s);
std::optional<BadgeMark> parse_badge_mark(std::string_view s);
std::optional<ColorTextFormat> parse_picker_format(std::string_view s);
std::optional<NameStyle> parse_name_style(std::string_view s);
std::optional<SaveFormat> parse_save_format(std::string_view s);
std::optional<OnExist> parse_on_exist(std::string_view s);
// These two never fail: region tags map to the two Chinese scripts, everything unknown to auto/silent.
LanguageSetting parse_language(std::string_view s);
UpdateMode parse_update_mode(std::string_view s);

// Old versions kept a list of colours: two entries are the pair, of three or more the second and third
// are the user colours, fewer than two give the defaults.
std::array<Rgba, 2> reduce_swatch_colors(std::span<const Rgba> colors);

// False for the colour-slot ids of slots the toolbar never shows ("color.4", "color.5"). "color.3" is
// the Gradient item, which the user can hide, so it is kept.
bool keep_hidden_entry(std::string_view id);

// Reads the record from a parsed root table. Missing keys take their defaults, unknown keys are
// skipped; the error names the first rejected key ("hotkey.pin_key: ...").
Result<Config> read_config(const toml::table& root);

struct LoadedConfig {
    Config config;
    // Why the file's content was not taken; none when it was taken, and when there was nothing to take
    // (a missing file, or one of white space only).
    std::optional<std::string> rejected;
    // Where a rejected file was copied (or an identical earlier copy found); none when none was made.
    std::optional<std::filesystem::path> backup;
};

// The whole load on a file's text, migrations included; pure. `backup` is never set.
LoadedConfig load_config_text_checked(std::string_view text);
Config load_config_text(std::string_view text);

// The whole load on a file: reads it, and copies a rejected file that exists aside (config.bad.toml next
// to it, or config.bad-1.toml, -2 ... when an earlier, different copy is there) with a debug line.
LoadedConfig load_config_file(const std::filesystem::path& file);

// The start-up load of config_path.
Config load_config(const EnvLookup& env);
Config load_config();

}  // namespace velmora
