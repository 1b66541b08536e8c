// system_info_win.h: the system-information facts read from this machine: the Windows version values of
// the registry, the hardware GPUs (DXGI), the monitor list, elevation and the auto-start task.
#pragma once

#include "diagnose/system_info.h"

namespace velmora {

SystemFactsSource& windows_system_facts();

// The REG_SZ value under HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion, up to 256 UTF-16 units.
std::optional<std::string> read_windows_version_value(const wchar_t* name);

}  // namespace velmora
