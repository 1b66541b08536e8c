// shell_win.h: message boxes and the system's error texts.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace velmora {

// A message box with the caption "Velmora" and only an OK button. `icon` is MB_ICONERROR,
// MB_ICONWARNING or MB_ICONINFORMATION; `owner` may be null.
void show_message_box(HWND owner, std::string_view text, UINT icon);

// The system's message for an error code (FormatMessageW), without the trailing line break; a code the
// system cannot describe gives "error {code}".
std::string system_error_text(DWORD code);

// GetLastError() as its message text.
std::string last_error_text();

}  // namespace velmora
