// env.cpp: the process environment through the C runtime (wide on Windows, so non-ASCII values survive).
#include "common/env.h"

#include <cstdlib>

#include "common/utf.h"

namespace velmora {

#ifdef _WIN32
namespace {
// Looks environment variables up by name, through the wide C runtime on Windows and getenv
// elsewhere. process_env copies the value out of the runtime's own storage, while
// process_env_present only tests the pointer and so never decodes.
const wchar_t* wide_env(std::string_view name) {
    const std::wstring w = to_wide(name);
    return _wgetenv(w.c_str());
}
}  // namespace

std::optional<std::string> process_env(std::string_view name) {
    const wchar_t* v = wide_env(name);
    if (!v) return std::nullopt;
    const std::wstring_view wv(v);
    // wchar_t is 16 bits on Windows, so its units can be viewed as UTF-16.
    return utf16_to_utf8_strict(std::u16string_view(reinterpret_cast<const char16_t*>(wv.data()), wv.size()));
}

bool process_env_present(std::string_view name) { return wide_env(name) != nullptr; }
#else
std::optional<std::string> process_env(std::string_view name) {
    // A string_view need not end in a null character, hence the std::string copy.
    const char* v = std::getenv(std::string(name).c_str());
    if (!v || !is_valid_utf8(v)) return std::nullopt;
    return std::string(v);
}

bool process_env_present(std::string_view name) { return std::getenv(std::string(name).c_str()) != nullptr; }
#endif

}  // namespace velmora
