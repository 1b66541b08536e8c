// staging_win.h: getting a release's executable onto the disk and handing it to the replacement script.
// Downloads go through the route list with a streaming SHA-256 check; the hand-over copies the verified
// bytes into a fresh folder that only the program's own rights can write (checking the copy's digest
// again), writes the script there and starts it with cmd from the system folder.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "update/release.h"
#include "update/staging.h"
#include "update/update_settings.h"

namespace velmora {

// What the updater works with; the program uses default_update_context(), tests their own.
struct UpdateContext {
    UpdateSettings settings;
    std::filesystem::path update_dir;  // staging and markers
    std::filesystem::path temp_dir;    // an install from the settings window downloads here
    std::filesystem::path program;     // the executable an install replaces; empty: the running one
    std::uint64_t max_installer_bytes = 512ull << 20;
    std::chrono::milliseconds installer_deadline{std::chrono::minutes(15)};
    std::chrono::milliseconds manifest_deadline{std::chrono::seconds(60)};
    int receive_timeout_ms = 10000;
};
UpdateContext default_update_context();

// Download progress in percent (0 to 100), reported when it changes.
using DownloadProgress = std::function<void(std::uint8_t)>;

// The verified file's path in `dir`, or the last route's error.
Result<std::filesystem::path> update_download_installer(const UpdateContext& ctx,
                                                        const std::filesystem::path& dir,
                                                        const ReleaseVersion& version, std::string_view url,
                                                        std::string_view expected_sha256,
                                                        const DownloadProgress& progress = {});

// The running executable, or "取当前程序路径失败：{}".
Result<std::filesystem::path> update_current_exe();

// Copies `new_exe` into a private folder, checks the copy against `sha256`, and starts the script that
// waits for process `pid` to end and moves the copy over `current_exe`.
Result<void> update_spawn_replacer(const std::filesystem::path& new_exe, std::string_view sha256,
                                   const std::filesystem::path& current_exe, DWORD pid);

// The staged update check at start-up and at Exit: true when the script was started and the caller must
// exit. Anything that fails a check is deleted; a version is handed over at most once.
bool update_apply_staged();
bool update_apply_staged_with(const UpdateContext& ctx, const std::filesystem::path& current_exe, DWORD pid);

}  // namespace velmora
