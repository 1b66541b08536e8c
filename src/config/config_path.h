// config_path.h: where the configuration lives ("config.toml" in APPDATA\velmora), and the conversion of
// UTF-8 path texts to std::filesystem::path, which on Windows must go through UTF-16 (a narrow path is
// read in the ANSI code page there).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/env.h"

namespace velmora {

// APPDATA joined with "velmora"; when APPDATA is unset or not valid Unicode the base is "." instead.
// The updater keeps its own files in the same folder.
std::filesystem::path config_dir(const EnvLookup& env);
// "config.toml" in config_dir.
std::filesystem::path config_path(const EnvLookup& env);

// A UTF-8 text as a path (wide on Windows, the bytes themselves elsewhere), and back.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& p);

}  // namespace velmora
