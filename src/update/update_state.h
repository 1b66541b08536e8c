// update_state.h: the process-wide update state and the available-update slot, the API the settings
// window reads and the update threads write. Each value sits behind its own mutex, held only to copy or
// replace it; the state is never written to disk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "update/manifest_check.h"

namespace velmora {

struct UpdateState {
    enum class Kind : std::uint8_t { Idle, Checking, UpToDate, Available, Downloading, Installing, Failed };
    Kind kind = Kind::Idle;
    // Available, Downloading, Installing: the version as x.y.z; Failed: the developer's error text.
    std::string text;
    std::uint8_t percent = 0;  // Downloading only

    static UpdateState idle() { return {}; }
    static UpdateState checking() { return {Kind::Checking, {}, 0}; }
    static UpdateState up_to_date() { return {Kind::UpToDate, {}, 0}; }
    static UpdateState available(std::string version) { return {Kind::Available, std::move(version), 0}; }
    static UpdateState downloading(std::string version, std::uint8_t percent) {
        return {Kind::Downloading, std::move(version), percent};
    }
    static UpdateState installing(std::string version) { return {Kind::Installing, std::move(version), 0}; }
    static UpdateState failed(std::string message) { return {Kind::Failed, std::move(message), 0}; }

    // Checking, Downloading and Installing: a worker owns the state.
    bool busy() const {
        return kind == Kind::Checking || kind == Kind::Downloading || kind == Kind::Installing;
    }
    bool operator==(const UpdateState&) const = default;
};

UpdateState update_get_state();
void update_set_state(UpdateState state);
bool update_is_busy();
// The one way a worker is started: replaces the state with `claim` (a busy state) only when the state is
// not busy, in one step, so two requests can never both start a worker.
bool update_try_begin(UpdateState claim);

// The button text of the settings window for a state, in the current language ("Update to v1.3.0").
std::string update_state_text(const UpdateState& state);

// The newest release a check found; the settings window takes it out to install it.
void update_store_available(AvailableUpdate update);
std::optional<AvailableUpdate> update_take_available();
bool update_has_available();

}  // namespace velmora
