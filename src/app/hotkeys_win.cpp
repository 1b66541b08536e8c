// hotkeys_win.cpp: nothing can act on a screenshot or pin hotkey yet (there is no capture session), so
// none is registered: taking F1 and F3 from other programs for nothing would be worse than not having them.
#include "app/hotkeys_win.h"

namespace velmora {

void register_global_hotkeys(AppState&) {}

}  // namespace velmora
