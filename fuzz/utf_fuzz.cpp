// Fuzzes the UTF-8/UTF-16 transcoders: any bytes convert without a crash, the result is valid UTF-8, and
// a second round trip changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string once = velmora::utf16_to_utf8(velmora::utf8_to_utf16(bytes));
    if (!velmora::is_valid_utf8(once)) std::abort();
    if (velmora::is_valid_utf8(bytes) && once != bytes) std::abort();
    if (velmora::utf16_to_utf8(velmora::utf8_to_utf16(once)) != once) std::abort();

    // The same bytes read as UTF-16 units.
    const std::u16string_view units(reinterpret_cast<const char16_t*>(data), size / 2);
    const std::string narrow = velmora::utf16_to_utf8(units);
    if (!velmora::is_valid_utf8(narrow)) std::abort();
    if (const auto strict = velmora::utf16_to_utf8_strict(units); strict && *strict != narrow) std::abort();
    return 0;
}
