// pin_save.cpp: the pin save dialog's request and the remembered choice.
#include "pin/pin_save.h"

#include <filesystem>
#include <system_error>

#include "common/staged_file.h"

namespace velmora {
namespace {

// With the error_code overload, a path that is missing or can't be queried gives false instead of
// throwing.
bool is_folder(const std::filesystem::path& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

}  // namespace

PinSaveDialog pin_save_dialog(const Config& config, const EnvLookup& env, const FileNameTime& now) {
    PinSaveDialog d;
    d.extension = config.last_save_ext.value_or("png");
    d.file_name = default_file_name(config.name_style, now) + "." + d.extension;
    // A remembered folder that is gone falls through to the default one; if neither exists, folder
    // stays empty.
    if (config.last_save_dir && is_folder(save_path_from_text(*config.last_save_dir))) {
        d.folder = *config.last_save_dir;
    } else if (const std::filesystem::path fallback = path_or_default_save_dir(std::nullopt, env);
               is_folder(fallback)) {
        d.folder = display_path(fallback);
    }
    return d;
}

void remember_pin_save_choice(Config& config, std::string_view chosen) {
    const std::filesystem::path path = save_path_from_text(chosen);
    const std::u8string ext = path.extension().u8string();  // with its dot
    // The size test skips an empty extension and a lone dot: ".JPG" is stored as "JPG", while
    // "shot" or "shot." keeps the earlier choice.
    if (ext.size() > 1) config.last_save_ext = std::string(ext.begin() + 1, ext.end());
    // A bare file name has no parent, so the remembered folder stays.
    if (path.has_parent_path()) config.last_save_dir = display_path(path.parent_path());
}

}  // namespace velmora
