// config_load.cpp: the table-driven reader of the configuration records, the start-up load with its
// migrations, and keeping a copy of a rejected file.
#include "config/config_load.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "common/debug_log.h"
#include "common/utf.h"
#include "config/config_path.h"
#include "config/config_words.h"
#include "config/file_io.h"

namespace velmora {

namespace fs = std::filesystem;

// Turns TOML text into a Config by walking tables of field rules, each pairing a file key with a
// function that checks the value and stores it in one member. Value readers feed read_into,
// read_record applies a rule table to a table or array, and nested records go through the same
// path. A failure travels up as text, gaining a key name at each level, and leaves the default
// record in place. Migrations run last on every outcome, so they see defaults as well as loaded
// values. The file loader adds the reading and the set-aside copy.
std::optional<ThemeSetting> parse_theme(std::string_view s) {
    return parse_word<ThemeSetting>(s, kThemeWords);
}
std::optional<PinPosition> parse_pin_position(std::string_view s) {
    return parse_word<PinPosition>(s, kPinPositionWords);
}
std::optional<DoubleClickAction> parse_double_click_action(std::string_view s) {
    return parse_word<DoubleClickAction>(s, kDoubleClickActionWords);
}
std::optional<UiScaleSetting> parse_ui_scale(std::string_view s) {
    return parse_word<UiScaleSetting>(s, kUiScaleWords);
}
std::optional<LineStyle> parse_line_style(std::string_view s) {
    return parse_word<LineStyle>(s, kLineStyleWords);
}
std::optional<BadgeMark> parse_badge_mark(std::string_view s) {
    return parse_word<BadgeMark>(s, kBadgeMarkWords);
}
std::optional<ColorTextFormat> parse_picker_format(std::string_view s) {
    return parse_word<ColorTextFormat>(s, kColorTextFormatWords);
}
std::optional<NameStyle> parse_name_style(std::string_view s) {
    return parse_word<NameStyle>(s, kNameStyleWords);
}
std::optional<SaveFormat> parse_save_format(std::string_view s) {
    return parse_word<SaveFormat>(s, kSaveFormatWords);
}
std::optional<OnExist> parse_on_exist(std::string_view s) { return parse_word<OnExist>(s, kOnExistWords); }

// The match is exact, so "zh" gives the simplified script while "en-US" matches nothing and gives
// Auto, as "auto" itself does by falling through.
LanguageSetting parse_language(std::string_view s) {
    if (s == "zh-Hans" || s == "zh-CN" || s == "zh-SG" || s == "zh") return LanguageSetting::ZhHans;
    if (s == "zh-Hant" || s == "zh-TW" || s == "zh-HK" || s == "zh-MO") return LanguageSetting::ZhHant;
    if (s == "en") return LanguageSetting::En;
    if (s == "ja") return LanguageSetting::Ja;
    return LanguageSetting::Auto;
}

// "silent" needs no branch of its own: it reaches the last line together with every unknown word.
UpdateMode parse_update_mode(std::string_view s) {
    if (s == "off") return UpdateMode::Off;
    if (s == "notify") return UpdateMode::Notify;
    return UpdateMode::Silent;
}

// With five colours the entries at index 1 and 2 are taken and the rest dropped. A single colour
// is dropped too, because one entry cannot fill the pair.
std::array<Rgba, 2> reduce_swatch_colors(std::span<const Rgba> colors) {
    if (colors.size() == 2) return {colors[0], colors[1]};
    if (colors.size() >= 3) return {colors[1], colors[2]};
    return kDefaultSwatchColors;
}

// migrate uses this negated as its erase condition, so an id unknown here stays in the hidden
// list.
bool keep_hidden_entry(std::string_view id) { return id != "color.4" && id != "color.5"; }

namespace {

// ---- Values ------------------------------------------------------------------------------------------

std::string_view type_name(const toml::node& n) {
    // Each text carries its article so that it fits straight into "expected ..., found ...".
    switch (n.type()) {
        case toml::node_type::table:
            return "a table";
        case toml::node_type::array:
            return "an array";
        case toml::node_type::string:
            return "a string";
        case toml::node_type::integer:
            return "an integer";
        case toml::node_type::floating_point:
            return "a float";
        case toml::node_type::boolean:
            return "a boolean";
        case toml::node_type::date:
            return "a date";
        case toml::node_type::time:
            return "a time";
        case toml::node_type::date_time:
            return "a date-time";
        case toml::node_type::none:
            break;
    }
    // Reached for the none type, which breaks out of the switch, so every path returns a text.
    return "nothing";
}

// Returning the bare unexpected lets readers with different value types share this one message,
// since it converts to each of their results.
std::unexpected<std::string> wrong_type(std::string_view wanted, const toml::node& n) {
    return fail(fmt::format("expected {}, found {}", wanted, type_name(n)));
}

// Nothing is coerced: the integer 1 and the string "true" are both errors here.
Result<bool> read_bool(const toml::node& n) {
    if (const auto* b = n.as_boolean()) return b->get();
    return wrong_type("a boolean", n);
}

Result<std::uint32_t> read_u32(const toml::node& n) {
    const auto* i = n.as_integer();
    if (!i) return wrong_type("an integer", n);
    const std::int64_t v = i->get();
    // The range is tested on the signed 64-bit value before the cast. Without it -1 would turn
    // into 4294967295 and 4294967296 into 0.
    if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) {
        return fail(fmt::format("{} is not in 0 to 4294967295", v));
    }
    return static_cast<std::uint32_t>(v);
}

// TOML integers are signed 64-bit here, so a value that is not negative fits the unsigned result
// and no upper test is needed.
Result<std::uint64_t> read_count(const toml::node& n) {
    const auto* i = n.as_integer();
    if (!i) return wrong_type("an integer", n);
    if (i->get() < 0) return fail(fmt::format("{} is negative", i->get()));
    return static_cast<std::uint64_t>(i->get());
}

// An empty string is accepted. Stored in an optional member it counts as set, which differs from a
// missing key: an empty quick_save "dir" still stops the template migration.
Result<std::string> read_text(const toml::node& n) {
    if (const auto* s = n.as_string()) return s->get();
    return wrong_type("a string", n);
}

// A word is a string, or a table whose only key is the word and whose value is an empty table or array
// (the shape other writers give a value-less enumeration variant).
template <typename E, std::optional<E> (*Parse)(std::string_view)>
Result<E> read_word(const toml::node& n) {
    // An owned string, filled by either shape below, so both end in the same Parse call.
    std::string word;
    if (const auto* s = n.as_string()) {
        word = s->get();
    } else if (const auto* t = n.as_table()) {
        // This test must precede cbegin: an empty table has no first entry to look at.
        if (t->size() != 1)
            return fail(fmt::format("a word as a table needs exactly one key, found {}", t->size()));
        const auto entry = t->cbegin();
        const toml::key& key = entry->first;
        const toml::node& value = entry->second;
        // format = { jpg = {} } and format = { jpg = [] } both read as "jpg"; { jpg = 1 } is
        // refused because the variant would carry a value.
        const bool empty = (value.is_table() && value.as_table()->empty()) ||
                           (value.is_array() && value.as_array()->empty());
        if (!empty)
            return fail(fmt::format("the word {} as a table must hold an empty table or array", key.str()));
        word = key.str();
    } else {
        return wrong_type("a word", n);
    }
    // A word taken from a table key gets the same check as a plain string, so the longer shape
    // does not widen what is accepted.
    if (const std::optional<E> v = Parse(word)) return *v;
    return fail(fmt::format("unknown word \"{}\"", word));
}

// An unknown string becomes Auto instead of an error, so a wrong type is the one way to fail. The
// table shape that read_word takes is not accepted here.
Result<LanguageSetting> read_language(const toml::node& n) {
    if (const auto* s = n.as_string()) return parse_language(s->get());
    return wrong_type("a string", n);
}

// As with the language, an unknown string cannot reject the file but a non-string does.
Result<UpdateMode> read_update_mode(const toml::node& n) {
    if (const auto* s = n.as_string()) return parse_update_mode(s->get());
    return wrong_type("a string", n);
}

// Every listed colour is checked before the list is reduced, so a bad first entry in a list of
// three rejects the record although that entry would be dropped.
Result<std::array<Rgba, 2>> read_swatch_colors(const toml::node& n) {
    const auto* list = n.as_array();
    if (!list) return wrong_type("an array of colours", n);
    std::vector<Rgba> colors;
    colors.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
        const auto* c = (*list)[i].as_array();
        if (!c)
            return fail(fmt::format("colour {}: expected an array, found {}", i + 1, type_name((*list)[i])));
        // Elements after the fourth are ignored, while a colour without alpha is an error, not an
        // opaque colour.
        if (c->size() < 4) return fail(fmt::format("colour {}: needs R, G, B and A", i + 1));
        std::uint8_t ch[4];
        for (std::size_t k = 0; k < 4; ++k) {
            const auto* v = (*c)[k].as_integer();
            // The test order matters: v is null for a non-integer, and the range must hold before
            // the narrowing cast, which would turn 256 into 0. Messages count colours and elements
            // from 1.
            if (!v || v->get() < 0 || v->get() > 255) {
                return fail(
                    fmt::format("colour {}: element {} is not an integer from 0 to 255", i + 1, k + 1));
            }
            ch[k] = static_cast<std::uint8_t>(v->get());
        }
        colors.push_back(Rgba{ch[0], ch[1], ch[2], ch[3]});
    }
    // The length is judged here, not in the loop, so an empty array is valid and gives the default
    // pair.
    return reduce_swatch_colors(colors);
}

