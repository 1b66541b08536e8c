// settings_layout.cpp: the pages of the settings window as control records.
#include "settings/panel/settings_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "app/ui_scale.h"
#include "common/num.h"
#include "i18n/texts.h"
#include "render/text.h"
#include "settings/shortcut_table.h"

namespace velmora {

// Turns each settings page into a flat list of control records with an id, a kind, a label and
// rectangles, and links dropdown rows to configuration values. settings_metrics gives the scaled
// sizes, the row helpers place controls down a running y, and build_page_controls assembles one
// page from them. layout_settings_pages puts the sidebar tabs in front and measures all pages to
// find a common height. The dropdown functions share positions in fixed arrays, so texts and
// values must keep the same order. The chip column count is cached behind a mutex.
bool control_id_eq(const SettingsControlId& a, const SettingsControlId& b) {
    if (a.tag != b.tag) return false;
    if (a.tag == static_cast<std::uint8_t>(ToolbarItemTag::Tool))
        return a.item.tool_index == b.item.tool_index;
    if (a.tag == static_cast<std::uint8_t>(ToolbarItemTag::Color))
        return a.item.color_slot == b.item.color_slot;
    if (a.tag == ctl::group_header) return a.group == b.group;
    return true;
}

std::int32_t settings_t(std::int32_t k, float scale) { return settings_size(k, scale); }

SettingsMetrics settings_metrics(float s) {
    SettingsMetrics m;
    m.width = settings_t(720, s);
    m.row = settings_t(46, s);
    m.pad = settings_t(24, s);
    m.sidebar = settings_t(124, s);
    m.tab = settings_t(44, s);
    m.value = settings_t(260, s);
    m.clear = settings_t(30, s);
    m.inset = settings_t(8, s);
    // Adds two sizes that are already integers instead of scaling their sum, so the content starts
    // exactly one pad after the sidebar at each scale.
    m.left = m.sidebar + m.pad;
    m.top = settings_t(40, s);
    m.min_height = settings_t(552, s);
    return m;
}

float label_font_size(float scale) { return 16 * scale; }

std::string_view shortcut_section_label(ShortcutSection section) {
    // The section texts must stay together in SettingsText from value 52 on, in the order of
    // ShortcutSection. A text inserted before them would shift the label of each section.
    return settings_text(static_cast<SettingsText>(52 + static_cast<int>(section)));
}

IRect about_footer_rect(float s, std::int32_t height) {
    const SettingsMetrics m = settings_metrics(s);
    // The footer is one pad high and ends one inset above the bottom. With a width of 720, a
    // sidebar of 124 and a pad of 24, it is 720 - 172 = 548 wide.
    return {m.left, height - m.pad - m.inset, m.width - (2 * m.pad + m.sidebar), m.pad};
}

namespace {

float text_width(std::string_view text, float size) { return measure_text(text, ui_font(size)).width; }

SettingsControl make_row_control_sized(SettingsControlId id, SettingsControlKind kind, std::string label,
                                       std::int32_t y, float s, std::int32_t height) {
    const SettingsMetrics m = settings_metrics(s);
    SettingsControl c;
    c.id = id;
    c.label = std::move(label);
    c.kind = kind;
    c.padding = m.pad;
    // The row reaches one inset past the content on both sides. With the unscaled sizes it starts
    // at 148 - 8 = 140 and is 696 - 148 + 16 = 564 wide, so it ends at 704, while the content ends
    // at 696.
    c.row_rect = {m.left - m.inset, y, (m.width - m.pad) - m.left + 2 * m.inset, height};
    // Starts at the sidebar's edge, one pad before the content, and still ends at the content's
    // right edge: 124 + 572 = 696.
    c.label_rect = {m.sidebar, y, m.width - m.left, height};
    // The value column is set from the right edge, so value boxes line up whatever the length of
    // the labels.
    c.value_rect = {(m.width - m.pad) - m.value, y, m.value, height};
    return c;
}

SettingsControl make_row_control(SettingsControlId id, SettingsControlKind kind, std::string label,
                                 std::int32_t y, float s) {
    return make_row_control_sized(id, kind, std::move(label), y, s, settings_metrics(s).row);
}

// Moves y on by one row through the reference, so the order of the calls is the order of the rows
// on the page.
void push_row(std::vector<SettingsControl>& out, std::uint8_t tag, SettingsControlKind kind,
              SettingsText label, std::int32_t& y, float s) {
    out.push_back(
        make_row_control(SettingsControlId::fixed(tag), kind, std::string(settings_text(label)), y, s));
    y += settings_metrics(s).row;
}

// A row whose value box follows its label rather than sitting in the value column.
void push_text_row(std::vector<SettingsControl>& out, std::uint8_t tag, SettingsControlKind kind,
                   SettingsText label, std::int32_t& y, float s) {
    const SettingsMetrics m = settings_metrics(s);
    SettingsControl c =
        make_row_control(SettingsControlId::fixed(tag), kind, std::string(settings_text(label)), y, s);
    // The label must be measured at label_font_size, the size toolbar chips are also measured at;
    // a different size would put the box over the label or too far from it.
    const std::int32_t x = m.sidebar + settings_t(16, s) +
                           sat_cast<std::int32_t>(text_width(c.label, label_font_size(s))) + m.pad;
    const std::int32_t h = settings_t(34, s);
    // A long translated label can push x beyond the right edge; the width then stops at 0 instead
    // of going negative. The box is lower than its row and is centred in it.
    c.value_rect = {x, y + (m.row - h) / 2, std::max(0, (m.width - m.pad) - x - m.inset), h};
    out.push_back(std::move(c));
    y += m.row;
}

// Measures the labels in the current language, which is why the cache in toolbar_chip_columns has
// the language in its key.
float max_item_label_width(float size) {
    float widest = 0;
    for (const ToolbarItem& item : toolbar_catalogue())
        widest = std::max(widest, text_width(toolbar_item_label(item, current_ui_language()), size));
    return widest;
}

std::int32_t chip_columns_for(float s, std::int32_t available) {
    // A cell has to hold the widest label, the padding on both sides and the switch.
    const float need =
        max_item_label_width(label_font_size(s)) + float(2 * settings_t(6, s) + settings_t(36, s));
    const std::int32_t gap = settings_t(8, s);
    // Tries the largest number first, so the first that fits is the answer. With 548 available and
    // a gap of 8, five columns give cells of 103, four give 131 and three give 177; a need of 118
    // therefore picks four.
    for (std::int32_t columns = 5; columns >= 2; --columns)
        if (float((available - (columns - 1) * gap) / columns) >= need) return columns;
    // Two columns are the minimum, even when the widest label does not fit in them.
    return 2;
}

void toolbar_page(std::vector<SettingsControl>& out, std::int32_t y, float s) {
    const SettingsMetrics m = settings_metrics(s);
    const std::int32_t available = m.width - m.left - m.pad;
    const std::int32_t columns = toolbar_chip_columns(s);
    const std::int32_t gap = settings_t(8, s);
    const std::int32_t cell_pad = settings_t(6, s);
    const std::int32_t switch_w = settings_t(36, s);
    // The lines of all groups are counted before anything is placed, because the height of a chip
    // depends on the total.
    std::int32_t grid_rows = 0;
    for (std::uint8_t g = 0; g < toolbar_group_count; ++g) {
        const auto n = static_cast<std::int32_t>(toolbar_group_items(static_cast<ToolbarGroup>(g)).size());
        // Rounds up, so 7 items in 4 columns take 2 lines and an empty group takes none.
        grid_rows += (n + columns - 1) / columns;
    }
    // Shares a scaled height of 362 among the lines, within limits. At scale 1, 8 lines get 45
    // each, while 12 lines would get 30 and are raised to 32, so the grid then grows taller than
    // 362. The first branch avoids a division by zero.
    const std::int32_t h = grid_rows == 0 ? m.row
                                          : std::clamp(sat_cast<std::int32_t>(362 * s / float(grid_rows)),
                                                       settings_t(32, s), m.row);
    // Integer division can leave a few units unused at the right end of each line.
    const std::int32_t cell_w = (available - (columns - 1) * gap) / columns;
    for (std::uint8_t g = 0; g < toolbar_group_count; ++g) {
        const auto group = static_cast<ToolbarGroup>(g);
        out.push_back(make_row_control_sized(SettingsControlId::header(group), SettingsControlKind::Label,
                                             std::string(settings_text(toolbar_group_label_id(group))), y, s,
                                             settings_t(24, s)));
        y += settings_t(24, s);
        const std::span<const ToolbarItem> items = toolbar_group_items(group);
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Chips fill a line from left to right before the next line starts.
            const auto column = static_cast<std::int32_t>(i) % columns;
            const auto line = static_cast<std::int32_t>(i) / columns;
            const std::int32_t cx = m.left + column * (cell_w + gap);
            const std::int32_t cy = y + line * h;
            SettingsControl c;
            c.id = SettingsControlId::chip(items[i]);
            c.label = std::string(toolbar_item_label(items[i], current_ui_language()));
            c.kind = SettingsControlKind::Toggle;
            c.label_rect = {cx, cy, cell_w, h};
            // With an inset of 8 and a padding of 6, the row reaches 2 past the cell on each side,
            // which still leaves 4 of the gap of 8 between neighbours.
            c.row_rect = {cx + cell_pad - m.inset, cy, cell_w + 2 * m.inset - 2 * cell_pad, h};
            // The switch is placed from the cell's right edge, so the switches of a column line
            // up.
            c.value_rect = {cx + cell_w - cell_pad - switch_w, cy, switch_w, h};
            c.padding = cell_pad;
            out.push_back(std::move(c));
        }
        // This must round up just as the counting pass did, or the next group header would overlap
        // the chips or leave a hole.
        y += static_cast<std::int32_t>((items.size() + columns - 1) / columns) * h;
    }
}

void shortcuts_page(std::vector<SettingsControl>& out, std::int32_t y, float s, ShortcutSection section) {
    const SettingsMetrics m = settings_metrics(s);
    const std::int32_t t16 = settings_t(16, s);
    const std::int32_t strip_h = settings_t(32, s);
    // All tabs get the width of the widest section label, so the strip keeps its shape whichever
    // section is open.
    float widest = 0;
    for (std::uint8_t n = 0; n < shortcut_section_count; ++n)
        widest =
            std::max(widest, text_width(shortcut_section_label(static_cast<ShortcutSection>(n)), 15 * s));
    const std::int32_t tab_w = t16 + sat_cast<std::int32_t>(widest) + t16;
    for (std::uint8_t n = 0; n < shortcut_section_count; ++n) {
        SettingsControl tab;
        tab.kind = SettingsControlKind::SectionTab;
        // The index carries the section number; the id is left at its default, so these tabs are
        // told apart by kind and index.
        tab.index = n;
        tab.label = std::string(shortcut_section_label(static_cast<ShortcutSection>(n)));
        tab.label_rect = tab.row_rect = {m.left - t16 + n * tab_w, y, tab_w, strip_h};
        out.push_back(std::move(tab));
    }
    // Two cells and the inset between them span the content plus t16 on both sides. With the
    // unscaled sizes a cell is (720 - 24 - 8 - 148 + 32) / 2 = 286, and the pair runs from 132 to
    // 712.
    const std::int32_t cell_w = (m.width - m.pad - m.inset - m.left + 2 * t16) / 2;
    const std::int32_t box_w = settings_t(100, s);
    const std::int32_t box_h = settings_t(30, s);
    // These are indices into shortcut_rows(), not the rows themselves.
    const std::vector<std::size_t> rows = shortcut_rows_in_section(section);
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const ShortcutRow& row = shortcut_rows()[rows[j]];
        // Even positions go to the left column and odd ones to the right, so the third shortcut
        // starts the second line.
        const std::int32_t cx = m.left - t16 + static_cast<std::int32_t>(j % 2) * (cell_w + m.inset);
        const std::int32_t cy = y + strip_h + static_cast<std::int32_t>(j / 2) * m.row;
        SettingsControl c;
        c.id = SettingsControlId::fixed(row.id);
        c.label = std::string(settings_text(row.label));
        c.kind = SettingsControlKind::HotkeyBox;
        c.row_rect = c.label_rect = {cx, cy, cell_w, m.row};
        // Placed at the cell's right end before value_rect, which is measured leftwards from it.
        c.extra_rect = {cx + cell_w - m.clear, cy + (m.row - m.clear) / 2, m.clear, m.clear};
        c.value_rect = {c.extra_rect.x - m.inset - box_w, cy + (m.row - box_h) / 2, box_w, box_h};
        c.padding = t16;
        out.push_back(std::move(c));
    }
    // Counts from the minimum height and not from the last shortcut, so both rows stay put when
    // the section changes. With 552, 24 and 46 they start at 436 and 482. Above them, with the
    // grid starting at 72, there is room for 7 lines, or 14 shortcuts.
    std::int32_t bottom = m.min_height - m.pad - 2 * m.row;
    out.push_back(make_row_control(SettingsControlId::fixed(ctl::reset_shortcuts),
                                   SettingsControlKind::Button, {}, bottom, s));
    bottom += m.row;
    push_row(out, ctl::shortcut_note, SettingsControlKind::InfoText, SettingsText::ShortcutNote, bottom, s);
}

}  // namespace

