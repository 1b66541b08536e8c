// save_page.cpp: the Save page's paths and tooltip.
#include "settings/panel/savepage/save_page.h"

#include <algorithm>
#include <cmath>

#include "common/num.h"
#include "i18n/texts.h"
#include "output/save_paths.h"
#include "settings/panel/settings_layout.h"

namespace velmora {

// Works out the folder, preview path, shortened text and tooltip box that the Save page shows. The
// save folder is the configured one with its variables expanded, while the preview is a whole
// quick-save path built for the state's preview time, from which quick_save_preview_folder cuts
// the folder. Text is fitted by measuring it in the font it is given.
std::string resolve_save_folder(const SettingsState& state, const EnvLookup& env) {
    return expand_env_vars(quick_save_dir(state.config.quick_save), env);
}

std::string quick_save_preview(const SettingsState& state, const EnvLookup& env) {
    return build_quick_save_path(quick_save_raw_path(state.config.quick_save), state.preview_time,
                                 save_format_extension(state.config.quick_save.format), env);
}

std::string quick_save_preview_folder(const SettingsState& state, const EnvLookup& env) {
    const std::string path = quick_save_preview(state, env);
    const std::string_view name = file_name_part(path);
    // Drops as many bytes as the file name has; the loop below then removes the separators left at
    // the end.
    std::string folder = path.substr(0, path.size() - name.size());
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder;
}

std::string shorten_path_left(std::string_view text, float width, const TextStyle& font) {
    if (measure_text(text, font).width <= width) return std::string(text);
    static constexpr std::string_view kEllipsis = "…";
    // Tail starts at UTF-8 character boundaries; the longer the tail the wider, so the first start that fits
    // (the longest tail) is found by halving over the boundaries.
    std::vector<std::size_t> starts;
    // Index 0 is left out because the whole text has already proved too wide. Bytes of the form
    // 10xxxxxx continue a UTF-8 character, and cutting there would split it: "aéb" gives the
    // starts 1 and 3.
    for (std::size_t i = 1; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    auto fits = [&](std::size_t k) {
        std::string candidate(kEllipsis);
        candidate += text.substr(starts[k]);
        return measure_text(candidate, font).width <= width;
    };
    std::size_t lo = 0, hi = starts.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (fits(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    std::string out(kEllipsis);
    // lo equals the number of starts when no tail fits, so the check also guards the index.
    if (lo < starts.size()) out += text.substr(starts[lo]);
    return out;
}

std::vector<std::string> variables_tooltip_rows() {
    std::vector<std::string> rows;
    for (const FileNameVariable& v : file_name_variables())
        rows.push_back(std::string(v.token) + "    " + std::string(settings_text(v.description)));
    return rows;
}

IRect variables_tooltip_rect(float s, IRect button, std::int32_t height) {
    const std::int32_t m = settings_t(12, s);
    float widest = 0;
    for (const std::string& row : variables_tooltip_rows())
        widest = std::max(widest, measure_text(row, ui_font(14 * s)).width);
    const std::int32_t w =
        std::min(2 * m + sat_cast<std::int32_t>(std::ceil(widest)), settings_t(720, s) - 2 * m);
    const std::int32_t x = std::max(m, button.x + button.width - w);
    // The height allows for nine lines whatever variables_tooltip_rows returns, so a change in the
    // number of variables needs a change here too.
    const std::int32_t h = 2 * m + 9 * settings_t(20, s);
    std::int32_t y = button.y + button.height;
    // Goes above the button when the bottom margin would be crossed. With height 552, m 12, h 204
    // and a button at 500 that is 46 high, 546 + 204 exceeds 540, so y becomes 296.
    if (y + h > height - m) y = std::max(m, button.y - h);
    return {x, y, w, h};
}

}  // namespace velmora