// Order, duplicates and empty strings are kept as they stand in the file.
Result<std::vector<std::string>> read_text_list(const toml::node& n) {
    const auto* list = n.as_array();
    if (!list) return wrong_type("an array of strings", n);
    std::vector<std::string> out;
    out.reserve(list->size());
    for (const toml::node& e : *list) {
        const auto* s = e.as_string();
        // Each accepted element was pushed once, so out.size() + 1 is the position of the failing
        // one, counted from 1.
        if (!s)
            return fail(fmt::format("element {}: expected a string, found {}", out.size() + 1, type_name(e)));
        out.push_back(s->get());
    }
    return out;
}

// ---- Records -----------------------------------------------------------------------------------------

template <typename R>
struct FieldRule {
    // Matched exactly against the file's key and also used as the prefix of error messages. It is
    // a view, so it must refer to text that outlives the table, as the literals below do.
    std::string_view key;
    // A plain function pointer without captured state, which lets the rule tables be constexpr. It
    // gets the record being built and returns an error to stop the whole read.
    Result<void> (*read)(const toml::node&, R&);
};

// Left undefined on purpose for the general case: a type that is not a pointer to member has no
// Class, so naming one in read_into does not compile.
template <typename M>
struct MemberOf;
// Splits a pointer-to-member type: for uint32_t HotkeyConfig::* the Class is HotkeyConfig, which
// gives read_into its record type without spelling it in each rule.
template <typename C, typename T>
struct MemberOf<T C::*> {
    using Class = C;
};