std::int32_t toolbar_chip_columns(float s) {
    const SettingsMetrics m = settings_metrics(s);
    const std::int32_t available = m.width - m.left - m.pad;
    // Measuring all 25 labels for every paint would dominate the frame; the answer only changes with the
    // language, the scale and the width.
    using Key = std::tuple<std::uint8_t, std::int64_t, std::int32_t>;
    static std::mutex mutex;
    static std::map<Key, std::int32_t> cache;
    // The scale is kept in whole thousandths, so 1.25 becomes 1250 and scales that differ by less
    // can share an entry.
    const Key key{static_cast<std::uint8_t>(current_ui_language()),
                  static_cast<std::int64_t>(std::floor(double(s) * 1000)), available};
    {
        std::lock_guard lock(mutex);
        if (auto it = cache.find(key); it != cache.end()) return it->second;
    }
    // The labels are measured without holding the lock. Two threads may both do the work for the
    // same key; emplace then keeps the first entry.
    const std::int32_t columns = chip_columns_for(s, available);
    std::lock_guard lock(mutex);
    cache.emplace(key, columns);
    return columns;
}

// The section matters for the Shortcuts page alone. Nothing here reads the configuration: the
// records carry ids, labels and places, but no current values.
std::vector<SettingsControl> build_page_controls(SettingsPage page, std::int32_t y, float s,
                                                 ShortcutSection section) {
    using K = SettingsControlKind;
    using T = SettingsText;
    std::vector<SettingsControl> out;
    switch (page) {
        case SettingsPage::General:
            push_row(out, ctl::start_with_windows, K::Toggle, T::StartWithWindows, y, s);
            push_row(out, ctl::confirm_cancel, K::Toggle, T::PressTwiceToExit, y, s);
            push_row(out, ctl::language, K::Dropdown, T::Language, y, s);
            push_row(out, ctl::pin_position, K::Toggle, T::PinAtOriginalPosition, y, s);
            push_row(out, ctl::double_click, K::Toggle, T::DoubleClickCopies, y, s);
            push_row(out, ctl::window_snap, K::Toggle, T::WindowSnap, y, s);
            push_row(out, ctl::control_snap, K::Toggle, T::ControlSnap, y, s);
            push_row(out, ctl::key_hints, K::Toggle, T::ShortcutHints, y, s);
            push_row(out, ctl::color_picker, K::Toggle, T::ColorPickerAndMagnifier, y, s);
            push_row(out, ctl::open_log_folder, K::Button, T::LongshotLog, y, s);
            break;
        case SettingsPage::Toolbar:
            toolbar_page(out, y, s);
            break;
        case SettingsPage::Shortcuts:
            shortcuts_page(out, y, s, section);
            break;
        case SettingsPage::Save:
            push_row(out, ctl::quick_save_notify, K::Toggle, T::QuickSaveShowToast, y, s);
            push_row(out, ctl::quick_save_also_copy, K::Toggle, T::QuickSaveAlsoCopy, y, s);
            push_text_row(out, ctl::save_folder, K::InfoText, T::SaveLocation, y, s);
            push_text_row(out, ctl::file_name, K::TextBox, T::FileName, y, s);
            push_row(out, ctl::save_format, K::Dropdown, T::FileFormat, y, s);
            push_row(out, ctl::on_exist, K::Dropdown, T::IfFileExists, y, s);
            push_text_row(out, ctl::preview, K::InfoText, T::FileNamePreview, y, s);
            // The two buttons have no label beside them, so they bypass push_row, which takes a
            // label text, and y has to be moved on by hand.
            out.push_back(
                make_row_control(SettingsControlId::fixed(ctl::open_save_folder), K::Button, {}, y, s));
            y += settings_metrics(s).row;
            out.push_back(make_row_control(SettingsControlId::fixed(ctl::variables), K::Button, {}, y, s));
            y += settings_metrics(s).row;
            break;
        case SettingsPage::Appearance:
            push_row(out, ctl::theme_follow, K::Radio, T::ThemeFollowSystem, y, s);
            push_row(out, ctl::theme_light, K::Radio, T::ThemeLight, y, s);
            push_row(out, ctl::theme_dark, K::Radio, T::ThemeDark, y, s);
            // Relies on six consecutive ids from ctl::scale_auto and six consecutive texts from
            // UiScaleAuto, in the same order. Adding a scale means extending both and this count.
            for (std::uint8_t i = 0; i < 6; ++i)
                push_row(out, static_cast<std::uint8_t>(ctl::scale_auto + i), K::Radio,
                         static_cast<T>(static_cast<int>(T::UiScaleAuto) + i), y, s);
            break;
        case SettingsPage::About:
            push_row(out, ctl::about_header, K::AboutHeader, T::AboutProductName, y, s);
            push_row(out, ctl::link_site, K::Link, T::LinkSite, y, s);
            push_row(out, ctl::link_project, K::Link, T::LinkProjectPage, y, s);
            push_row(out, ctl::link_licenses, K::Link, T::LinkLicenses, y, s);
            push_row(out, ctl::update_button, K::Button, T::VersionLabel, y, s);
            push_row(out, ctl::update_mode, K::Dropdown, T::UpdateCheckOnStartup, y, s);
            // Taller than a normal row, and the last on its page, so y is not moved on after it.
            out.push_back(make_row_control_sized(SettingsControlId::fixed(ctl::support_block),
                                                 K::SupportBlock, std::string(settings_text(T::SupportTitle)),
                                                 y, s, settings_t(200, s)));
            break;
    }
    return out;
}

