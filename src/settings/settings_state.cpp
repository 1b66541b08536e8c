// settings_state.cpp: hover comparison and the merge of the settings window's edits.
#include "settings/settings_state.h"

#include "settings/settings_ids.h"

namespace velmora {

// Index and part count only when both sides hover a control, because without one they describe
// nothing. Two hovers with no control and positions 3 and 0 are therefore still the same, provided
// tab, section and option match too.
bool SettingsHover::same_as(const SettingsHover& o) const {
    const bool same_control = control.is_none() ? o.control.is_none()
                                                : !o.control.is_none() && control_id_eq(control, o.control) &&
                                                      index == o.index && part == o.part;
    return tab == o.tab && section == o.section && same_control && option == o.option;
}

// Starts from `running` and overwrites field by field, so a setting newly added to the window must
// also get a line here or its edit is dropped. The quick-save values are copied one by one instead
// of as a whole struct, which leaves anything else stored there as `running` has it.
Config merge_settings_edits(const Config& running, const Config& edited) {
    Config out = running;
    out.language = edited.language;
    out.theme = edited.theme;
    out.hotkey = edited.hotkey;
    out.tool_keys = edited.tool_keys;
    out.pin_position = edited.pin_position;
    out.double_click_action = edited.double_click_action;
    out.window_snap = edited.window_snap;
    out.control_snap = edited.control_snap;
    out.key_hints = edited.key_hints;
    out.color_picker = edited.color_picker;
    out.ui_scale = edited.ui_scale;
    out.confirm_cancel = edited.confirm_cancel;
    out.toolbar = edited.toolbar;
    out.quick_save.dir = edited.quick_save.dir;
    out.quick_save.name = edited.quick_save.name;
    out.quick_save.format = edited.quick_save.format;
    out.quick_save.on_exist = edited.quick_save.on_exist;
    out.quick_save.notify = edited.quick_save.notify;
    out.quick_save.also_copy = edited.quick_save.also_copy;
    out.update_mode = edited.update_mode;
    return out;
}

}  // namespace velmora