// Member and reader are both template arguments, so each pair becomes its own function with
// exactly the signature FieldRule::read wants.
template <auto Member, auto Reader>
Result<void> read_into(const toml::node& n, typename MemberOf<decltype(Member)>::Class& rec) {
    auto v = Reader(n);
    // Returning before the assignment leaves the member at its earlier value when the reader
    // fails.
    if (!v) return fail(std::move(v).error());
    // Assigning to an optional member makes it set, so a key present in the file can be told from
    // an absent one.
    rec.*Member = std::move(*v);
    return ok();
}

// Keys walk in the table's (sorted) order rather than the file's; since any failure rejects the whole
// record and TOML forbids duplicate keys, the result is the same.
template <typename R, std::size_t N>
Result<R> read_record(const toml::node& n, const std::array<FieldRule<R>, N>& fields) {
    // Starts with the member defaults declared in config.h; fields the input does not mention
    // simply stay that way.
    R rec;
    if (const auto* t = n.as_table()) {
        for (const auto& [key, value] : *t) {
            // A linear search is enough, as the longest rule table has 28 entries.
            const auto f = std::find_if(fields.begin(), fields.end(),
                                        [&](const FieldRule<R>& s) { return s.key == key.str(); });
            if (f == fields.end()) continue;  // unknown keys are skipped with whatever they hold
            // Prefixes stack up through nested records: a string in pin_key gives "hotkey:
            // pin_key: expected an integer, found a string".
            if (auto r = f->read(value, rec); !r) return fail(fmt::format("{}: {}", f->key, r.error()));
        }
        return rec;
    }
    if (const auto* a = n.as_array()) {
        // The array form lists the fields in declaration order; missing trailing ones keep their defaults,
        // surplus elements are ignored.
        const std::size_t count = std::min(a->size(), N);
        // For example hotkey = [112, 2] sets screenshot_key to 112 and screenshot_modifiers to 2,
        // and the other fourteen fields keep their defaults.
        for (std::size_t i = 0; i < count; ++i) {
            if (auto r = fields[i].read((*a)[i], rec); !r) {
                return fail(fmt::format("{} (element {}): {}", fields[i].key, i + 1, r.error()));
            }
        }
        return rec;
    }
    // Concerns nested records, since the root is passed in as a table.
    return wrong_type("a table or an array", n);
}

