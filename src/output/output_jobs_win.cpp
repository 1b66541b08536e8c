// output_jobs_win.cpp: the system effects and the detached job threads.
#include "output/output_jobs_win.h"

#include "common/active_writers.h"

#include <windows.h>

#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include "common/debug_log.h"
#include "common/shell_win.h"
#include "output/clipboard_win.h"

namespace velmora {
namespace {

HWND as_hwnd(WindowHandle h) { return reinterpret_cast<HWND>(h); }

template <typename Job>
void start(Job job, void (*body)(Job, const OutputEffects&)) {
    auto owned = std::make_shared<Job>(std::move(job));
    // Counted from before the thread exists until the job is over, so Exit waits for a file being written.
    auto writer = std::make_shared<ActiveWriter>();
    auto run = [owned, body, writer] {
        try {
            body(std::move(*owned), system_output_effects());
        } catch (const std::exception& e) {
            // Never let an output end the program; the job's own paths report everything expected.
            debug_line("output job failed: {}", e.what());
        }
        writer->release();
    };
    try {
        std::thread(run).detach();
    } catch (const std::system_error& e) {
        debug_line("output thread not started ({}); running the job here", e.what());
        run();
    }
}

}  // namespace

const OutputEffects& system_output_effects() {
    static const OutputEffects fx{
        .copy_image = [](const StraightRgbaImage& image) { return clipboard_set_image(image); },
        .post = [](WindowHandle window,
                   std::uint32_t message) { (void)PostMessageW(as_hwnd(window), message, 0, 0); },
        .show_error =
            [](std::optional<WindowHandle> owner, std::string_view text) {
                show_message_box(owner ? as_hwnd(*owner) : nullptr, text, MB_ICONERROR);
            },
        .now = [] { return now_for_file_name(); },
        .env = process_env,
    };
    return fx;
}

void start_copy_job(CopyJob job) { start(std::move(job), &run_copy_job); }
void start_quick_save_job(QuickSaveJob job) { start(std::move(job), &run_quick_save_job); }
void start_save_as_job(SaveJob job) { start(std::move(job), &run_save_as_job); }
void start_pin_save_job(SaveJob job) { start(std::move(job), &run_pin_save_job); }
void start_pin_copy_job(StraightRgbaImage image) { start(std::move(image), &run_pin_copy_job); }
void start_longshot_output_job(LongshotOutputJob job) { start(std::move(job), &run_longshot_output_job); }

}  // namespace velmora
