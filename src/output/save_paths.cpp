// save_paths.cpp: template expansion, name checks, numbering and the default names and folders.
#include "output/save_paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <system_error>

#include "common/utf.h"
#include "config/config_path.h"
#include "i18n/texts.h"
#include "common/staged_file.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Unicode White_Space, the set a blank setting consists of.
bool is_white_space(char32_t c) {
    // U+200B, the zero-width space, lies just past the 0x2000 to 0x200A range and is not in the
    // set, so a setting made of it alone is not blank.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// all_of is true for an empty range, so an empty text is blank too.
bool is_blank(std::string_view s) {
    const std::u16string u = utf8_to_utf16(s);
    // Every White_Space character is in the Basic Multilingual Plane, so UTF-16 units suffice.
    return std::all_of(u.begin(), u.end(), [](char16_t c) { return is_white_space(c); });
}

// An absent value and a blank one are treated alike. The blank test trims nothing, so a value such
// as " a " comes back with its spaces.
std::string setting_or(const std::optional<std::string>& value, std::string_view fallback) {
    if (value && !is_blank(*value)) return *value;
    return std::string(fallback);
}

// Builds the result in one pass from left to right. Inserted text is not searched again, so `with`
// may contain `what`. `what` must not be empty: it would match at `from` without moving on, and
// the loop would not end.
void replace_all(std::string& s, std::string_view what, std::string_view with) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t hit; (hit = s.find(what, from)) != std::string::npos; from = hit + what.size())
        out.append(s, from, hit - from).append(with);
    // A hit moves `from` past at least one character, so 0 means that nothing was found and s can
    // stay as it is.
    if (from == 0) return;
    out.append(s, from, std::string::npos);
    s.swap(out);
}


// `ext` excludes the dot. No extension and an empty one differ: "shot" has none, while "shot." has
// an empty one, so its dot comes back when the name is rebuilt.
struct StemExt {
    std::string stem;
    std::optional<std::string> ext;
};

StemExt split_name(const fs::path& path) {
    const std::string name = display_path(path.filename());
    const std::size_t dot = name.rfind('.');
    // "a.tar.gz" splits into "a.tar" and "gz"; ".env" has its last dot at index 0 and stays whole
    // as the stem.
    if (dot == std::string::npos || dot == 0) return {name, std::nullopt};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// This table is for display only; expand_time_tokens replaces from its own list, so a new date
// token has to go into both. The "%VAR%" entry stands for the form that expand_env_vars handles.
constexpr std::array<FileNameVariable, 9> kVariables{{
    {"$yyyy$", SettingsText::VarYear4},
    {"$yy$", SettingsText::VarYear2},
    {"$MM$", SettingsText::VarMonth},
    {"$dd$", SettingsText::VarDay},
    {"$HH$", SettingsText::VarHour},
    {"$mm$", SettingsText::VarMinute},
    {"$ss$", SettingsText::VarSecond},
    {"$ts$", SettingsText::VarUnixMillis},
    {"%VAR%", SettingsText::VarEnvironment},
}};

}  // namespace

// The result is a view into `path` and lives no longer than that text. A path that ends in a
// separator gives an empty name.
std::string_view file_name_part(std::string_view path) {
    const std::size_t sep = path.find_last_of("\\/");
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

std::string quick_save_dir(const QuickSaveConfig& config) {
    return setting_or(config.dir, kDefaultQuickSaveDir);
}

std::string quick_save_name_template(const QuickSaveConfig& config) {
    return setting_or(config.name, kDefaultQuickSaveName);
}

std::string quick_save_raw_path(const QuickSaveConfig& config) {
    // A folder of "C:\" is stripped to "C:" and gets its separator back from the join below. A
    // folder of nothing but separators becomes empty, hence the empty test before back().
    std::string dir = quick_save_dir(config);
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    return dir + "\\" + quick_save_name_template(config);
}

// Copies the text while looking for pairs of "%". A variable's value is appended without being
// scanned, so a "%" inside it stays literal and cannot start another expansion.
std::string expand_env_vars(std::string_view text, const EnvLookup& env) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '%') {
            out.push_back(text[i++]);
            continue;
        }
        const std::size_t close = text.find('%', i + 1);
        // close > i + 1 keeps "%%" from asking for a variable with an empty name.
        if (close != std::string_view::npos && close > i + 1) {
            if (std::optional<std::string> value = env(text.substr(i + 1, close - i - 1))) {
                out += *value;
                i = close + 1;
                continue;
            }
        }
        // Only the opening "%" is written, and the scan moves on by one character, so the "%" that
        // closed the failed name can still open the next one.
        out.push_back('%');
        ++i;
    }
    return out;
}

// Replaces one token at a time over the whole text, so tokens that share a "$" are settled by
// table order and not by position: at 14 hours "$mm$HH$" becomes "$mm14", because "$HH$" is
// replaced first. The inserted values are digits and cannot form a new token.
std::string expand_time_tokens(std::string_view text, const FileNameTime& time) {
    const LocalTime& t = time.local;
    const std::array<std::pair<std::string_view, std::string>, 8> values{{
        {"$yyyy$", fmt::format("{:04}", t.year)},
        {"$yy$", fmt::format("{:02}", t.year % 100)},
        {"$MM$", fmt::format("{:02}", t.month)},
        {"$dd$", fmt::format("{:02}", t.day)},
        {"$HH$", fmt::format("{:02}", t.hour)},
        {"$mm$", fmt::format("{:02}", t.minute)},
        {"$ss$", fmt::format("{:02}", t.second)},
        {"$ts$", format_unix_ms(time.unix_ms)},
    }};
    std::string out(text);
    for (const auto& [token, value] : values) replace_all(out, token, value);
    return out;
}