// Declaration order: the order of the array form.
constexpr std::array<FieldRule<HotkeyConfig>, 16> kHotkeyFields = {{
    {"screenshot_key", read_into<&HotkeyConfig::screenshot_key, read_u32>},
    {"screenshot_modifiers", read_into<&HotkeyConfig::screenshot_modifiers, read_u32>},
    {"pin_key", read_into<&HotkeyConfig::pin_key, read_u32>},
    {"pin_modifiers", read_into<&HotkeyConfig::pin_modifiers, read_u32>},
    {"recapture_key", read_into<&HotkeyConfig::recapture_key, read_u32>},
    {"recapture_modifiers", read_into<&HotkeyConfig::recapture_modifiers, read_u32>},
    {"border_key", read_into<&HotkeyConfig::border_key, read_u32>},
    {"border_modifiers", read_into<&HotkeyConfig::border_modifiers, read_u32>},
    {"longshot_key", read_into<&HotkeyConfig::longshot_key, read_u32>},
    {"save_key", read_into<&HotkeyConfig::save_key, read_u32>},
    {"save_modifiers", read_into<&HotkeyConfig::save_modifiers, read_u32>},
    {"quick_save_key", read_into<&HotkeyConfig::quick_save_key, read_u32>},
    {"quick_save_modifiers", read_into<&HotkeyConfig::quick_save_modifiers, read_u32>},
    {"fullscreen_key", read_into<&HotkeyConfig::fullscreen_key, read_u32>},
    {"last_area_key", read_into<&HotkeyConfig::last_area_key, read_u32>},
    {"modifiers", read_into<&HotkeyConfig::modifiers, read_u32>},
}};

// A file may give this record as a bare array, so the rules must stay in the order of the struct's
// members. Moving one would silently assign existing files' keys to other tools.
constexpr std::array<FieldRule<ToolKeys>, 12> kToolKeyFields = {{
    {"rect", read_into<&ToolKeys::rect, read_u32>},
    {"arrow", read_into<&ToolKeys::arrow, read_u32>},
    {"text", read_into<&ToolKeys::text, read_u32>},
    {"blur", read_into<&ToolKeys::blur, read_u32>},
    {"highlight", read_into<&ToolKeys::highlight, read_u32>},
    {"glow", read_into<&ToolKeys::glow, read_u32>},
    {"number", read_into<&ToolKeys::number, read_u32>},
    {"line", read_into<&ToolKeys::line, read_u32>},
    {"ellipse", read_into<&ToolKeys::ellipse, read_u32>},
    {"freehand", read_into<&ToolKeys::freehand, read_u32>},
    {"move_key", read_into<&ToolKeys::move_key, read_u32>},
    {"watermark", read_into<&ToolKeys::watermark, read_u32>},
}};