namespace {

// Looks at row_rect alone, so a control counts towards the height only as far as its row reaches.
// An empty list gives 0.
std::int32_t bottom_of(const std::vector<SettingsControl>& controls) {
    std::int32_t bottom = 0;
    for (const SettingsControl& c : controls) bottom = std::max(bottom, c.row_rect.y + c.row_rect.height);
    return bottom;
}

}  // namespace

SettingsLayout layout_settings_pages(SettingsPage page, float s, ShortcutSection section) {
    const SettingsMetrics m = settings_metrics(s);
    SettingsLayout layout;
    // The sidebar tabs go in first, so a tab's position in the list equals its page number.
    for (std::uint8_t i = 0; i < settings_page_count; ++i) {
        SettingsControl tab;
        tab.kind = SettingsControlKind::SidebarTab;
        tab.index = i;
        tab.row_rect = tab.label_rect = {0, i * m.tab, m.sidebar, m.tab};
        layout.controls.push_back(std::move(tab));
    }
    std::vector<SettingsControl> page_controls = build_page_controls(page, m.top, s, section);
    // The other pages are built only to be measured, including the Shortcuts page once for each
    // section. The height thus stays the same when the user changes page or section, at the cost
    // of laying out everything on each call.
    std::int32_t tallest = 0;
    for (std::uint8_t p = 0; p < settings_page_count; ++p) {
        const auto other = static_cast<SettingsPage>(p);
        if (other == SettingsPage::Shortcuts) {
            for (std::uint8_t n = 0; n < shortcut_section_count; ++n)
                tallest = std::max(tallest, bottom_of(build_page_controls(other, m.top, s,
                                                                          static_cast<ShortcutSection>(n))));
        } else {
            // The requested page is already built, so its controls are measured directly instead
            // of being built again.
            tallest =
                std::max(tallest, other == page ? bottom_of(page_controls)
                                                : bottom_of(build_page_controls(other, m.top, s, section)));
        }
    }
    // At unscaled sizes six tabs need 264, well under the minimum of 552, so normally the minimum
    // or the tallest page decides. The 6 is separate from settings_page_count and has to follow it
    // when a page is added.
    layout.height = std::max({6 * m.tab, m.min_height, tallest});
    if (page == SettingsPage::Shortcuts) {
        // Starts as the first tab's rectangle and is widened to the right edge of each later one,
        // which works because the tabs stand on one line from left to right.
        IRect strip{};
        bool first = true;
        for (const SettingsControl& c : page_controls) {
            if (c.kind != SettingsControlKind::SectionTab) continue;
            if (first)
                strip = c.row_rect, first = false;
            else
                strip.width = c.row_rect.x + c.row_rect.width - strip.x;
        }
        layout.section_strip = strip;
    }
    // Moved only now, because the height and the strip above are read from these controls.
    for (SettingsControl& c : page_controls) layout.controls.push_back(std::move(c));
    return layout;
}

