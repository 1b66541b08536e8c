// relay_slots.cpp: the process's slots and the fold-in of a finished session.
#include "app/relay_slots.h"

#include "common/staged_file.h"

namespace velmora {

RelaySlots& relay_slots() {
    static RelaySlots slots;
    return slots;
}

MutexSlot<CaptureStartInstant>& capture_start_slot() {
    static MutexSlot<CaptureStartInstant> slot;
    return slot;
}

void remember_last_save_dir(const std::filesystem::path& folder) {
    relay_slots().pending_save_dir.put(display_path(folder));
}

void remember_last_save_ext(std::string_view ext) {
    std::string lower(ext);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    relay_slots().pending_save_ext.put(std::move(lower));
}

namespace {

template <typename T, typename Field>
bool fold_one(MutexSlot<T>& slot, Field& field) {
    std::optional<T> value = slot.take();
    if (!value) return false;
    field = std::move(*value);
    return true;
}

}  // namespace

bool fold_relay_slots(RelaySlots& slots, Config& config) {
    // Every slot is taken, also after one held a value: a slot left full would leak into the next session.
    bool any = false;
    any |= fold_one(slots.pending_save_ext, config.last_save_ext);
    any |= fold_one(slots.pending_save_dir, config.last_save_dir);
    any |= fold_one(slots.pending_swatch_colors, config.swatch_colors);
    any |= fold_one(slots.pending_color_index, config.color_index);
    any |= fold_one(slots.pending_line_style, config.line_style);
    any |= fold_one(slots.pending_badge_mark, config.badge_mark);
    any |= fold_one(slots.pending_picker_format, config.picker_format);
    return any;
}

}  // namespace velmora
