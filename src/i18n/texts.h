// texts.h: the UI texts in four languages, the process-wide UI language, and placeholder filling.
// texts.cpp owns the language byte, its resolution and fill_placeholders; *_texts.cpp hold the tables.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "i18n/text_ids.h"

namespace velmora {

// Selects the column of every text table and the UI font family.
enum class UiLanguage : uint8_t {
    ZhHans = 0,
    ZhHant = 1,
    En = 2,
    Ja = 3,
};
inline constexpr std::size_t ui_language_count = 4;

// The stored text of an id in a language: a view of read-only data, valid for the whole process and
// null-terminated. Nothing is allocated, so this may be called while painting. A value outside the
// enum (only reachable through a cast) gives an empty text; a language byte outside the enum gives
// English.
std::string_view ui_text_lang(UiLanguage lang, SettingsText id);
std::string_view ui_text_lang(UiLanguage lang, OverlayText id);
std::string_view ui_text_lang(UiLanguage lang, AppText id);
std::string_view ui_text_lang(UiLanguage lang, LongshotText id);

// The language every thread shows text in. Written only on the UI thread (at start-up and by the
// settings window); relaxed loads suffice, since a reader racing a change merely shows one text in the
// previous language.
UiLanguage current_ui_language();
void set_current_ui_language(UiLanguage lang);

template <typename Id>
std::string_view ui_text(Id id) {
    return ui_text_lang(current_ui_language(), id);
}
inline std::string_view settings_text(SettingsText id) { return ui_text(id); }
inline std::string_view overlay_text(OverlayText id) { return ui_text(id); }
inline std::string_view app_text(AppText id) { return ui_text(id); }
inline std::string_view longshot_text(LongshotText id) { return ui_text(id); }

// One placeholder value; the key is written without braces ("e", "name"). Both are views: a pair lives
// only as long as the call it is passed to, which is how callers build them ({"e", err}).
struct PlaceholderArg {
    std::string_view key;
    std::string_view value;
};

// Replaces "{key}" by value for each pair in order, every occurrence, left to right without overlap.
// Each pair works on the result of the pairs before it: a value holding "{k}" is filled by a later pair
// with key k, never by its own pair or an earlier one. Braces are never escaped, a placeholder without a
// pair stays as written, and a pair without a placeholder changes nothing.
std::string fill_placeholders(std::string_view text, std::span<const PlaceholderArg> args);
std::string fill_placeholders(std::string_view text, std::initializer_list<PlaceholderArg> args);

std::string settings_text_with(SettingsText id, PlaceholderArg arg);
std::string overlay_text_with(OverlayText id, PlaceholderArg arg);

// The numbers of the configuration's language setting (auto, zh-Hans, zh-Hant, en, ja), so the text
// module does not depend on the configuration model.
namespace language_setting {
inline constexpr uint8_t auto_detect = 0;
inline constexpr uint8_t zh_hans = 1;
inline constexpr uint8_t zh_hant = 2;
inline constexpr uint8_t en = 3;
inline constexpr uint8_t ja = 4;
}  // namespace language_setting

// The UI language for a language setting. For auto (and for any number that is not a setting) the
// user's Windows UI language decides: Japanese, Chinese in its Traditional (Taiwan, Hong Kong SAR,
// Macao SAR, script-only zh-Hant) or Simplified (every other Chinese) script, else English. `system_langid`
// is the LANGID of the user's UI language; it is only looked at for auto.
UiLanguage resolve_ui_language(uint8_t setting, uint16_t system_langid);

}  // namespace velmora