// The position of each text is its index in dropdown_choose. Language names are written in their
// own language and do not change with the interface language. An id that is not a dropdown gives
// an empty list.
std::vector<std::string> dropdown_options(std::uint8_t id) {
    auto t = [](SettingsText x) { return std::string(settings_text(x)); };
    switch (id) {
        case ctl::language:
            return {t(SettingsText::LanguageFollowSystem), "简体中文", "繁體中文", "English", "日本語"};
        case ctl::update_mode:
            return {t(SettingsText::UpdateModeOff), t(SettingsText::UpdateModeNotify),
                    t(SettingsText::UpdateModeSilent)};
        case ctl::save_format:
            return {".png", ".jpg", ".webp"};
        case ctl::on_exist:
            return {t(SettingsText::OnExistAutoNumber), t(SettingsText::OnExistOverwrite)};
        default:
            return {};
    }
}

namespace {
// These arrays hold the values behind the texts of dropdown_options, position by position.
// Reordering one side alone would store a different value from the one the user picked.
constexpr std::array kLanguages{LanguageSetting::Auto, LanguageSetting::ZhHans, LanguageSetting::ZhHant,
                                LanguageSetting::En, LanguageSetting::Ja};
constexpr std::array kUpdateModes{UpdateMode::Off, UpdateMode::Notify, UpdateMode::Silent};
constexpr std::array kFormats{SaveFormat::Png, SaveFormat::Jpg, SaveFormat::Webp};
constexpr std::array kOnExist{OnExist::Rename, OnExist::Overwrite};

// Returns no position for an absent value, so that each caller can name its own fallback.
template <typename A, typename V>
std::optional<std::size_t> position_of(const A& values, V v) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == v) return i;
    return std::nullopt;
}
}  // namespace