// In array form the outer array lists fields, not ids: toolbar = [["tool.move"]] hides one item,
// while toolbar = ["tool.move"] fails because element 1 is a string where a list is expected.
constexpr std::array<FieldRule<ToolbarConfig>, 1> kToolbarFields = {{
    {"hidden", read_into<&ToolbarConfig::hidden, read_text_list>},
}};

// The file key "template" is stored in template_, because the plain word is reserved in C++. It
// stays last so that the array positions of the other fields do not shift.
constexpr std::array<FieldRule<QuickSaveConfig>, 7> kQuickSaveFields = {{
    {"dir", read_into<&QuickSaveConfig::dir, read_text>},
    {"name", read_into<&QuickSaveConfig::name, read_text>},
    {"format", read_into<&QuickSaveConfig::format, read_word<SaveFormat, parse_save_format>>},
    {"on_exist", read_into<&QuickSaveConfig::on_exist, read_word<OnExist, parse_on_exist>>},
    {"notify", read_into<&QuickSaveConfig::notify, read_bool>},
    {"also_copy", read_into<&QuickSaveConfig::also_copy, read_bool>},
    {"template", read_into<&QuickSaveConfig::template_, read_text>},
}};

// These wrappers bind a rule table to read_record, giving the one-argument form that read_into
// needs to use a whole record as the value of a Config field.
Result<HotkeyConfig> read_hotkey_config(const toml::node& n) { return read_record(n, kHotkeyFields); }
Result<ToolKeys> read_tool_keys(const toml::node& n) { return read_record(n, kToolKeyFields); }
Result<ToolbarConfig> read_toolbar_config(const toml::node& n) { return read_record(n, kToolbarFields); }
Result<QuickSaveConfig> read_quick_save_config(const toml::node& n) {
    return read_record(n, kQuickSaveFields);
}

// Only read to be validated: its value matters to the update-mode migration alone, which looks it up itself.
Result<void> check_auto_check_update(const toml::node& n, Config&) {
    // The record is left untouched, and its parameter exists to match the rule signature. A
    // non-boolean value still rejects the whole file.
    if (n.is_boolean()) return ok();
    return wrong_type("a boolean", n);
}

