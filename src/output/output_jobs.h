// output_jobs.h: the bodies of the output worker threads (copy, quick save, save as, pin save, pin copy,
// long-shot result) and the process-wide slots they report through. Everything here is portable: the
// clipboard, the posted messages, the message boxes and the clock come in through OutputEffects, which
// output_jobs_win.cpp fills with the real ones (and starts the threads).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/relay_slots.h"
#include "app/window_slots.h"
#include "common/env.h"
#include "common/result.h"
#include "config/config.h"
#include "output/rgba_image.h"
#include "output/save_paths.h"

namespace velmora {

// Each job owns its image and frees it when it ends, whatever the outcome.
struct CopyJob {
    StraightRgbaImage image;
    WindowHandle overlay = 0;  // receives WM_APP_COPY_DONE
};

struct QuickSaveJob {
    StraightRgbaImage image;
    QuickSaveConfig config;    // the session's copy; dir, name, format, on_exist and also_copy are used
    WindowHandle overlay = 0;  // receives WM_APP_QUICK_SAVE_DONE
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

// The last copy job's result: success, or the clipboard's error text (the overlay wraps it). A newer
// result replaces an older one; it outlives the overlay session that started the job.
MutexSlot<Result<void>>& copy_job_slot();
// The last quick save's result: the saved path as text, or a localized error text. The overlay empties
// it when a session starts.
MutexSlot<Result<std::string>>& quick_save_job_slot();
// The folder and extension chosen in a save-as dialog, into the relay slots that the main window folds
// into the configuration when the capture ends: the folder as text (undecodable units replaced), the
// extension lower-cased (ASCII).
void remember_last_save_dir(const std::filesystem::path& folder);
void remember_last_save_ext(std::string_view ext);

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
