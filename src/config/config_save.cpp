// config_save.cpp: the TOML text of a Config and the atomic save of the configuration file.
#include "config/config_save.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <vector>

#include "common/debug_log.h"
#include "common/utf.h"
#include "config/config_path.h"
#include "config/file_io.h"

namespace velmora {
namespace {

// Control characters are those of Unicode (C0, DEL and C1); only tab and, in multi-line forms, line
// feed may stand unescaped. A carriage return is always escaped: a multi-line string would read CR LF
// back as LF.
struct TextTraits {
    bool backslash = false;
    bool double_quote = false;
    bool single_quote = false;
    bool line_feed = false;
    bool other_control = false;  // anything but tab and line feed
    // A multi-line form closes at three quotes in a row, so the longest run, not the number of
    // quotes, tells whether such a form can hold the text raw.
    int longest_double_run = 0;
    int longest_single_run = 0;
};

// The length of a C1 control (U+0080-U+009F, two bytes in UTF-8) at i, else 0.
std::size_t c1_control_at(std::string_view s, std::size_t i) {
    // The bound is tested first so that 0xC2 as the last byte never reads past the end. The range
    // stops at 0x9F, so U+00A0 (C2 A0) gives 0.
    return i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0xC2 &&
                   static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(s[i + 1]) <= 0x9F
               ? 2
               : 0;
}

bool c0_or_del(char ch) {
    // Where plain char is signed, bytes from 0x80 up are negative and would pass the `< 0x20`
    // test, turning every non-ASCII letter into a control.
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F;
}

// One pass that gathers what toml_string_of_valid needs to choose a form. The run counters fall
// back to 0 at any other character: a""b" gives longest_double_run 2. A tab raises no flag,
// because it rules out no form: the basic ones escape it, the literal ones hold it raw.
TextTraits scan(std::string_view s) {
    TextTraits t;
    int dq = 0;
    int sq = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        dq = c == '"' ? dq + 1 : 0;
        sq = c == '\'' ? sq + 1 : 0;
        t.longest_double_run = std::max(t.longest_double_run, dq);
        t.longest_single_run = std::max(t.longest_single_run, sq);
        if (c == '\\') t.backslash = true;
        if (c == '"') t.double_quote = true;
        if (c == '\'') t.single_quote = true;
        if (c == '\n') t.line_feed = true;
        if ((c0_or_del(c) && c != '\t' && c != '\n') || c1_control_at(s, i)) t.other_control = true;
    }
    return t;
}

// Basic-string body. Tabs are always escaped; line feeds stay raw in the multi-line form, where a double
// quote needs escaping only as the third of a run (the closing delimiter is three).
void append_escaped(std::string& out, std::string_view s, bool multi_line) {
    int quote_run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            ++quote_run;
            // Resetting after the escape starts a new run: five quotes become ""\""" in the
            // multi-line form, never three raw in a row. Up to two raw quotes may end the body,
            // since TOML allows them right before the closing delimiter.
            if (!multi_line || quote_run == 3) {
                out += "\\\"";
                quote_run = 0;
            } else {
                out += '"';
            }
            continue;
        }
        quote_run = 0;
        switch (c) {
            case '\\':
                out += "\\\\";
                continue;
            case '\b':
                out += "\\b";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\f':
                out += "\\f";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\n':
                out += multi_line ? "\n" : "\\n";
                continue;
            default:
                break;
        }
        if (c0_or_del(c)) {
            out += fmt::format("\\u{:04X}", static_cast<unsigned char>(c));
        } else if (c1_control_at(s, i)) {
            out += fmt::format("\\u{:04X}", static_cast<unsigned char>(s[i + 1]));
            ++i;
        } else {
            out += c;
        }
    }
}

// Joins the parts without escaping or checking anything: the body must already suit the delimiter.
// lead_break is meant for the multi-line forms, as a single-line string may not hold a line break.
std::string quoted(std::string_view delim, std::string_view body, bool lead_break) {
    std::string out;
    out.reserve(body.size() + 2 * delim.size() + 1);
    out += delim;
    // A break right after the opening delimiter is dropped by the reader; it keeps the first line whole.
    if (lead_break) out += '\n';
    out += body;
    out += delim;
    return out;
}

std::string basic_body(std::string_view s, bool multi_line) {
    std::string body;
    append_escaped(body, s, multi_line);
    return body;
}

