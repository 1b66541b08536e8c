// save_page.h: what the Save page shows: the resolved save folder, the file-name preview, paths shortened
// from the left, and the template-variables tooltip.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/env.h"
#include "render/geometry.h"
#include "render/text.h"
#include "settings/settings_state.h"

namespace velmora {

std::string resolve_save_folder(const SettingsState& state, const EnvLookup& env);
// The expanded path of a quick save made at the window's preview time.
std::string quick_save_preview(const SettingsState& state, const EnvLookup& env);
// The folder part of the preview (what "Open folder" opens).
std::string quick_save_preview_folder(const SettingsState& state, const EnvLookup& env);

// The text when it fits; otherwise "…" and the longest tail of the text that fits with it; "…" alone when
// no tail does.
std::string shorten_path_left(std::string_view text, float width, const TextStyle& font);

// The tooltip's rows ("$yyyy$    Four-digit year, e.g. 2026", ...) and its box below (or above) the
// Variables button.
std::vector<std::string> variables_tooltip_rows();
IRect variables_tooltip_rect(float scale, IRect button_label_rect, std::int32_t height);

}  // namespace velmora
