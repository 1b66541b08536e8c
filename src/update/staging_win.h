// staging_win.h: handing a downloaded, verified installer to the replacement script.
#pragma once

namespace velmora {

// Starts the replacement of the program by a staged installer; true when the process must now exit.
bool update_apply_staged();

}  // namespace velmora