// Tries the forms in a fixed order and takes the first that fits, so the order of the tests is
// part of the file layout. Needs valid UTF-8. A carriage return or other control rules out the
// first four returns, leaving the two escaping ones at the end.
std::string toml_string_of_valid(std::string_view s) {
    const TextTraits t = scan(s);
    // A single quote does not matter here: it's becomes "it's". An empty text raises no flag and
    // becomes "".
    if (!t.backslash && !t.double_quote && !t.line_feed && !t.other_control) {
        return quoted("\"", basic_body(s, false), false);
    }
    // Literal strings know no escapes, so the text goes in untouched: C:\shots becomes 'C:\shots'.
    // A single quote would end the string early.
    if (!t.single_quote && !t.line_feed && !t.other_control) return quoted("'", s, false);
    // Reached, for example, by a text with both kinds of quotes or with line feeds. A backslash is
    // excluded because a basic string would have to double it. With a line feed present the
    // leading break is added; without it, a text that starts with a line feed would lose that one
    // on reading.
    if (!t.backslash && t.longest_double_run <= 2 && !t.other_control) {
        return quoted("\"\"\"", basic_body(s, true), t.line_feed);
    }
    // Takes texts with a backslash that the single-quoted form could not hold, such as C:\it's,
    // and texts with three or more double quotes in a row beside a single quote or line feed.
    if (t.longest_single_run <= 2 && !t.other_control) return quoted("'''", s, t.line_feed);
    if (t.line_feed) return quoted("\"\"\"", basic_body(s, true), true);
    return quoted("\"", basic_body(s, false), false);
}

// An array of fewer than two elements stays on one line; longer ones put each element on its own line
// after four blanks, with a trailing comma. The indentation does not grow with nesting.
std::string array_text(const std::vector<std::string>& elements) {
    std::string out = "[";
    if (elements.size() < 2) {
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (i) out += ", ";
            out += elements[i];
        }
    } else {
        for (const std::string& e : elements) {
            out += "\n    ";
            out += e;
            out += ',';
        }
        out += '\n';
    }
    out += ']';
    return out;
}

// Collects the lines of one section in call order, so the order of calls is the order of keys in
// the file.
class SectionWriter {
  public:
    explicit SectionWriter(std::string_view header = {}) {
        // No header means the root table, whose keys must come before the first [header] line.
        if (!header.empty()) text_ = fmt::format("[{}]\n", header);
    }

    // Writes both parts as they are: the key must be a valid bare TOML key and the value finished
    // TOML text. Plain strings go through text, which quotes them.
    void value(std::string_view key, std::string_view toml_value) {
        text_ += key;
        text_ += " = ";
        text_ += toml_value;
        text_ += '\n';
    }
    void boolean(std::string_view key, bool v) { value(key, v ? "true" : "false"); }
    // Takes unsigned values but TOML integers are signed, so a caller whose value can exceed the
    // signed 64-bit maximum must clamp it first, as is done for color_index.
    void integer(std::string_view key, std::uint64_t v) { value(key, fmt::format("{}", v)); }
    void text(std::string_view key, std::string_view v) { value(key, toml_string_literal(v)); }
    // None leaves the key out, while an empty string is still written as "", so the two stay
    // distinct in the file.
    void optional_text(std::string_view key, const std::optional<std::string>& v) {
        if (v) text(key, *v);
    }
    // The word goes through text and is therefore quoted, even when it looks like a number: a
    // ui_scale of 125 percent is written as "125".
    template <typename E>
    void word(std::string_view key, E v) {
        text(key, config_word(v));
    }

    // Moves the text out, so call it once, after the last key.
    std::string take() { return std::move(text_); }

  private:
    std::string text_;
};

// Each color is an array of four in the order r, g, b, a, so both levels use the multi-line
// layout. The inner lines carry the same four blanks as the outer ones.
std::string swatch_text(const std::array<Rgba, 2>& colors) {
    std::vector<std::string> outer;
    for (const Rgba& c : colors) {
        outer.push_back(array_text({fmt::format("{}", c.r), fmt::format("{}", c.g), fmt::format("{}", c.b),
                                    fmt::format("{}", c.a)}));
    }
    return array_text(outer);
}

std::string string_array_text(const std::vector<std::string>& texts) {
    std::vector<std::string> elements;
    elements.reserve(texts.size());
    for (const std::string& t : texts) elements.push_back(toml_string_literal(t));
    return array_text(elements);
}

}  // namespace

// The scan and the C1 test rely on valid UTF-8, so a bad text is first rebuilt by a round trip
// through UTF-16, and both paths hand on valid text.
std::string toml_string_literal(std::string_view text) {
    if (is_valid_utf8(text)) return toml_string_of_valid(text);
    return toml_string_of_valid(utf16_to_utf8(utf8_to_utf16(text)));
}

