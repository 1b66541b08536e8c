// texts.cpp: the process-wide UI language, its resolution from the setting and the system language, and
// placeholder filling. The text tables themselves are in settings/overlay/app/longshot_texts.cpp.
#include "i18n/texts.h"

#include <atomic>

namespace velmora {
namespace {

// English until start-up has resolved the setting, so a text shown that early is still readable.
std::atomic<uint8_t> ui_language_byte{static_cast<uint8_t>(UiLanguage::En)};

// Windows LANGID parts: the primary language is the low ten bits.
constexpr uint16_t lang_japanese = 0x11;
constexpr uint16_t lang_chinese = 0x04;
constexpr uint16_t langid_zh_taiwan = 0x0404;
constexpr uint16_t langid_zh_hong_kong = 0x0C04;
constexpr uint16_t langid_zh_macao = 0x1404;
// The script-only "zh-Hant" id: rare from the UI-language query, but Traditional by definition.
constexpr uint16_t langid_zh_hant_neutral = 0x7C04;

}  // namespace

UiLanguage current_ui_language() {
    return static_cast<UiLanguage>(ui_language_byte.load(std::memory_order_relaxed));
}

void set_current_ui_language(UiLanguage lang) {
    ui_language_byte.store(static_cast<uint8_t>(lang), std::memory_order_relaxed);
}

std::string fill_placeholders(std::string_view text, std::span<const PlaceholderArg> args) {
    std::string out(text);
    std::string pattern;
    std::string next;
    for (const PlaceholderArg& arg : args) {
        pattern.assign("{").append(arg.key).append("}");
        std::size_t hit = out.find(pattern);
        if (hit == std::string::npos) continue;
        // Rebuild rather than replace in place, so a value holding the pattern is not scanned again by
        // its own pair.
        next.clear();
        std::size_t from = 0;
        while (hit != std::string::npos) {
            next.append(out, from, hit - from).append(arg.value);
            from = hit + pattern.size();
            hit = out.find(pattern, from);
        }
        next.append(out, from, std::string::npos);
        out.swap(next);
    }
    return out;
}

std::string fill_placeholders(std::string_view text, std::initializer_list<PlaceholderArg> args) {
    return fill_placeholders(text, std::span<const PlaceholderArg>(args.begin(), args.size()));
}

std::string settings_text_with(SettingsText id, PlaceholderArg arg) {
    return fill_placeholders(settings_text(id), std::span<const PlaceholderArg>(&arg, 1));
}

std::string overlay_text_with(OverlayText id, PlaceholderArg arg) {
    return fill_placeholders(overlay_text(id), std::span<const PlaceholderArg>(&arg, 1));
}

UiLanguage resolve_ui_language(uint8_t setting, uint16_t system_langid) {
    switch (setting) {
        case language_setting::zh_hans:
            return UiLanguage::ZhHans;
        case language_setting::zh_hant:
            return UiLanguage::ZhHant;
        case language_setting::en:
            return UiLanguage::En;
        case language_setting::ja:
            return UiLanguage::Ja;
        default:
            break;  // auto, and any number a newer or damaged configuration might hold
    }
    const uint16_t primary = system_langid & 0x3FF;
    if (primary == lang_japanese) return UiLanguage::Ja;
    if (primary != lang_chinese) return UiLanguage::En;
    switch (system_langid) {
        case langid_zh_taiwan:
        case langid_zh_hong_kong:
        case langid_zh_macao:
        case langid_zh_hant_neutral:
            return UiLanguage::ZhHant;
        default:
            return UiLanguage::ZhHans;
    }
}

}  // namespace velmora
