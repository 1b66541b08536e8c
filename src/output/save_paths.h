// save_paths.h: where images are saved. Quick-save paths come from the folder and name templates
// (environment variables as %NAME%, date tokens as $token$), are checked against what Windows allows in a
// file name, and get the first free "-1" ... "-9999" suffix under the rename rule; save as, pin save and
// the long shot use the default name and folder. Paths are texts in Windows form ("\" separators) until
// save_path_from_text turns them into a std::filesystem::path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/env.h"
#include "common/result.h"
#include "config/config.h"
#include "i18n/text_ids.h"

namespace velmora {

// The local calendar time, as Windows's SYSTEMTIME gives it.
struct LocalTime {
    std::uint16_t year = 1970;
    std::uint16_t month = 1;  // 1 ... 12
    std::uint16_t day = 1;    // 1 ... 31
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    bool operator==(const LocalTime&) const = default;
};

// The instant a name is made for, taken once per name.
struct FileNameTime {
    LocalTime local;
    // Milliseconds since 1970-01-01 UTC; 0 when the clock is before 1970.
    std::uint64_t unix_ms = 0;
};

// The system clock read once: the local time from GetLocalTime on Windows (localtime_r natively) and the
// Unix milliseconds of the same moment. Defined per platform (file_time_win.cpp, file_time_linux.cpp).
LocalTime get_local_time();
FileNameTime now_for_file_name();

inline constexpr std::string_view kDefaultQuickSaveDir = "%USERPROFILE%\\Pictures\\velmora";
inline constexpr std::string_view kDefaultQuickSaveName = "velmora_$yyyy$-$MM$-$dd$_$HH$-$mm$-$ss$";

// The setting when it is not blank (blank = empty after trimming white space; a non-blank setting is used
// exactly as written), else the built-in default.
std::string quick_save_dir(const QuickSaveConfig& config);
std::string quick_save_name_template(const QuickSaveConfig& config);
// The folder with every trailing "\" and "/" removed, one "\", then the name template.
std::string quick_save_raw_path(const QuickSaveConfig& config);

// %NAME% becomes the variable's value when NAME is non-empty and set to valid Unicode; anything else
// keeps its "%" and scanning resumes at the next character, so "%UNSET%TEMP%" keeps "%UNSET" and expands
// TEMP, and "100%%" stays as written.
std::string expand_env_vars(std::string_view text, const EnvLookup& env);
// Every occurrence of each date token, in table order ("$yyyy$" before "$yy$"), case-sensitively.
std::string expand_time_tokens(std::string_view text, const FileNameTime& time);
// expand_env_vars, then expand_time_tokens, then "." and the extension.
std::string build_quick_save_path(std::string_view raw_path, const FileNameTime& time,
                                  std::string_view extension, const EnvLookup& env);

// The file name of a path text: after its last "\" or "/" (the whole text without either).
std::string_view file_name_part(std::string_view path);

// "png", "jpg", "webp".
std::string_view save_format_extension(SaveFormat format);

// On the file name (after the last "\" or "/"): settings text 87 for any of < > : " | ? *, then settings
// text 88 for a character below U+0020. The folder part is not checked.
Result<void> check_quick_save_name(std::string_view full_path);

// "<stem>-<n>.<ext>" beside `path`: the stem is the file name without its last extension (a leading dot
// alone does not start one).
std::filesystem::path numbered_path(const std::filesystem::path& path, unsigned n);
// The first n of 1 ... 9999 whose numbered_path does not exist, or settings text 89.
Result<unsigned> first_free_number(const std::filesystem::path& path,
                                   const std::function<bool(const std::filesystem::path&)>& exists = nullptr);
// numbered_path of first_free_number.
Result<std::filesystem::path> next_free_numbered_path(
    const std::filesystem::path& path,
    const std::function<bool(const std::filesystem::path&)>& exists = nullptr);
inline constexpr unsigned kMaxFileNumber = 9999;
// Settings text 89 for this path's stem.
std::string too_many_numbered_files_text(const std::filesystem::path& path);

// timestamp: the Unix milliseconds (empty before 1970); date: "velmora-YYYYMMDD"; datetime:
// "velmora-YYYYMMDD-HHMMSS".
std::string default_file_name(NameStyle style, const FileNameTime& time);
// USERPROFILE\Pictures\velmora; "." in place of USERPROFILE when it is unset or not valid Unicode.
std::filesystem::path default_save_dir(const EnvLookup& env);
std::filesystem::path path_or_default_save_dir(const std::optional<std::filesystem::path>& path,
                                               const EnvLookup& env);

// True when the file system can read the path's metadata (a dangling link is not there).
bool path_exists(const std::filesystem::path& path);

std::string format_unix_ms(std::uint64_t ms);

// A Windows-form path text as a path. Natively, where the core is tested, "\" is taken as the separator it
// is on Windows.
std::filesystem::path save_path_from_text(std::string_view utf8);

// The template variables the settings window lists, with their descriptions, in this order.
struct FileNameVariable {
    std::string_view token;
    SettingsText description;
};
std::span<const FileNameVariable> file_name_variables();

}  // namespace velmora
