// system_language_win.cpp: the Win32 query behind system_ui_language_id.
#include "i18n/system_language_win.h"

#include <windows.h>

namespace velmora {

uint16_t system_ui_language_id() { return static_cast<uint16_t>(GetUserDefaultUILanguage()); }

}  // namespace velmora
