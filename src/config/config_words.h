// config_words.h: the word tables of the configuration enumerations, indexed by value; shared by the
// writer's config_word and the reader's parsers so the two can never disagree.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace velmora {

inline constexpr std::array<std::string_view, 5> kLanguageWords = {"auto", "zh-Hans", "zh-Hant", "en", "ja"};
inline constexpr std::array<std::string_view, 3> kThemeWords = {"follow", "light", "dark"};
inline constexpr std::array<std::string_view, 2> kPinPositionWords = {"original", "center"};
inline constexpr std::array<std::string_view, 2> kDoubleClickActionWords = {"copy", "pin"};
inline constexpr std::array<std::string_view, 6> kUiScaleWords = {"auto", "100", "125", "150", "175", "200"};
inline constexpr std::array<std::string_view, 3> kLineStyleWords = {"solid", "dashed", "dash_dot"};
inline constexpr std::array<std::string_view, 3> kBadgeMarkWords = {"num", "check", "cross"};
inline constexpr std::array<std::string_view, 3> kColorTextFormatWords = {"hex", "rgb", "hsl"};
inline constexpr std::array<std::string_view, 3> kNameStyleWords = {"datetime", "timestamp", "date"};
inline constexpr std::array<std::string_view, 3> kUpdateModeWords = {"silent", "notify", "off"};
inline constexpr std::array<std::string_view, 3> kSaveFormatWords = {"png", "jpg", "webp"};
inline constexpr std::array<std::string_view, 2> kOnExistWords = {"rename", "overwrite"};

// Exact, whole-string comparison: no trimming, no case folding.
template <typename E, std::size_t N>
std::optional<E> parse_word(std::string_view s, const std::array<std::string_view, N>& words) {
    for (std::size_t i = 0; i < N; ++i) {
        if (words[i] == s) return static_cast<E>(i);
    }
    return std::nullopt;
}

}  // namespace velmora
