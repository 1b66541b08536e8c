// text_rows.h: how the text tables are written down (one row per id with its four translations) and
// turned at compile time into the per-language arrays that lookups index. Private to src/i18n.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "i18n/texts.h"

namespace velmora::text_rows {

// One id with its text in every language. English comes first because it is the source wording.
template <typename Id>
struct TextRow {
    Id id;
    std::string_view en;
    std::string_view zh_hans;
    std::string_view zh_hant;
    std::string_view ja;
};

template <std::size_t N>
using TextColumns = std::array<std::array<std::string_view, N>, ui_language_count>;

// Throwing in a consteval function stops the build, so a row out of order, a missing row or an empty
// translation is a compile error instead of a wrong text at run time.
template <typename Id, std::size_t N>
consteval TextColumns<N> build_columns(const TextRow<Id> (&rows)[N]) {
    TextColumns<N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const TextRow<Id>& r = rows[i];
        if (static_cast<std::size_t>(r.id) != i) throw "text rows must list every id once, in id order";
        if (r.en.empty() || r.zh_hans.empty() || r.zh_hant.empty() || r.ja.empty())
            throw "every id needs a text in every language";
        out[static_cast<std::size_t>(UiLanguage::ZhHans)][i] = r.zh_hans;
        out[static_cast<std::size_t>(UiLanguage::ZhHant)][i] = r.zh_hant;
        out[static_cast<std::size_t>(UiLanguage::En)][i] = r.en;
        out[static_cast<std::size_t>(UiLanguage::Ja)][i] = r.ja;
    }
    return out;
}

template <std::size_t N, typename Id>
constexpr std::string_view lookup(const TextColumns<N>& columns, UiLanguage lang, Id id) {
    std::size_t l = static_cast<std::size_t>(lang);
    if (l >= ui_language_count) l = static_cast<std::size_t>(UiLanguage::En);
    const std::size_t i = static_cast<std::size_t>(id);
    return i < N ? columns[l][i] : std::string_view{};
}

}  // namespace velmora::text_rows