// The declared size must equal the number of rules: too small does not compile, but too large
// leaves trailing entries with an empty key and a null function pointer. The root is always a
// table, so here lookup goes by key and position has no effect. The last rule has no Config member
// behind it.
constexpr std::array<FieldRule<Config>, 28> kConfigFields = {{
    {"language", read_into<&Config::language, read_language>},
    {"theme", read_into<&Config::theme, read_word<ThemeSetting, parse_theme>>},
    {"hotkey", read_into<&Config::hotkey, read_hotkey_config>},
    {"tool_keys", read_into<&Config::tool_keys, read_tool_keys>},
    {"hotkey_warned", read_into<&Config::hotkey_warned, read_bool>},
    {"pin_position", read_into<&Config::pin_position, read_word<PinPosition, parse_pin_position>>},
    {"double_click_action",
     read_into<&Config::double_click_action, read_word<DoubleClickAction, parse_double_click_action>>},
    {"window_snap", read_into<&Config::window_snap, read_bool>},
    {"control_snap", read_into<&Config::control_snap, read_bool>},
    {"key_hints", read_into<&Config::key_hints, read_bool>},
    {"color_picker", read_into<&Config::color_picker, read_bool>},
    {"pin_border", read_into<&Config::pin_border, read_bool>},
    {"ui_scale", read_into<&Config::ui_scale, read_word<UiScaleSetting, parse_ui_scale>>},
    {"swatch_colors", read_into<&Config::swatch_colors, read_swatch_colors>},
    {"color_index", read_into<&Config::color_index, read_count>},
    {"line_style", read_into<&Config::line_style, read_word<LineStyle, parse_line_style>>},
    {"badge_mark", read_into<&Config::badge_mark, read_word<BadgeMark, parse_badge_mark>>},
    {"picker_format", read_into<&Config::picker_format, read_word<ColorTextFormat, parse_picker_format>>},
    {"confirm_cancel", read_into<&Config::confirm_cancel, read_bool>},
    {"toolbar", read_into<&Config::toolbar, read_toolbar_config>},
    {"name_style", read_into<&Config::name_style, read_word<NameStyle, parse_name_style>>},
    {"quick_save", read_into<&Config::quick_save, read_quick_save_config>},
    {"last_save_ext", read_into<&Config::last_save_ext, read_text>},
    {"last_save_dir", read_into<&Config::last_save_dir, read_text>},
    {"longshot_max_height", read_into<&Config::longshot_max_height, read_u32>},
    {"update_mode", read_into<&Config::update_mode, read_update_mode>},
    {"skipped_version", read_into<&Config::skipped_version, read_text>},
    {"auto_check_update", check_auto_check_update},
}};

// ---- Migrations --------------------------------------------------------------------------------------