std::size_t dropdown_current_index(const Config& config, std::uint8_t id) {
    switch (id) {
        case ctl::language:
            return position_of(kLanguages, config.language).value_or(0);
        case ctl::update_mode:
            // The fallback here is index 2, Silent, whereas the other dropdowns fall back to their
            // first entry.
            return position_of(kUpdateModes, config.update_mode).value_or(2);
        case ctl::save_format:
            return position_of(kFormats, config.quick_save.format).value_or(0);
        case ctl::on_exist:
            return position_of(kOnExist, config.quick_save.on_exist).value_or(0);
        default:
            return 0;
    }
}

// The index is checked against the array of its own dropdown before use, and false means the
// configuration was left alone. Choosing the current value again still returns true, so the result
// does not tell whether something changed.
bool dropdown_choose(Config& config, std::uint8_t id, std::size_t index) {
    switch (id) {
        case ctl::language:
            if (index >= kLanguages.size()) return false;
            config.language = kLanguages[index];
            return true;
        case ctl::update_mode:
            if (index >= kUpdateModes.size()) return false;
            config.update_mode = kUpdateModes[index];
            return true;
        case ctl::save_format:
            if (index >= kFormats.size()) return false;
            config.quick_save.format = kFormats[index];
            return true;
        case ctl::on_exist:
            if (index >= kOnExist.size()) return false;
            config.quick_save.on_exist = kOnExist[index];
            return true;
        default:
            return false;
    }
}

}  // namespace velmora
