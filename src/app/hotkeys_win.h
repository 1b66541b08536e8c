// hotkeys_win.h: the global hotkeys of the hidden main window.
#pragma once

namespace velmora {

struct AppState;

// (Re)registers the screenshot and pin-from-clipboard hotkeys from the running configuration.
void register_global_hotkeys(AppState& state);

}  // namespace velmora
