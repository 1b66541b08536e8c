// updater_win.cpp: the check and install threads. They are detached: the process may end while one runs
// (Exit does not wait for a download), and nothing they hold outlives them but the marker files, which
// are written whole.
#include "update/updater_win.h"

#include <fmt/format.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "app/app_messages.h"
#include "common/window_slots.h"
#include "common/debug_log.h"
#include "update/https_client_win.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Runs checks and installs on worker threads and reports through the shared state, followed by
// window messages that carry no data. A request claims the state, start_worker launches the job,
// and the job replaces the claim as it moves on. A check ends in UpToDate, Available or Failed. A
// successful install leaves Installing in place, so nothing else can be claimed while the
// replacement script waits for this process to end.
constexpr char kSilentFailed[] = "静默更新失败";

// PostMessageW only queues the message, so a worker never waits for the UI thread here. With no
// window open the message is dropped.
void post_to(std::optional<WindowHandle> window, UINT message) {
    if (window) PostMessageW(reinterpret_cast<HWND>(*window), message, 0, 0);
}

// The fetcher keeps a reference to ctx, so it must not be used after ctx is gone; update_check_job
// uses it only within its own call.
ManifestFetcher https_fetcher(const UpdateContext& ctx) {
    return [&ctx](const std::string& address) {
        HttpsRequest req;
        req.port = ctx.settings.https_port;
        req.receive_timeout_ms = ctx.receive_timeout_ms;
        req.max_body_bytes = kManifestBodyLimit;
        req.deadline = ctx.manifest_deadline;
        return fetch_https_body(address, req);
    };
}

DownloadProgress progress_for(const std::string& version) {
    return [version](std::uint8_t pct) {
        update_set_state(UpdateState::downloading(version, pct));
        notify_settings_update_state();
    };
}

// Silent mode: download, check and stage; the error text is only logged, the state says "silent failed".
Result<void> stage_silently(const UpdateContext& ctx, const AvailableUpdate& u, const std::string& v) {
    const fs::path& dir = ctx.update_dir;
    // A version marked as failed is not downloaded again silently until that marker is cleared,
    // for example by update_request_check. Calling update_check_spawn directly leaves the marker
    // alone.
    if (update_version_failed(dir, v)) return fail(fmt::format("{} failed before", v));
    update_set_state(UpdateState::downloading(v, 0));
    notify_settings_update_state();
    Result<fs::path> file =
        update_download_installer(ctx, dir, u.version, u.manifest.url, u.manifest.sha256, progress_for(v));
    if (!file) {
        update_mark_failed(dir, v);
        return fail(file.error());
    }
    // The comparison below is exact text, so letter case and surrounding blanks in the manifest's
    // digest are removed first.
    const std::string expected = ascii_lower(trim_ascii(u.manifest.sha256));
    // Hashes the file as it now lies on disk, because the pending marker will vouch for those
    // bytes. An unreadable file returns without a failed marker, so a later check may try again; a
    // mismatch deletes the file and marks the version.
    const std::optional<std::string> digest = sha256_file_hex(*file);
    if (!digest) return fail("the downloaded file cannot be read");
    if (*digest != expected) {
        std::error_code ec;
        fs::remove(*file, ec);
        update_mark_failed(dir, v);
        return fail("the downloaded file changed after its check");
    }
    const PendingMarker marker{v, expected, ascii_lower(trim_ascii(u.manifest.signature)),
                               u.manifest.version};
    // Written only after the digest matched, so none of the early returns above leaves a marker
    // for this download. The failed marker is cleared last, once the staging is recorded.
    if (Result<void> w = write_pending_marker(dir, marker); !w) return w;
    update_clear_failed_marker(dir);
    return ok();
}

// The caller has already claimed a busy state, and std::thread throws std::system_error when no
// thread can be made. on_failure must therefore be a state that is not busy, or every later
// request would be refused.
template <typename Body>
void start_worker(Body body, UpdateState on_failure) {
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error& e) {
        debug_line("update: the worker thread could not start: {}", e.what());
        update_set_state(std::move(on_failure));
        notify_settings_update_state();
    }
}

}  // namespace

void notify_settings_update_state() { post_to(settings_window_slot().get(), WM_APP_UPDATE_STATE); }

