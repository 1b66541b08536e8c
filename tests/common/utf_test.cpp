// UTF-8/UTF-16 conversion: round trips, malformed input and the strict form.
#include "common/utf.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Utf, RoundTripsEveryPlane) {
    const std::string text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z";  // a é 中 😀 z
    const std::u16string wide = utf8_to_utf16(text);
    EXPECT_EQ(wide, (std::u16string{u'a', 0x00E9, 0x4E2D, 0xD83D, 0xDE00, u'z'}));
    EXPECT_EQ(utf16_to_utf8(wide), text);
    EXPECT_TRUE(is_valid_utf8(text));
}

TEST(Utf, MalformedUtf8BecomesReplacementAndKeepsTheRest) {
    struct Case {
        std::string in;
        std::u16string out;
    };
    const Case cases[] = {
        {"\xC0\xAF" "x", u"\uFFFDx"},          // overlong '/'
        {"\xED\xA0\x80" "x", u"\uFFFDx"},      // encoded surrogate
        {"\xE4\xB8" "x", u"\uFFFDx"},          // truncated sequence, next byte kept
        {"\xFF" "x", u"\uFFFDx"},              // never a lead byte
        {"\xF4\x90\x80\x80", u"\uFFFD"},       // above U+10FFFF
        {"\xEF\xBF\xBD", u"\uFFFD"},           // a real U+FFFD stays
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_to_utf16(c.in), c.out) << c.in;
    }
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));
    EXPECT_TRUE(is_valid_utf8("\xEF\xBF\xBD"));
}

TEST(Utf, LoneSurrogates) {
    const std::u16string lone_high{u'a', 0xD800, u'b'};
    const std::u16string lone_low{0xDC00};
    EXPECT_EQ(utf16_to_utf8(lone_high), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(utf16_to_utf8(lone_low), "\xEF\xBF\xBD");
    EXPECT_FALSE(utf16_to_utf8_strict(lone_high).has_value());
    EXPECT_EQ(utf16_to_utf8_strict(u"ok"), "ok");
}

}  // namespace
}  // namespace velmora
