// output_jobs.cpp: the job bodies and the result slots.
#include "output/output_jobs.h"

#include <atomic>
#include <exception>
#include <system_error>

#include "common/debug_log.h"
#include "i18n/texts.h"
#include "output/image_file.h"
#include "output/job_messages.h"
#include "common/staged_file.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::string with_e(OverlayText id, std::string_view e) { return overlay_text_with(id, {"e", e}); }

// Claims the first free name of base, base-1 ... base-9999 from `first` on (0 = base itself) by renaming
// the finished file there only while the name is free.
Result<fs::path> place_under_free_name(PreparedImageFile& file, const fs::path& base, unsigned first) {
    for (unsigned n = first; n <= kMaxFileNumber; ++n) {
        const fs::path candidate = n == 0 ? base : numbered_path(base, n);
        // Skipping known names first keeps a folder of many numbered files from costing a failed rename each.
        if (n != first && path_exists(candidate)) continue;
        auto placed = file.place_new(candidate);
        if (!placed) return fail(placed.error());
        if (*placed) return candidate;
    }
    return fail(too_many_numbered_files_text(base));
}

}  // namespace

std::uint64_t new_result_generation() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

JobResultSlot<Result<void>>& copy_job_slot() {
    static JobResultSlot<Result<void>> slot;
    return slot;
}

JobResultSlot<Result<std::string>>& quick_save_job_slot() {
    static JobResultSlot<Result<std::string>> slot;
    return slot;
}

Result<std::string> quick_save_image(const StraightRgbaImage& image, const QuickSaveConfig& config,
                                     const OutputEffects& fx) {
    // 1. The path from the templates, for one instant.
    const FileNameTime now = fx.now();
    const std::string text =
        build_quick_save_path(quick_save_raw_path(config), now, save_format_extension(config.format), fx.env);
    // 2. What Windows would refuse in the name.
    if (auto r = check_quick_save_name(text); !r) return fail(r.error());
    // 3. The rename rule's first guess; the claim at step 5 makes it final.
    const fs::path base = save_path_from_text(text);
    const bool rename = config.on_exist == OnExist::Rename;
    unsigned first = 0;  // 0: the name itself
    if (rename && path_exists(base)) {
        auto n = first_free_number(base);
        if (!n) return fail(n.error());
        first = *n;
    }
    fs::path path = first == 0 ? base : numbered_path(base, first);
    // 4. The folder chain.
    if (const fs::path folder = path.parent_path(); !folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            const std::string shown = display_path(folder);
            const std::string why = ec.message();
            return fail(fill_placeholders(settings_text(SettingsText::CreateFolderFailed),
                                          {{"dir", shown}, {"e", why}}));
        }
    }
    // 5. Encode, write beside the target, then put it in place.
    auto prepared = prepare_image_file(image, path);
    if (!prepared) return fail(prepared.error());
    if (rename) {
        auto placed = place_under_free_name(*prepared, base, first);
        if (!placed) return fail(placed.error());
        path = std::move(*placed);
    } else if (auto r = prepared->replace_target(); !r) {
        return fail(r.error());
    }
    // 6. The extra copy is a convenience: its failure does not undo a successful save.
    if (config.also_copy && fx.copy_image) {
        if (auto c = fx.copy_image(image); !c) debug_line("quicksave: also_copy 失败：{}", c.error());
    }
    return display_path(path);
}

void run_copy_job(CopyJob job, const OutputEffects& fx) {
    Result<void> r = fail("copy job failed");
    try {
        r = fx.copy_image(job.image);
    } catch (const std::exception& e) {
        r = fail(e.what());
    }
    job.image = {};
    const std::optional<std::string> error = r ? std::nullopt : std::optional<std::string>(r.error());
    if (copy_job_slot().deliver(job.generation, std::move(r))) {
        fx.post(job.overlay, WM_APP_COPY_DONE);
    } else if (error) {
        // The overlay no longer waits (it closed after its timeout): the failure still reaches the user.
        fx.show_error(main_window_slot().get(), with_e(OverlayText::CopyFailed, *error));
    }
}

void run_quick_save_job(QuickSaveJob job, const OutputEffects& fx) {
    Result<std::string> r = fail("quick save failed");
    try {
        r = quick_save_image(job.image, job.config, fx);
    } catch (const std::exception& e) {
        r = fail(e.what());
    }
    job.image = {};
    const std::optional<std::string> error = r ? std::nullopt : std::optional<std::string>(r.error());
    if (quick_save_job_slot().deliver(job.generation, std::move(r))) {
        fx.post(job.overlay, WM_APP_QUICK_SAVE_DONE);
    } else if (error) {
        // The overlay that asked is gone; a saved file needs no word, a failure does.
        fx.show_error(std::nullopt, with_e(OverlayText::QuickSaveFailed, *error));
    }
}

void run_save_as_job(SaveJob job, const OutputEffects& fx) {
    if (auto r = write_image_file(job.image, job.path); !r)
        fx.show_error(std::nullopt, with_e(OverlayText::SaveFailed, r.error()));
}

void run_pin_save_job(SaveJob job, const OutputEffects& fx) { run_save_as_job(std::move(job), fx); }

void run_pin_copy_job(StraightRgbaImage image, const OutputEffects& fx) {
    if (auto r = fx.copy_image(image); !r)
        fx.show_error(main_window_slot().get(), with_e(OverlayText::PinCopyFailed, r.error()));
}

void run_longshot_output_job(LongshotOutputJob job, const OutputEffects& fx) {
    // 1. The copy's failure is shown, and the file is still saved.
    if (auto r = fx.copy_image(job.image); !r)
        fx.show_error(main_window_slot().get(), with_e(OverlayText::CopyFailed, r.error()));
    // 2. The given path, or the default folder (created if it can be) with a name for now.
    fs::path path;
    if (job.path) {
        path = *job.path;
    } else {
        const fs::path folder = default_save_dir(fx.env);
        std::error_code ec;
        fs::create_directories(folder, ec);  // a failure shows up as the write's error
        path = folder / (default_file_name(NameStyle::Datetime, fx.now()) + ".png");
    }
    // 3.
    if (auto r = write_image_file(job.image, path); !r)
        fx.show_error(main_window_slot().get(), with_e(OverlayText::SaveFailed, r.error()));
}

}  // namespace velmora
