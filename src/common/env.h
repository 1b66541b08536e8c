// env.h: reading the process environment. Lookups are passed around as EnvLookup so that code which
// depends on a variable (APPDATA, USERPROFILE, TEMP, template variables) can be tested with a fake one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Returns the value of a variable as UTF-8, or none when it is unset or is not valid Unicode.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The real environment of this process (UTF-16 on Windows, bytes elsewhere).
std::optional<std::string> process_env(std::string_view name);
// True when the variable is set at all, also to an empty or undecodable value.
bool process_env_present(std::string_view name);

}  // namespace velmora
