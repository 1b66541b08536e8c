// updater_win.h: the update check and install threads and what the main and settings windows call.
// Requests come from the UI thread; each starts a worker only through update_try_begin, so at most one
// check or install runs. Workers reach windows only through posted messages, and set the state before
// they post.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "update/manifest_check.h"
#include "update/staging_win.h"
#include "update/update_state.h"

namespace velmora {

// Starts a check unless the updater is busy; silent stages a newer release, otherwise the main window
// gets WM_APP_UPDATE_AVAILABLE. A thread that cannot start leaves the state Failed.
void update_check_spawn(std::optional<std::string> skipped_version, bool silent);
// The settings window's check button: forgets a failed silent version first, then checks.
void update_request_check(std::optional<std::string> skipped_version, bool silent);
// The settings window's install button: installs the available update (staged or downloaded now), then
// closes the main window. false when there is nothing to install or the updater is busy.
bool update_request_install(HWND main_window);

// WM_APP_UPDATE_STATE to the settings window, when one is open.
void notify_settings_update_state();

// The thread bodies, run directly by tests.
void update_check_job(const UpdateContext& ctx, std::optional<std::string> skipped_version, bool silent);
// `close_after` is the main window to close 1.5 s after a successful hand-over (null: none).
void install_update_job(const UpdateContext& ctx, AvailableUpdate update, HWND close_after, DWORD pid);

}  // namespace velmora