// White space as Unicode defines it, in UTF-8 (the template comes from a TOML string, so it is valid).
constexpr std::string_view kSpaces[] = {
    " ",
    "\t",
    "\n",
    "\v",
    "\f",
    "\r",
    "\xC2\x85",
    "\xC2\xA0",
    "\xE1\x9A\x80",
    "\xE2\x80\x80",
    "\xE2\x80\x81",
    "\xE2\x80\x82",
    "\xE2\x80\x83",
    "\xE2\x80\x84",
    "\xE2\x80\x85",
    "\xE2\x80\x86",
    "\xE2\x80\x87",
    "\xE2\x80\x88",
    "\xE2\x80\x89",
    "\xE2\x80\x8A",
    "\xE2\x80\xA8",
    "\xE2\x80\xA9",
    "\xE2\x80\xAF",
    "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// Gives the length in bytes, not characters: 1 for a tab, 3 for the ideographic space E3 80 80.
// Zero means no match and ends the loop in trim_space.
std::size_t space_prefix(std::string_view s) {
    for (std::string_view sp : kSpaces) {
        if (s.starts_with(sp)) return sp.size();
    }
    return 0;
}

// Matching bytes from the end works because each entry begins with an ASCII or lead byte. In valid
// UTF-8 a match is therefore a whole character, never the tail of another one.
std::size_t space_suffix(std::string_view s) {
    for (std::string_view sp : kSpaces) {
        if (s.ends_with(sp)) return sp.size();
    }
    return 0;
}

// The result is a view into the caller's text, so it must not outlive that text. Input of white
// space only comes back empty, and inner spaces stay.
std::string_view trim_space(std::string_view s) {
    while (const std::size_t k = space_prefix(s)) s.remove_prefix(k);
    while (const std::size_t k = space_suffix(s)) s.remove_suffix(k);
    return s;
}

// Older versions had one shared modifier mask for both global hotkeys.
void migrate_shared_modifiers(HotkeyConfig& h) {
    // The shared mask applies only if neither hotkey has a mask of its own. With modifiers = 2
    // alone both become Ctrl; with pin_modifiers = 4 as well, the old mask is ignored. An explicit
    // 0 looks the same as a missing key here.
    if (h.modifiers != 0 && h.screenshot_modifiers == 0 && h.pin_modifiers == 0) {
        h.screenshot_modifiers = h.modifiers;
        h.pin_modifiers = h.modifiers;
    }
}

// Older versions kept quick saves as one full-path template; split it at its last separator.
void migrate_quick_save_template(QuickSaveConfig& q) {
    // Either newer key, even an empty one, outranks the old template, which then stays in the
    // record unused.
    if (q.dir || q.name || !q.template_) return;
    // This must be a copy: trim_space returns a view into template_, and the reset on the next
    // line destroys that text.
    const std::string trimmed(trim_space(*q.template_));
    q.template_.reset();
    // A blank template leaves both fields unset, which means the built-in folder and name.
    if (trimmed.empty()) return;
    const std::size_t sep = trimmed.find_last_of("\\/");
    // Without a separator the whole text is the file name and the folder stays built-in.
    if (sep == std::string::npos) {
        q.name = trimmed;
        return;
    }
    // With "/shot" the separator is at 0, so no folder is set and the name becomes "shot".
    if (sep > 0) q.dir = trimmed.substr(0, sep);
    // With "shots/" nothing follows the separator, so the name stays unset. With "shots/2024/a"
    // the folder is "shots/2024" and the name "a".
    if (sep + 1 < trimmed.size()) q.name = trimmed.substr(sep + 1);
}

// The three steps touch separate fields, so their order is free. Running them again on the result
// changes nothing.
void migrate(Config& c) {
    migrate_shared_modifiers(c.hotkey);
    migrate_quick_save_template(c.quick_save);
    std::erase_if(c.toolbar.hidden, [](const std::string& id) { return !keep_hidden_entry(id); });
}

// ---- Keeping a rejected file ------------------------------------------------------------------------

struct KeptCopy {
    fs::path path;
    // False when an identical copy was already there; the caller uses this to choose its log line.
    bool made_now = false;
};

// A file that cannot be read equals nothing, so a failed read leads to another name being tried
// rather than to a false match.
bool same_bytes(const fs::path& a, const fs::path& b) {
    const Result<std::string> x = read_whole_file(a);
    const Result<std::string> y = read_whole_file(b);
    return x && y && *x == *y;
}

// config.bad.toml, then config.bad-1.toml ...: an earlier copy of different content is never replaced,
// and a load of the same broken file again and again does not pile up copies.
Result<KeptCopy> keep_rejected_copy(const fs::path& file) {
    constexpr int kMaxCopies = 100;
    // The stem and extension are split so that the mark goes between them and the copy still ends
    // in ".toml".
    const std::string stem = path_to_utf8(file.stem());
    const std::string ext = path_to_utf8(file.extension());
    for (int n = 0; n < kMaxCopies; ++n) {
        const std::string name =
            n == 0 ? fmt::format("{}.bad{}", stem, ext) : fmt::format("{}.bad-{}{}", stem, n, ext);
        const fs::path candidate = file.parent_path() / path_from_utf8(name);
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link counts as a taken name. The
        // error_code overload reports failure through the status instead of throwing.
        const fs::file_status st = fs::symlink_status(candidate, ec);
        if (st.type() == fs::file_type::not_found) {
            // copy_options::none refuses to overwrite, should anything appear at the name meanwhile.
            if (!fs::copy_file(file, candidate, fs::copy_options::none, ec)) {
                return fail(fmt::format("cannot copy to {}: {}", path_to_utf8(candidate), ec.message()));
            }
            return KeptCopy{candidate, true};
        }
        // Links and folders at the name are passed over, as is a file with other bytes. An
        // identical file ends the search without a new copy.
        if (fs::is_regular_file(st) && same_bytes(file, candidate)) return KeptCopy{candidate, false};
    }
    // Reached when none of the names, from the plain one to number 99, was free or held the same
    // content.
    return fail(fmt::format("{} copies are kept already", kMaxCopies));
}

}  // namespace

// The table converts to its base node, so the root goes through the same code as the nested
// records.
Result<Config> read_config(const toml::table& root) { return read_record(root, kConfigFields); }

