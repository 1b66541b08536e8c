// config_path.cpp: the configuration folder and file names.
#include "config/config_path.h"

namespace velmora {

std::filesystem::path path_from_utf8(std::string_view utf8) {
    // The char8_t constructor is the one that means UTF-8 on every platform.
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string path_to_utf8(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

std::filesystem::path config_dir(const EnvLookup& env) {
    const std::optional<std::string> appdata = env("APPDATA");
    const std::filesystem::path base = appdata ? path_from_utf8(*appdata) : std::filesystem::path(".");
    return base / "velmora";
}

std::filesystem::path config_path(const EnvLookup& env) { return config_dir(env) / "config.toml"; }

}  // namespace velmora