std::string build_quick_save_path(std::string_view raw_path, const FileNameTime& time,
                                  std::string_view extension, const EnvLookup& env) {
    // Environment variables go first, so a date token inside a variable's value is replaced as
    // well.
    std::string path = expand_time_tokens(expand_env_vars(raw_path, env), time);
    // The dot is added here, so `extension` comes without one. Dots already in the name stay:
    // "a.b" becomes "a.b.png".
    path += '.';
    path += extension;
    return path;
}

std::string_view save_format_extension(SaveFormat format) {
    switch (format) {
        case SaveFormat::Jpg:
            return "jpg";
        case SaveFormat::Webp:
            return "webp";
        // Png leaves the switch for the final return, which also gives a value outside the
        // enumeration a result.
        case SaveFormat::Png:
            break;
    }
    return "png";
}

Result<void> check_quick_save_name(std::string_view full_path) {
    // Checking the whole path would reject the colon of a drive such as "C:", so the folder is cut
    // off first. An empty name passes both checks.
    const std::string_view name = file_name_part(full_path);
    if (name.find_first_of("<>:\"|?*") != std::string_view::npos)
        return fail(settings_text_with(SettingsText::FileNameInvalidCharacters, {"name", name}));
    // Where char is signed, the bytes of non-ASCII UTF-8 characters are negative and would count
    // as below 0x20 without the cast.
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return fail(std::string(settings_text(SettingsText::FileNameControlCharacters)));
    return ok();
}

// With n = 3, "shot.png" becomes "shot-3.png", "notes" becomes "notes-3" and ".env" becomes
// ".env-3".
fs::path numbered_path(const fs::path& path, unsigned n) {
    const StemExt parts = split_name(path);
    std::string name = fmt::format("{}-{}", parts.stem, n);
    if (parts.ext) name += "." + *parts.ext;
    return path.parent_path() / path_from_utf8(name);
}

std::string too_many_numbered_files_text(const fs::path& path) {
    const std::string stem = split_name(path).stem;
    return settings_text_with(SettingsText::TooManySameNamedFiles, {"stem", stem});
}

// Tries the numbers in order, so a gap is reused: with 1 and 3 taken the result is 2. `path`
// itself is not tested, and nothing is created, so the number is free only as of the test. An
// empty `exists` means path_exists.
Result<unsigned> first_free_number(const fs::path& path, const std::function<bool(const fs::path&)>& exists) {
    for (unsigned n = 1; n <= kMaxFileNumber; ++n) {
        const fs::path candidate = numbered_path(path, n);
        if (!(exists ? exists(candidate) : path_exists(candidate))) return n;
    }
    return fail(too_many_numbered_files_text(path));
}

Result<fs::path> next_free_numbered_path(const fs::path& path,
                                         const std::function<bool(const fs::path&)>& exists) {
    // The search gives just the number, so the path is built again from it; a failure passes on
    // its text unchanged.
    auto n = first_free_number(path, exists);
    if (!n) return fail(n.error());
    return numbered_path(path, *n);
}

std::string default_file_name(NameStyle style, const FileNameTime& time) {
    const LocalTime& t = time.local;
    switch (style) {
        case NameStyle::Timestamp:
            // 0 marks a clock before 1970, so the caller gets an empty name and not "0".
            return time.unix_ms == 0 ? std::string() : format_unix_ms(time.unix_ms);
        case NameStyle::Date:
            return fmt::format("velmora-{:04}{:02}{:02}", t.year, t.month, t.day);
        case NameStyle::Datetime:
            break;
    }
    return fmt::format("velmora-{:04}{:02}{:02}-{:02}{:02}{:02}", t.year, t.month, t.day, t.hour, t.minute,
                       t.second);
}

fs::path default_save_dir(const EnvLookup& env) {
    const std::optional<std::string> profile = env("USERPROFILE");
    // Going through save_path_from_text splits a profile with "\" separators into folders natively
    // too. The "." fallback makes the result relative to the working directory.
    const fs::path base = profile ? save_path_from_text(*profile) : fs::path(".");
    return base / "Pictures" / "velmora";
}

// A path that is present is used as it is, even an empty one.
fs::path path_or_default_save_dir(const std::optional<fs::path>& path, const EnvLookup& env) {
    return path ? *path : default_save_dir(env);
}

bool path_exists(const fs::path& path) {
    std::error_code ec;
    // The error_code overload does not throw for a failed lookup. `ec` need not be read, because
    // the returned status carries the outcome: both "not found" and "none" count as absent.
    return fs::exists(fs::status(path, ec));
}

std::string format_unix_ms(std::uint64_t ms) { return fmt::format("{}", ms); }

fs::path save_path_from_text(std::string_view utf8) {
#ifdef _WIN32
    return path_from_utf8(utf8);
#else
    // Off Windows "\" is an ordinary character in a file name, so without the replacement "a\b"
    // would be one name and not b inside a.
    std::string s(utf8);
    std::replace(s.begin(), s.end(), '\\', '/');
    return path_from_utf8(s);
#endif
}

// The span refers to a constant with static storage, so it stays valid for the whole run.
std::span<const FileNameVariable> file_name_variables() { return kVariables; }

}  // namespace velmora
