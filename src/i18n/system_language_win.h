// system_language_win.h: the user's Windows UI language, the input of resolve_ui_language for the "auto"
// setting. Windows build only (system_language_win.cpp); portable code takes the id as a value.
#pragma once

#include <cstdint>

namespace velmora {

// The LANGID of the user's UI language (GetUserDefaultUILanguage).
uint16_t system_ui_language_id();

}  // namespace velmora
