// relay_slots.h: process-wide slots that carry values between threads. The relay slots bring the choices
// a capture session made (save folder and extension, swatches, colour slot, line style, badge mark,
// picker format) back to the UI thread, which folds them into the running configuration on the session's
// end message and saves it once; capture_start_slot carries the instant of a capture request to the
// overlay's timing line.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/rgba.h"
#include "config/config.h"

namespace velmora {

// One value behind its own lock, held only for the copy or swap. Empty until something is put in; taking
// empties it again. Code never holds two slot locks at once.
template <typename T>
class MutexSlot {
  public:
    void put(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    std::optional<T> take() {
        std::optional<T> out;
        std::lock_guard lock(mutex_);
        out.swap(value_);
        return out;
    }
    std::optional<T> get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        value_.reset();
    }

  private:
    mutable std::mutex mutex_;
    std::optional<T> value_;
};

// The seven relay slots. A value written twice in one session keeps the last one. The enumerations are
// kept typed rather than as bytes with a "none" value, so a value the configuration cannot hold never
// reaches it.
struct RelaySlots {
    MutexSlot<std::string> pending_save_ext;
    MutexSlot<std::string> pending_save_dir;
    MutexSlot<std::array<Rgba, 2>> pending_swatch_colors;
    MutexSlot<std::uint64_t> pending_color_index;
    MutexSlot<LineStyle> pending_line_style;
    MutexSlot<BadgeMark> pending_badge_mark;
    MutexSlot<ColorTextFormat> pending_picker_format;
};

// The process's slots, created on first use.
RelaySlots& relay_slots();

// Takes every slot (each is empty afterwards) and writes what they held into the configuration. True when
// at least one slot held a value, which is when the configuration must be saved; a session that changed
// nothing does not rewrite the file.
bool fold_relay_slots(RelaySlots& slots, Config& config);

// The folder and extension chosen in a save-as dialog, into the relay slots: the folder as text
// (undecodable units replaced), the extension lower-cased (ASCII).
void remember_last_save_dir(const std::filesystem::path& folder);
void remember_last_save_ext(std::string_view ext);

// The monotonic instant of the capture request being served, set only while the timing log is on.
using CaptureStartInstant = std::chrono::steady_clock::time_point;
MutexSlot<CaptureStartInstant>& capture_start_slot();

}  // namespace velmora
