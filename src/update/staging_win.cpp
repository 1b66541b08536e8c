// staging_win.cpp: downloads, the private hand-over folder, and the apply step at start-up and Exit.
#include "update/staging_win.h"

#include <fmt/format.h>
#include <sddl.h>

#include <random>
#include <system_error>

#include "app/session_flags.h"
#include "app/system_probes_win.h"
#include "common/child_process_win.h"
#include "common/debug_log.h"
#include "common/shell_win.h"
#include "common/staged_file.h"
#include "common/utf.h"
#include "config/config_path.h"
#include "update/https_client_win.h"
#include "update/replacer.h"
#include "update/signature.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

std::optional<fs::path> temp_folder() {
    wchar_t buf[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    // 0 means failure, and a value above MAX_PATH is the size the call would have needed, so buf
    // holds no usable path in either case.
    if (n == 0 || n > MAX_PATH) return std::nullopt;
    return fs::path(std::wstring(buf, n));
}

// An elevated program hands over from a folder below the system's own Temp, which other users' and the
// user's unelevated processes can add to but not rename or delete in; the folder itself admits only
// SYSTEM and Administrators to write, and everyone to read and run what ends up in Program Files. An
// unelevated program has no higher rights to protect and uses its own temporary folder.
Result<fs::path> create_private_folder() {
    const bool elevated = process_elevated();
    fs::path base;
    if (elevated) {
        wchar_t win[MAX_PATH];
        // Asked of the system directly, whereas GetTempPathW follows the TMP and TEMP variables,
        // which the user's unelevated processes can influence.
        const UINT n = GetSystemWindowsDirectoryW(win, MAX_PATH);
        if (n == 0 || n >= MAX_PATH)
            return fail(fmt::format("the Windows folder is unknown: {}", last_error_text()));
        base = fs::path(std::wstring(win, n)) / "Temp";
    } else {
        const std::optional<fs::path> t = temp_folder();
        if (!t) return fail(fmt::format("the temporary folder is unknown: {}", last_error_text()));
        base = *t;
    }
    PSECURITY_DESCRIPTOR sd = nullptr;
    // "D:P" blocks entries inherited from the parent Temp folder, and "OICI" lets the files
    // created inside inherit these ones. When not elevated, sd stays null and the new folder takes
    // its parent's rules.
    if (elevated &&
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)", SDDL_REVISION_1, &sd, nullptr)) {
        return fail(fmt::format("cannot build the folder's access rules: {}", last_error_text()));
    }
    SECURITY_ATTRIBUTES sa{sizeof(sa), sd, FALSE};
    std::random_device rd;
    // This error is what remains if all eight names turn out to be taken.
    Result<fs::path> made = fail("no free folder name");
    for (int attempt = 0; attempt < 8; ++attempt) {
        const fs::path folder = base / fmt::format("velmora-update-{:08x}{:08x}", rd(), rd());
        // CreateDirectoryW fails on an existing name, so a folder planted in advance is never used.
        if (CreateDirectoryW(folder.c_str(), elevated ? &sa : nullptr)) {
            made = folder;
            break;
        }
        // Only a name collision is worth another random name; any other error would recur, so it
        // ends the loop with its own message.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            made = fail(fmt::format("cannot create {}: {}", display_path(folder), last_error_text()));
            break;
        }
    }
    // Freed only after the loop, since sa points to the descriptor on each attempt.
    if (sd) LocalFree(sd);
    return made;
}

// The bytes go to a temporary file that is named only once complete, so the script never appears
// half written under its final name. An existing file is an error and is not overwritten.
Result<void> write_new_file(const fs::path& file, std::string_view bytes) {
    Result<StagedFile> f = StagedFile::create_in(file.parent_path());
    if (!f) return fail(f.error());
    if (Result<void> w = f->write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}); !w)
        return w;
    Result<bool> placed = f->place_new(file);
    if (!placed) return fail(placed.error());
    if (!*placed) return fail(fmt::format("{} exists already", display_path(file)));
    return ok();
}

}  // namespace

