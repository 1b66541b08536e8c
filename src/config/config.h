// config.h: the configuration record with its enumerations and their file words. config_load.h reads it
// from "config.toml" and migrates legacy keys, config_save.h writes it; config_path.h says where the file is.
//
// `Config` is a plain value: copies are deep, nothing in it points outside it. The default-constructed
// record is the record of a fresh installation (the reader uses the same values for missing keys).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/rgba.h"

namespace velmora {

// Every enumeration is one byte in memory and one exact, case-sensitive word in the file.
enum class LanguageSetting : std::uint8_t { Auto = 0, ZhHans = 1, ZhHant = 2, En = 3, Ja = 4 };
enum class ThemeSetting : std::uint8_t { Follow = 0, Light = 1, Dark = 2 };
enum class PinPosition : std::uint8_t { Original = 0, Center = 1 };
enum class DoubleClickAction : std::uint8_t { Copy = 0, Pin = 1 };
// The file words are the strings "auto", "100" ... "200" (TOML strings, never integers).
enum class UiScaleSetting : std::uint8_t {
    Auto = 0,
    Scale100 = 1,
    Scale125 = 2,
    Scale150 = 3,
    Scale175 = 4,
    Scale200 = 5
};
enum class LineStyle : std::uint8_t { Solid = 0, Dashed = 1, DashDot = 2 };
enum class BadgeMark : std::uint8_t { Num = 0, Check = 1, Cross = 2 };
enum class ColorTextFormat : std::uint8_t { Hex = 0, Rgb = 1, Hsl = 2 };
enum class NameStyle : std::uint8_t { Datetime = 0, Timestamp = 1, Date = 2 };
enum class UpdateMode : std::uint8_t { Silent = 0, Notify = 1, Off = 2 };
// "jpeg" is not a configuration word; only "jpg" is.
enum class SaveFormat : std::uint8_t { Png = 0, Jpg = 1, Webp = 2 };
enum class OnExist : std::uint8_t { Rename = 0, Overwrite = 1 };

// The word written for each value. A value outside its enumeration (only a cast can make one) gives the
// word of value 0, so the writer always produces a file the reader accepts.
std::string_view config_word(LanguageSetting v);
std::string_view config_word(ThemeSetting v);
std::string_view config_word(PinPosition v);
std::string_view config_word(DoubleClickAction v);
std::string_view config_word(UiScaleSetting v);
std::string_view config_word(LineStyle v);
std::string_view config_word(BadgeMark v);
std::string_view config_word(ColorTextFormat v);
std::string_view config_word(NameStyle v);
std::string_view config_word(UpdateMode v);
std::string_view config_word(SaveFormat v);
std::string_view config_word(OnExist v);

// Global and in-overlay shortcuts. Keys are Windows virtual-key codes (0 = unset); for screenshot_key and
// pin_key the codes 4, 5, 6 mean the middle and the two side mouse buttons. Masks: Alt 1, Ctrl 2, Shift 4,
// Win 8. The field order is the order of the record's array form in the file.
struct HotkeyConfig {
    std::uint32_t screenshot_key = 112;  // F1
    std::uint32_t screenshot_modifiers = 0;
    std::uint32_t pin_key = 114;  // F3
    std::uint32_t pin_modifiers = 0;
    std::uint32_t recapture_key = 112;
    std::uint32_t recapture_modifiers = 4;
    std::uint32_t border_key = 114;
    std::uint32_t border_modifiers = 2;
    std::uint32_t longshot_key = 83;  // 'S', no modifier field
    std::uint32_t save_key = 83;
    std::uint32_t save_modifiers = 2;
    std::uint32_t quick_save_key = 83;
    std::uint32_t quick_save_modifiers = 1;
    std::uint32_t fullscreen_key = 70;  // 'F'
    std::uint32_t last_area_key = 82;   // 'R'
    // Legacy shared mask: read from old files for the start-up migration, never written.
    std::uint32_t modifiers = 0;

    bool operator==(const HotkeyConfig&) const = default;
};

// Plain keys that pick a tool in the overlay. The order (blur before highlight) is the file's, not that of
// the annotation kinds: map tools by name, never by index.
struct ToolKeys {
    std::uint32_t rect = '1';
    std::uint32_t arrow = '2';
    std::uint32_t text = '3';
    std::uint32_t blur = '4';
    std::uint32_t highlight = '5';  // the marker
    std::uint32_t glow = '6';       // the spotlight
    std::uint32_t number = '7';
    std::uint32_t line = '8';
    std::uint32_t ellipse = '9';
    std::uint32_t freehand = '0';
    std::uint32_t move_key = 'V';  // the Move item: no tool
    std::uint32_t watermark = 'W';

    bool operator==(const ToolKeys&) const = default;
};

// Toolbar items hidden by the user, by id ("tool.move" ... "file.quicksave"), in the order they were
// hidden. Ids no catalogue item has are kept: a newer version may know them.
struct ToolbarConfig {
    std::vector<std::string> hidden;

    // Appends the id unless an equal one is present (exact, case-sensitive).
    void hide(std::string_view id);
    // Removes every entry equal to the id, also duplicates written into the file by hand.
    void show(std::string_view id);

    bool operator==(const ToolbarConfig&) const = default;
};

struct QuickSaveConfig {
    std::optional<std::string> dir;   // folder template; none = the built-in folder
    std::optional<std::string> name;  // file-name template; none = the built-in name
    SaveFormat format = SaveFormat::Png;
    OnExist on_exist = OnExist::Rename;
    bool notify = true;
    bool also_copy = false;
    // Legacy full-path template: read from old files and split by the start-up migration, never written.
    std::optional<std::string> template_;

    bool operator==(const QuickSaveConfig&) const = default;
};

// The two user colours of the overlay colour row in a fresh installation.
inline constexpr std::array<Rgba, 2> kDefaultSwatchColors = {Rgba{229, 57, 53, 255}, Rgba{251, 140, 0, 255}};

struct Config {
    LanguageSetting language = LanguageSetting::Auto;
    ThemeSetting theme = ThemeSetting::Follow;
    HotkeyConfig hotkey;
    ToolKeys tool_keys;
    bool hotkey_warned = false;
    PinPosition pin_position = PinPosition::Original;
    DoubleClickAction double_click_action = DoubleClickAction::Copy;
    bool window_snap = true;
    bool control_snap = true;
    bool key_hints = true;
    bool color_picker = true;
    bool pin_border = true;
    UiScaleSetting ui_scale = UiScaleSetting::Auto;
    std::array<Rgba, 2> swatch_colors = kDefaultSwatchColors;
    // Not bounded at load: the colour row bounds it where it is used.
    std::uint64_t color_index = 0;
    LineStyle line_style = LineStyle::Solid;
    BadgeMark badge_mark = BadgeMark::Num;
    ColorTextFormat picker_format = ColorTextFormat::Hex;
    bool confirm_cancel = true;
    ToolbarConfig toolbar;
    NameStyle name_style = NameStyle::Datetime;
    QuickSaveConfig quick_save;
    std::optional<std::string> last_save_ext;
    std::optional<std::string> last_save_dir;
    // Pixels; 0 is kept as read, the stitcher bounds it.
    std::uint32_t longshot_max_height = 30000;
    UpdateMode update_mode = UpdateMode::Silent;
    std::optional<std::string> skipped_version;

    bool operator==(const Config&) const = default;
};

}  // namespace velmora