LoadedConfig load_config_text_checked(std::string_view text) {
    // Holds the default record from the start, so the branches that only set `rejected` need not
    // touch the configuration.
    LoadedConfig out;
    // Checked first because the trimming and the parser both come after it and work on UTF-8.
    if (!is_valid_utf8(text)) {
        out.rejected = "the file is not valid UTF-8";
    } else if (!trim_space(text).empty()) {
        // The second argument is the source name kept for diagnostics; nothing is opened here.
        const toml::parse_result parsed = toml::parse(text, std::string_view{"config.toml"});
        if (!parsed) {
            const toml::parse_error& e = parsed.error();
            out.rejected = fmt::format("not TOML at line {}, column {}: {}", e.source().begin.line,
                                       e.source().begin.column, e.description());
        } else {
            // Both `root` and the `legacy` pointer below refer into `parsed`, so they are valid
            // only inside this branch.
            const toml::table& root = parsed.table();
            // The legacy switch decides only when the file predates update_mode; it applies even when the
            // rest of the record is rejected.
            const toml::node* legacy = root.get("auto_check_update");
            // The mere presence of update_mode switches the old key off, even if its value turns
            // out to be of a wrong type.
            const bool legacy_applies = !root.contains("update_mode") && legacy && legacy->is_boolean();
            Result<Config> rec = read_config(root);
            if (rec) {
                out.config = std::move(*rec);
            } else {
                out.rejected = std::move(rec).error();
            }
            // Must come after the record is moved in, since that assignment replaces the whole
            // config and would undo the setting. The old true maps to Notify and false to Off.
            if (legacy_applies) {
                out.config.update_mode = legacy->as_boolean()->get() ? UpdateMode::Notify : UpdateMode::Off;
            }
        }
    }
    // Outside all branches, so blank, rejected and accepted input pass through the same
    // migrations.
    migrate(out.config);
    return out;
}

// Drops the reason for a rejection; use the checked form where that matters.
Config load_config_text(std::string_view text) { return load_config_text_checked(text).config; }

LoadedConfig load_config_file(const fs::path& file) {
    std::error_code ec;
    // A missing file is the normal first start: defaults, no rejection and no copy. Other status
    // errors go on to the read, which supplies the message.
    if (fs::status(file, ec).type() == fs::file_type::not_found) return load_config_text_checked({});

    Result<std::string> bytes = read_whole_file(file);
    // An unreadable file is loaded as empty text, which yields the defaults without a rejection.
    // `bytes` has to stay alive during the call because only a view is passed.
    LoadedConfig out = load_config_text_checked(bytes ? std::string_view(*bytes) : std::string_view{});
    // Set afterwards, because the empty text left no reason behind; without it the read error
    // would look like a blank file.
    if (!bytes) out.rejected = bytes.error();
    if (!out.rejected) return out;

    // The next save rewrites the file whole; keep what the user had before that happens.
    const std::string where = path_to_utf8(file);
    // Failing to keep a copy does not stop the load: `backup` stays unset and the debug line tells
    // why.
    if (Result<KeptCopy> kept = keep_rejected_copy(file)) {
        out.backup = kept->path;
        if (kept->made_now) {
            debug_line("config: {} was not loaded ({}); copied it to {}; running on defaults", where,
                       *out.rejected, path_to_utf8(kept->path));
        } else {
            debug_line("config: {} was not loaded ({}); the same content is kept in {}; running on defaults",
                       where, *out.rejected, path_to_utf8(kept->path));
        }
    } else {
        debug_line("config: {} was not loaded ({}); could not keep a copy ({}); running on defaults", where,
                   *out.rejected, kept.error());
    }
    // `rejected` is still set here, so the caller can tell these defaults from those of a missing
    // file.
    return out;
}

// Passes on the configuration alone; a caller that needs the rejection or the backup path calls
// load_config_file itself.
Config load_config(const EnvLookup& env) { return load_config_file(config_path(env)).config; }

// Uses the real process environment; the overload above lets a caller supply its own lookup.
Config load_config() { return load_config(process_env); }

}  // namespace velmora