UpdateContext default_update_context() {
    UpdateContext ctx;
    ctx.settings = built_in_update_settings();
    ctx.update_dir = update_dir(process_env);
    // With no known temporary folder, the current directory stands in.
    ctx.temp_dir = temp_folder().value_or(fs::path("."));
    return ctx;
}

// Tries the routes in order and returns the first download whose digest matches; when all fail,
// only the last route's error is reported. The signature is not looked at here:
// update_judge_staged checks it before the file is applied.
Result<fs::path> update_download_installer(const UpdateContext& ctx, const fs::path& dir,
                                           const ReleaseVersion& version, std::string_view url,
                                           std::string_view expected_sha256,
                                           const DownloadProgress& progress) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail(fmt::format("创建更新目录失败：{}", ec.message()));
    // finish_hex writes lower case and the comparison is textual, so the expected digest is
    // brought to the same form.
    const std::string expected = ascii_lower(trim_ascii(expected_sha256));
    const fs::path path = dir / staged_exe_name(version);

    std::optional<std::string> last_error;
    for (const std::string& route : download_routes(url, ctx.settings)) {
        // A fresh temporary file per route: a failed or forged download never sits at the final name.
        Result<StagedFile> file = StagedFile::create_in(dir);
        if (!file) {
            last_error = fmt::format("创建临时文件失败：{}", file.error());
            continue;
        }
        Sha256Stream sha;
        std::uint64_t length = 0, received = 0;
        // Starts at -1 so that 0 percent is reported too.
        int shown = -1;
        HttpsRequest req;
        req.port = ctx.settings.https_port;
        req.receive_timeout_ms = ctx.receive_timeout_ms;
        req.max_body_bytes = ctx.max_installer_bytes;
        req.deadline = ctx.installer_deadline;
        req.on_length = [&](std::uint64_t n) { length = n; };
        Result<void> got = fetch_https(route, req, [&](std::span<const std::uint8_t> chunk) -> Result<void> {
            if (Result<void> w = file->write(chunk); !w)
                return fail(fmt::format("写入安装包失败：{}", w.error()));
            sha.update(chunk);
            received += chunk.size();
            // A length of 0 means none was announced, and then no progress is shown. Otherwise
            // 3000 of 8000 bytes give 37, and the cap keeps the value at 100 if more arrives than
            // announced. Repeats of the same percentage are skipped.
            if (progress && length > 0) {
                const int pct = static_cast<int>(std::min<std::uint64_t>(100, received * 100 / length));
                if (pct != shown) progress(static_cast<std::uint8_t>(shown = pct));
            }
            return ok();
        });
        if (!got) {
            last_error = got.error();
            continue;  // the temporary file goes with `file`
        }
        const std::string actual = sha.finish_hex();
        if (actual != expected) {
            last_error = fmt::format("安装包校验失败（期望 {}，实际 {}）", expected, actual);
            continue;
        }
        // Replaces an earlier download of the same version, unlike place_new, which refuses a
        // taken name.
        if (Result<void> placed = file->replace(path); !placed) {
            last_error = fmt::format("写入安装包失败：{}", placed.error());
            continue;
        }
        return path;
    }
    // The fallback text appears only when the route list was empty, as each failed route sets
    // last_error.
    return fail(last_error.value_or("没有可用的下载线路"));
}

