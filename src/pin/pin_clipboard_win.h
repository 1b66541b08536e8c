// pin_clipboard_win.h: a pin from the image on the clipboard (the pin hotkey, its mouse button, the tray's
// "Pin from clipboard").
#pragma once

#include <windows.h>

namespace velmora {

// Reads the first usable of "PNG", CF_DIB and CF_BITMAP and pins it centred on the cursor's monitor. Only
// a clipboard that cannot be opened is reported; no image, or one that cannot be read, does nothing.
void pin_from_clipboard(HINSTANCE instance, bool centre, bool border);

}  // namespace velmora
