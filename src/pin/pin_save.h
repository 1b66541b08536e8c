// pin_save.h: the save dialog of a pin's Save command and what the chosen path leaves in the
// configuration. Unlike the overlay's save as, the extension is remembered as the user wrote it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/env.h"
#include "config/config.h"
#include "output/save_paths.h"

namespace velmora {

struct PinSaveDialog {
    std::optional<std::string> folder;  // only an existing folder
    std::string file_name;              // with its extension
    std::string extension;              // without the dot
    bool operator==(const PinSaveDialog&) const = default;
};

// The extension is `last_save_ext` or "png"; the folder `last_save_dir` when it exists, else the default
// save folder when that exists.
PinSaveDialog pin_save_dialog(const Config& config, const EnvLookup& env, const FileNameTime& now);

// The chosen path's extension (as written) becomes `last_save_ext`, its folder `last_save_dir`.
void remember_pin_save_choice(Config& config, std::string_view chosen);

}  // namespace velmora