Result<fs::path> update_current_exe() {
    std::wstring buf(1024, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return fail(fmt::format("取当前程序路径失败：{}", last_error_text()));
    // When the buffer is too small, the call truncates the path and returns the buffer's size, so
    // n equal to 1024 means a cut path; the longest accepted one has 1023 characters.
    if (n >= buf.size()) return fail(fmt::format("取当前程序路径失败：{}", "the path is too long"));
    buf.resize(n);
    return fs::path(buf);
}

// Copies the executable into a private folder, checks the copy, writes the script beside it and
// starts cmd on it. Success does not mean the program was replaced: the script first waits for pid
// to end.
Result<void> update_spawn_replacer(const fs::path& new_exe, std::string_view sha256,
                                   const fs::path& current_exe, DWORD pid) {
    const std::optional<std::wstring> sys = system_folder();
    if (!sys) return fail(fmt::format("启动更新器失败：{}", "the system folder is unknown"));
    // Refused before anything is written: cmd would expand a percent sign and a quote would end an argument.
    for (const fs::path& p : {new_exe, current_exe}) {
        if (Result<void> r = check_cmd_safe_path(path_to_utf8(p)); !r)
            return fail(fmt::format("启动更新器失败：{}", r.error()));
    }
    Result<fs::path> folder = create_private_folder();
    if (!folder) return fail(fmt::format("写入替换脚本失败：{}", folder.error()));
    // Each failure after this point must call this. On success the folder is left to the script,
    // which deletes its own file and then the folder.
    auto discard_folder = [&] {
        std::error_code ec;
        fs::remove_all(*folder, ec);
    };
    // The script's closing rd removes only an empty folder, so nothing besides this copy and the
    // script may be put there.
    const fs::path copy = *folder / new_exe.filename();
    Result<std::string> digest = copy_file_hashed(new_exe, copy);
    // The digest is taken from the bytes written to the copy, so a change to new_exe after the
    // staged check is caught here or has no effect.
    if (!digest || *digest != ascii_lower(trim_ascii(sha256))) {
        discard_folder();
        return fail(fmt::format(
            "启动更新器失败：{}",
            digest ? fmt::format("the copy's digest {} differs from {}", *digest, sha256) : digest.error()));
    }
    const fs::path script = *folder / kReplacerScriptName;
    if (Result<void> w = write_new_file(script, replacement_script_text()); !w) {
        discard_folder();
        return fail(fmt::format("写入替换脚本失败：{}", w.error()));
    }
    const std::string cmd = path_to_utf8(fs::path(*sys) / "cmd.exe");
    Result<std::string> line = replacer_command_line(cmd, path_to_utf8(script), pid, path_to_utf8(copy),
                                                     path_to_utf8(current_exe), from_wide(*sys));
    if (!line) {
        discard_folder();
        return fail(fmt::format("启动更新器失败：{}", line.error()));
    }
    debug_line("update hands {} to the replacement script", path_to_utf8(copy));
    Result<ChildRun> run = run_system_tool(L"cmd.exe", to_wide(*line), std::nullopt);
    if (!run) {
        discard_folder();
        return fail(fmt::format("启动更新器失败：{}", run.error()));
    }
    return ok();
}

// On true the caller still has to end the process, because the script waits for this process id
// before moving any file. If the program's own path is unknown, the staged update is left
// untouched.
bool update_apply_staged() {
    const Result<fs::path> exe = update_current_exe();
    if (!exe) return false;
    return update_apply_staged_with(default_update_context(), *exe, GetCurrentProcessId());
}

bool update_apply_staged_with(const UpdateContext& ctx, const fs::path& current_exe, DWORD pid) {
    // During a shutdown nothing is judged or deleted, so the update stays staged for a later run.
    if (shutdown_pending().load()) return false;
    const fs::path& dir = ctx.update_dir;
    const StagedVerdict verdict = update_judge_staged(dir, ctx.settings);
    if (const auto* d = std::get_if<DiscardStaged>(&verdict)) {
        debug_line("update: staged file deleted: {}", d->reason);
        discard_staged(dir, verdict);
        return false;
    }
    const auto* staged = std::get_if<StagedUpdate>(&verdict);
    if (!staged) return false;
    // staged points into verdict, so verdict must stay unchanged for as long as this is used.
    auto drop = [&] {
        update_clear_pending_marker(dir);
        remove_quietly(staged->exe);
    };
    // A version marked as failed is deleted instead of tried again, until
    // update_clear_failed_marker removes the mark or another version takes its place.
    if (update_version_failed(dir, staged->version_text)) {
        drop();
        return false;
    }
    // Marked first, so a replacement that does not take effect is never tried again by itself.
    update_mark_failed(dir, staged->version_text);
    const Result<void> spawned = update_spawn_replacer(staged->exe, staged->sha256, current_exe, pid);
    drop();  // the script works on its own copy
    // By now the staged files are gone and the failed mark is set, so a failed start is not
    // repeated at the next run.
    if (!spawned) {
        debug_line("update: {}", spawned.error());
        return false;
    }
    return true;
}

}  // namespace velmora
