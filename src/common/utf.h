// utf.h: UTF-8 <-> UTF-16 conversion. Strings are UTF-8 inside the program; UTF-16 exists only at the
// Win32 boundary. Both directions are total: malformed input becomes U+FFFD, never an error or a throw.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// UTF-8 to UTF-16. Invalid sequences (overlong forms, surrogates, truncated runs) become U+FFFD.
std::u16string utf8_to_utf16(std::string_view s);
// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view s);
// Strict form for values that must be valid Unicode (an environment variable, a path): none on any error.
std::optional<std::string> utf16_to_utf8_strict(std::u16string_view s);
bool is_valid_utf8(std::string_view s);
// Code points to UTF-8. Surrogates and values past U+10FFFF become U+FFFD.
std::string utf32_to_utf8(std::u32string_view s);

#ifdef _WIN32
// wchar_t is 16 bits on Windows; these are the names Win32 call sites use.
std::wstring to_wide(std::string_view s);
std::string from_wide(std::wstring_view s);
#endif

}  // namespace velmora
