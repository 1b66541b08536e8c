// utf.cpp: hand-written UTF-8/UTF-16 transcoding (no locale, same result on both builds).
#include "common/utf.h"

namespace velmora {
namespace {

// Converts text between UTF-8, UTF-16 and UTF-32 one code point at a time. The decoders take an
// index by reference and move it past what they consumed, so the loops above them have no
// increment of their own. Malformed input comes back as kReplacement, which is then encoded like
// any other code point; the strict and validating functions detect it and report failure instead.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one scalar value at s[i], advancing i; returns U+FFFD for any malformed sequence and then
// skips only the bytes that could belong to it, so the rest of the text survives.
char32_t decode_utf8(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The lead byte gives the length and the top bits, and min is the smallest code point that
    // needs that length. The overlong pair C0 80 decodes to 0, which is below 0x80 and so is
    // replaced.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    size_t j = i + 1;
    for (int k = 1; k < len; ++k, ++j) {
        if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
            // i stops at the byte that broke the sequence, so that byte is decoded afresh: E2 82
            // 41 gives one U+FFFD and then "A".
            i = j;
            return kReplacement;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
    }
    i = j;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

// Does not check cp, so callers pass only scalar values. U+20AC takes the three-byte branch and
// becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one scalar value of UTF-16; sets bad for a lone surrogate.
char32_t decode_utf16(std::u16string_view s, size_t& i, bool& bad) {
    const char16_t u = s[i++];
    if (u < 0xD800 || u > 0xDFFF) return u;
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A high surrogate without a low one
    // after it consumes just itself, and the next unit is decoded separately.
    if (u <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
        const char16_t lo = s[i++];
        return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (lo - 0xDC00);
    }
    bad = true;
    return kReplacement;
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view s) {
    std::u16string out;
    // Enough for any input: a sequence of one to three bytes yields one unit, and four bytes yield
    // at most two.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const char32_t cp = decode_utf8(s, i);
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    bool bad = false;
    for (size_t i = 0; i < s.size();) append_utf8(out, decode_utf16(s, i, bad));
    return out;
}

std::optional<std::string> utf16_to_utf8_strict(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    bool bad = false;
    for (size_t i = 0; i < s.size();) {
        append_utf8(out, decode_utf16(s, i, bad));
        // Tests the flag and not the decoded value, so a U+FFFD really present in the input is
        // accepted.
        if (bad) return std::nullopt;
    }
    return out;
}

std::string utf32_to_utf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t cp : s)
        append_utf8(out, (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ? kReplacement : cp);
    return out;
}

bool is_valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t start = i;
        const char32_t cp = decode_utf8(s, i);
        // A genuine U+FFFD in the text is three bytes EF BF BD; anything else that decodes to it was malformed.
        if (cp == kReplacement && s.substr(start, i - start) != "\xEF\xBF\xBD") return false;
    }
    return true;
}

#ifdef _WIN32
std::wstring to_wide(std::string_view s) {
    const std::u16string u = utf8_to_utf16(s);
    return std::wstring(u.begin(), u.end());
}

std::string from_wide(std::wstring_view s) {
    // Reads the wide string in place as UTF-16 units, without an intermediate copy.
    return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(s.data()), s.size()));
}
#endif

}  // namespace velmora