void update_check_job(const UpdateContext& ctx, std::optional<std::string> skipped, bool silent) {
    const UpdateCheckResult result = update_fetch_manifest(ctx.settings, skipped, https_fetcher(ctx));
    if (std::holds_alternative<NoUpdate>(result)) {
        update_set_state(UpdateState::up_to_date());
    } else if (const auto* e = std::get_if<CheckError>(&result)) {
        debug_line("update check failed: {}", e->text);
        update_set_state(UpdateState::failed(e->text));
    } else {
        const AvailableUpdate& u = std::get<AvailableUpdate>(result);
        const std::string v = release_version_text(u.version);
        // Stored before the state changes, so a window that sees Available finds the release in
        // the slot. It is stored in silent mode too, which keeps it installable by hand even when
        // staging fails.
        update_store_available(u);
        if (!silent) {
            // The state first: the window reads it when the message arrives.
            update_set_state(UpdateState::available(v));
            post_to(main_window_slot().get(), WM_APP_UPDATE_AVAILABLE);
        } else if (Result<void> staged = stage_silently(ctx, u, v); staged) {
            // After silent staging only the settings window is told; the main window gets no
            // WM_APP_UPDATE_AVAILABLE.
            update_set_state(UpdateState::available(v));
        } else {
            debug_line("update: silent update of {} failed: {}", v, staged.error());
            update_set_state(UpdateState::failed(kSilentFailed));
        }
    }
    notify_settings_update_state();
}

void install_update_job(const UpdateContext& ctx, AvailableUpdate u, HWND close_after, DWORD pid) {
    const std::string v = release_version_text(u.version);
    const fs::path& dir = ctx.update_dir;
    // The steps run in a lambda so that each error return reaches the one place below that logs it
    // and sets Failed.
    const Result<void> done = [&]() -> Result<void> {
        const StagedVerdict staged = update_judge_staged(dir, ctx.settings);
        discard_staged(dir, staged);
        // s points into staged, which must stay alive and unchanged until the clean-up after the
        // hand-over.
        const auto* s = std::get_if<StagedUpdate>(&staged);
        fs::path file;
        std::string sha;
        // Only a staged file of the requested version is used: with 1.3.0 staged, a request for
        // 1.3.0 skips the download, while one for 1.4.0 downloads into temp_dir.
        if (s && s->version_text == v) {
            file = s->exe;
            sha = s->sha256;
        } else {
            update_set_state(UpdateState::downloading(v, 0));
            notify_settings_update_state();
            Result<fs::path> got = update_download_installer(ctx, ctx.temp_dir, u.version, u.manifest.url,
                                                             u.manifest.sha256, progress_for(v));
            if (!got) return fail(got.error());
            file = *got;
            sha = ascii_lower(trim_ascii(u.manifest.sha256));
        }
        update_set_state(UpdateState::installing(v));
        notify_settings_update_state();
        Result<fs::path> exe = ctx.program.empty() ? update_current_exe() : Result<fs::path>(ctx.program);
        if (!exe) return fail(exe.error());
        if (Result<void> r = update_spawn_replacer(file, sha, *exe, pid); !r) return r;
        // Sources are removed only after a successful hand-over, when the script has its own copy.
        // For a staged update the markers go as well, since a pending marker would otherwise name
        // a deleted file.
        if (s && s->version_text == v) {
            std::error_code ec;
            fs::remove(s->exe, ec);
            update_clear_pending_marker(dir);
            update_clear_failed_marker(dir);
        } else {
            std::error_code ec;
            fs::remove(file, ec);  // the script runs its own copy
        }
        return ok();
    }();
    if (!done) {
        debug_line("update: install of {} failed: {}", v, done.error());
        update_set_state(UpdateState::failed(done.error()));
    }
    notify_settings_update_state();
    if (done && close_after) {
        // The wait is on the worker thread, so the windows keep handling messages. The close is
        // posted because a window can be destroyed only by the thread that created it.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        PostMessageW(close_after, WM_CLOSE, 0, 0);
    }
}

void update_check_spawn(std::optional<std::string> skipped, bool silent) {
    if (!update_try_begin(UpdateState::checking())) return;
    // The temporary context lives until update_check_job returns, which covers the references the
    // job and its fetcher hold.
    start_worker([skipped = std::move(skipped),
                  silent] { update_check_job(default_update_context(), skipped, silent); },
                 UpdateState::failed("更新检查线程无法启动"));
}

void update_request_check(std::optional<std::string> skipped, bool silent) {
    // Leaves the failed marker alone while a worker may be using it. The real claim is still made
    // in update_check_spawn.
    if (update_is_busy()) return;
    update_clear_failed_marker(default_update_context().update_dir);
    update_check_spawn(std::move(skipped), silent);
}

bool update_request_install(HWND main_window) {
    if (!update_has_available()) return false;
    std::optional<AvailableUpdate> u = update_take_available();
    // The slot may have been emptied since the test above, so the result of the take is what
    // decides.
    if (!u) return false;
    const std::string v = release_version_text(u->version);
    if (!update_try_begin(UpdateState::installing(v))) {
        update_store_available(std::move(*u));  // kept for the press after the busy state
        return false;
    }
    start_worker(
        [u = std::move(*u), main_window] {
            install_update_job(default_update_context(), u, main_window, GetCurrentProcessId());
        },
        UpdateState::failed("更新安装线程无法启动"));
    return true;
}

}  // namespace velmora
