// output_jobs.h: the bodies of the output worker threads (copy, quick save, save as, pin save, pin copy,
// long-shot result) and the process-wide slots they report through. Everything here is portable: the
// clipboard, the posted messages, the message boxes and the clock come in through OutputEffects, which
// output_jobs_win.cpp fills with the real ones (and starts the threads).
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/env.h"
#include "common/result.h"
#include "common/window_slots.h"
#include "config/config.h"
#include "output/rgba_image.h"
#include "output/save_paths.h"

namespace velmora {

// Each job owns its image and frees it when it ends, whatever the outcome. The overlay's jobs carry the
// generation of the session (or recapture) that started them: a result of an older one never reaches a
// newer session.
struct CopyJob {
    StraightRgbaImage image;
    WindowHandle overlay = 0;  // receives WM_APP_COPY_DONE
    std::uint64_t generation = 0;
};

struct QuickSaveJob {
    StraightRgbaImage image;
    QuickSaveConfig config;    // the session's copy; dir, name, format, on_exist and also_copy are used
    WindowHandle overlay = 0;  // receives WM_APP_QUICK_SAVE_DONE
    std::uint64_t generation = 0;
};

// Save as and pin save: the path chosen in the save dialog.
struct SaveJob {
    StraightRgbaImage image;
    std::filesystem::path path;
};

struct LongshotOutputJob {
    StraightRgbaImage image;
    std::optional<std::filesystem::path> path;  // none: the default folder and name
};

// A new generation for an overlay session or a recapture; never 0.
std::uint64_t new_result_generation();

// Where a worker leaves its result for the overlay that waits for it. The overlay says which generation
// it waits for; a worker delivers only a result of that generation and posts its message only then. A
// worker whose overlay stopped waiting (closed, timed out, recaptured) keeps its result and reports a
// failure itself, so an error is never dropped and an old result never ends a newer session.
template <typename T>
class JobResultSlot {
  public:
    // The overlay waits for a result of `generation` from now on (one at a time).
    void await(std::uint64_t generation) {
        std::lock_guard lock(mutex_);
        awaited_ = generation;
        value_.reset();
    }
    // The worker: true when its result was left for the waiting overlay (post the message then).
    bool deliver(std::uint64_t generation, T value) {
        std::lock_guard lock(mutex_);
        if (generation == 0 || generation != awaited_) return false;
        value_ = std::move(value);
        return true;
    }
    // The overlay on the message: the result of `generation` when it has arrived; waiting ends then.
    std::optional<T> take(std::uint64_t generation) {
        std::lock_guard lock(mutex_);
        if (generation == 0 || generation != awaited_ || !value_) return std::nullopt;
        awaited_ = 0;
        std::optional<T> out;
        out.swap(value_);
        return out;
    }
    // The overlay stops waiting for `generation`; a result that had already arrived is handed back so the
    // caller can still report it.
    std::optional<T> abandon(std::uint64_t generation) {
        std::lock_guard lock(mutex_);
        if (generation == 0 || generation != awaited_) return std::nullopt;
        awaited_ = 0;
        std::optional<T> out;
        out.swap(value_);
        return out;
    }

  private:
    std::mutex mutex_;
    std::uint64_t awaited_ = 0;
    std::optional<T> value_;
};

// The copy job's result: success, or the clipboard's error text (the overlay wraps it).
JobResultSlot<Result<void>>& copy_job_slot();
// The quick save's result: the saved path as text, or a localized error text.
JobResultSlot<Result<std::string>>& quick_save_job_slot();

// What a job does to the world outside the file system.
struct OutputEffects {
    std::function<Result<void>(const StraightRgbaImage&)> copy_image;
    // PostMessage with wParam and lParam 0; a failed post is ignored.
    std::function<void(WindowHandle window, std::uint32_t message)> post;
    // An error message box (MB_ICONERROR) owned by the window, or by none.
    std::function<void(std::optional<WindowHandle> owner, std::string_view text)> show_error;
    std::function<FileNameTime()> now;
    EnvLookup env;
};

// The quick save without its report: path, checks, numbering, folder, write, extra copy. Returns the
// saved path as text or a localized error. With the rename rule the name is claimed atomically when the
// finished file is renamed into place, so quick saves running at the same time never share a name: one
// that finds its number taken moves on to the next.
Result<std::string> quick_save_image(const StraightRgbaImage& image, const QuickSaveConfig& config,
                                     const OutputEffects& fx);

void run_copy_job(CopyJob job, const OutputEffects& fx);
void run_quick_save_job(QuickSaveJob job, const OutputEffects& fx);
void run_save_as_job(SaveJob job, const OutputEffects& fx);
void run_pin_save_job(SaveJob job, const OutputEffects& fx);
void run_pin_copy_job(StraightRgbaImage image, const OutputEffects& fx);
void run_longshot_output_job(LongshotOutputJob job, const OutputEffects& fx);

}  // namespace velmora
