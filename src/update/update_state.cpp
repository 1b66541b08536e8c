// update_state.cpp: the state and the available-update slot, each created on first use.
#include "update/update_state.h"

#include <fmt/format.h>

#include <mutex>
#include <utility>

#include "i18n/texts.h"

namespace velmora {
namespace {

// Keeps two process-wide values, the updater's state and the release waiting to be installed, each
// in a function-local static beside its own mutex. Readers get copies and writers replace the
// whole value, so no reference into a box leaves this code. The two locks are never held together,
// so state and slot cannot be read or changed as one step.
struct StateBox {
    std::mutex mutex;
    UpdateState state;
};
StateBox& state_box() {
    static StateBox box;
    return box;
}

struct AvailableBox {
    std::mutex mutex;
    std::optional<AvailableUpdate> update;
};
AvailableBox& available_box() {
    static AvailableBox box;
    return box;
}

}  // namespace

UpdateState update_get_state() {
    StateBox& b = state_box();
    std::lock_guard lock(b.mutex);
    return b.state;
}

void update_set_state(UpdateState state) {
    StateBox& b = state_box();
    std::lock_guard lock(b.mutex);
    b.state = std::move(state);
}

// The answer can be stale once the lock is released, so use it for an early exit and claim with
// update_try_begin.
bool update_is_busy() { return update_get_state().busy(); }

bool update_try_begin(UpdateState claim) {
    StateBox& b = state_box();
    std::lock_guard lock(b.mutex);
    if (b.state.busy()) return false;
    b.state = std::move(claim);
    return true;
}

std::string update_state_text(const UpdateState& state) {
    using K = UpdateState::Kind;
    switch (state.kind) {
        case K::Idle:
            return std::string(settings_text(SettingsText::UpdateCheck));
        case K::Checking:
            return std::string(settings_text(SettingsText::UpdateChecking));
        case K::UpToDate:
            return std::string(settings_text(SettingsText::UpdateUpToDate));
        case K::Available:
            return settings_text_with(SettingsText::UpdateToVersion, {"version", state.text});
        case K::Downloading:
            return settings_text_with(SettingsText::UpdateDownloading,
                                      {"percent", fmt::format("{}", state.percent)});
        case K::Installing:
            return std::string(settings_text(SettingsText::UpdateInstalling));
        case K::Failed:
            return std::string(settings_text(SettingsText::UpdateRetry));
    }
    return {};
}

void update_store_available(AvailableUpdate update) {
    AvailableBox& b = available_box();
    std::lock_guard lock(b.mutex);
    b.update = std::move(update);
}

std::optional<AvailableUpdate> update_take_available() {
    AvailableBox& b = available_box();
    std::lock_guard lock(b.mutex);
    // The exchange empties the slot under the same lock, so one of two callers gets the release
    // and the other nullopt. A plain move would leave the optional engaged, and
    // update_has_available would still say true.
    return std::exchange(b.update, std::nullopt);
}

bool update_has_available() {
    AvailableBox& b = available_box();
    std::lock_guard lock(b.mutex);
    return b.update.has_value();
}

}  // namespace velmora
