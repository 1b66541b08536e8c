// config.cpp: the file words of the configuration enumerations and the toolbar hide/show rules.
#include "config/config.h"

#include <algorithm>

#include "config/config_words.h"

namespace velmora {
namespace {

// Turns configuration enum values into their words and maintains the toolbar's list of hidden ids.
// Each config_word overload passes its own word array to word_of, which uses the enum's numeric
// value as the index, so an array must keep the order of its enum's values.
template <typename E, std::size_t N>
std::string_view word_of(E v, const std::array<std::string_view, N>& words) {
    const auto i = static_cast<std::size_t>(v);
    // With three words, value 2 gives words[2], while 3 gives words[0]; a negative value becomes a
    // huge index in the cast and also gets words[0].
    return i < N ? words[i] : words[0];
}

}  // namespace

std::string_view config_word(LanguageSetting v) { return word_of(v, kLanguageWords); }
std::string_view config_word(ThemeSetting v) { return word_of(v, kThemeWords); }
std::string_view config_word(PinPosition v) { return word_of(v, kPinPositionWords); }
std::string_view config_word(DoubleClickAction v) { return word_of(v, kDoubleClickActionWords); }
std::string_view config_word(UiScaleSetting v) { return word_of(v, kUiScaleWords); }
std::string_view config_word(LineStyle v) { return word_of(v, kLineStyleWords); }
std::string_view config_word(BadgeMark v) { return word_of(v, kBadgeMarkWords); }
std::string_view config_word(ColorTextFormat v) { return word_of(v, kColorTextFormatWords); }
std::string_view config_word(NameStyle v) { return word_of(v, kNameStyleWords); }
std::string_view config_word(UpdateMode v) { return word_of(v, kUpdateModeWords); }
std::string_view config_word(SaveFormat v) { return word_of(v, kSaveFormatWords); }
std::string_view config_word(OnExist v) { return word_of(v, kOnExistWords); }

void ToolbarConfig::hide(std::string_view id) {
    if (std::find(hidden.begin(), hidden.end(), id) == hidden.end()) hidden.emplace_back(id);
}

// Removes all entries equal to id; one that is not hidden leaves the list as it was.
void ToolbarConfig::show(std::string_view id) { std::erase(hidden, id); }

}  // namespace velmora
