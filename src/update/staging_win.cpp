// staging_win.cpp: this build has no updater yet, so nothing is ever staged and there is nothing to
// apply; start-up always goes on.
#include "update/staging_win.h"

namespace velmora {

bool update_apply_staged() { return false; }

}  // namespace velmora