// The sequence of calls below fixes the file layout; moving a line moves its key. A new root key
// belongs to the root writer, because a key after a [header] line would be read as part of that
// section.
std::string config_to_toml_text(const Config& c) {
    SectionWriter root;
    root.word("language", c.language);
    root.word("theme", c.theme);
    root.boolean("hotkey_warned", c.hotkey_warned);
    root.word("pin_position", c.pin_position);
    root.word("double_click_action", c.double_click_action);
    root.boolean("window_snap", c.window_snap);
    root.boolean("control_snap", c.control_snap);
    root.boolean("key_hints", c.key_hints);
    root.boolean("color_picker", c.color_picker);
    root.boolean("pin_border", c.pin_border);
    root.word("ui_scale", c.ui_scale);
    root.value("swatch_colors", swatch_text(c.swatch_colors));
    // TOML integers are signed 64-bit: a larger index would make the whole file unreadable next time.
    constexpr auto kMaxTomlInt = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // An index of 2^63 is written as 9223372036854775807, one less.
    root.integer("color_index", std::min(c.color_index, kMaxTomlInt));
    root.word("line_style", c.line_style);
    root.word("badge_mark", c.badge_mark);
    root.word("picker_format", c.picker_format);
    root.boolean("confirm_cancel", c.confirm_cancel);
    root.word("name_style", c.name_style);
    root.optional_text("last_save_ext", c.last_save_ext);
    root.optional_text("last_save_dir", c.last_save_dir);
    root.integer("longshot_max_height", c.longshot_max_height);
    root.word("update_mode", c.update_mode);
    root.optional_text("skipped_version", c.skipped_version);

    const HotkeyConfig& h = c.hotkey;
    SectionWriter hotkey("hotkey");
    hotkey.integer("screenshot_key", h.screenshot_key);
    hotkey.integer("screenshot_modifiers", h.screenshot_modifiers);
    hotkey.integer("pin_key", h.pin_key);
    hotkey.integer("pin_modifiers", h.pin_modifiers);
    hotkey.integer("recapture_key", h.recapture_key);
    hotkey.integer("recapture_modifiers", h.recapture_modifiers);
    hotkey.integer("border_key", h.border_key);
    hotkey.integer("border_modifiers", h.border_modifiers);
    hotkey.integer("longshot_key", h.longshot_key);
    hotkey.integer("save_key", h.save_key);
    hotkey.integer("save_modifiers", h.save_modifiers);
    hotkey.integer("quick_save_key", h.quick_save_key);
    hotkey.integer("quick_save_modifiers", h.quick_save_modifiers);
    hotkey.integer("fullscreen_key", h.fullscreen_key);
    hotkey.integer("last_area_key", h.last_area_key);

    const ToolKeys& k = c.tool_keys;
    SectionWriter tools("tool_keys");
    tools.integer("rect", k.rect);
    tools.integer("arrow", k.arrow);
    tools.integer("text", k.text);
    tools.integer("blur", k.blur);
    tools.integer("highlight", k.highlight);
    tools.integer("glow", k.glow);
    tools.integer("number", k.number);
    tools.integer("line", k.line);
    tools.integer("ellipse", k.ellipse);
    tools.integer("freehand", k.freehand);
    tools.integer("move_key", k.move_key);
    tools.integer("watermark", k.watermark);

    SectionWriter toolbar("toolbar");
    // Written even when nothing is hidden, as hidden = [].
    toolbar.value("hidden", string_array_text(c.toolbar.hidden));

    const QuickSaveConfig& q = c.quick_save;
    SectionWriter quick("quick_save");
    quick.optional_text("dir", q.dir);
    quick.optional_text("name", q.name);
    quick.word("format", q.format);
    quick.word("on_exist", q.on_exist);
    quick.boolean("notify", q.notify);
    quick.boolean("also_copy", q.also_copy);

    // Each section already ends with a line break, so the single one between two placeholders
    // makes exactly one blank line, and none follows the last section.
    return fmt::format("{}\n{}\n{}\n{}\n{}", root.take(), hotkey.take(), tools.take(), toolbar.take(),
                       quick.take());
}

// The text is complete before the disk is touched. The folder has to be created before the write,
// because the temporary file is placed in it.
Result<void> save_config(const Config& config, const EnvLookup& env) {
    const std::string text = config_to_toml_text(config);
    const std::filesystem::path dir = config_dir(env);
    // With an error_code create_directories reports a failed creation instead of throwing, and a
    // folder that already exists is no error.
    std::error_code ec;
    // A failure here shows up as the write's failure just below.
    std::filesystem::create_directories(dir, ec);
    Result<void> r = replace_file_atomically(config_path(env), text);
    if (!r) debug_line("config: save failed: {}", r.error());
    return r;
}

Result<void> save_config(const Config& config) { return save_config(config, process_env); }

}  // namespace velmora
