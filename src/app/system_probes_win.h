// system_probes_win.h: questions the program asks the system about itself.
#pragma once

namespace velmora {

// True only when the process token says it runs elevated; any failure gives false.
bool process_elevated();

}  // namespace velmora
