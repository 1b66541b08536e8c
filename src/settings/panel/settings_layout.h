// settings_layout.h: the settings window's control records and their layout: metrics, the six pages with
// every control, the drop-down options and the window height. The window keeps no child controls: this
// list is rebuilt from the page, section and scale for every paint and pointer event.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "render/geometry.h"
#include "settings/settings_ids.h"

namespace velmora {

// t(k): the integer part of k x scale as a 32-bit float product, saturating, with no minimum.
std::int32_t settings_t(std::int32_t k, float scale);

// The fixed metrics of a scale.
struct SettingsMetrics {
    std::int32_t width = 0;       // t(720)
    std::int32_t row = 0;         // t(46)
    std::int32_t pad = 0;         // P = t(24)
    std::int32_t sidebar = 0;     // t(124)
    std::int32_t tab = 0;         // t(44)
    std::int32_t value = 0;       // t(260)
    std::int32_t clear = 0;       // t(30)
    std::int32_t inset = 0;       // t(8)
    std::int32_t left = 0;        // L = t(124) + t(24), the content column
    std::int32_t top = 0;         // y0 = t(40), the first row
    std::int32_t min_height = 0;  // t(552)
};
SettingsMetrics settings_metrics(float scale);

struct SettingsControl {
    SettingsControlId id;
    std::string label;
    IRect row_rect;    // the hover background
    IRect label_rect;  // the hit-test area; the label is drawn at its x + padding
    IRect value_rect;  // switch, drop-down, key box, button or path box
    IRect extra_rect;  // the clear button of a key box, empty otherwise
    std::int32_t padding = 0;
    SettingsControlKind kind = SettingsControlKind::Toggle;
    std::uint8_t index = 0;  // SidebarTab: the page; SectionTab: the section
};

struct SettingsLayout {
    std::vector<SettingsControl> controls;
    std::optional<IRect> section_strip;  // Shortcuts page only
    std::int32_t height = 0;
};

// The controls of one page starting at y, in layout order (section tabs and rows for the Shortcuts page).
std::vector<SettingsControl> build_page_controls(SettingsPage page, std::int32_t y, float scale,
                                                 ShortcutSection section);
// Six sidebar tabs, then the page's controls; the height is the tallest of every page and section, so
// switching pages never resizes the window.
SettingsLayout layout_settings_pages(SettingsPage page, float scale, ShortcutSection section);

// The font of labels (16 x scale) and of value texts (15 x scale) in the current UI language.
float label_font_size(float scale);

std::string_view shortcut_section_label(ShortcutSection section);

// The footer of the About page.
IRect about_footer_rect(float scale, std::int32_t height);

// Toolbar chip columns for the current UI language: the largest of 5, 4, 3, 2 whose columns hold the
// widest label, 2 when none does.
std::int32_t toolbar_chip_columns(float scale);

// Drop-downs: the options' texts in list order and the position of the config's value.
std::vector<std::string> dropdown_options(std::uint8_t id);
std::size_t dropdown_current_index(const Config& config, std::uint8_t id);
// Stores option `index` of drop-down `id`; false when the index is no option.
bool dropdown_choose(Config& config, std::uint8_t id, std::size_t index);

}  // namespace velmora
