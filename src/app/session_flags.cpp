// session_flags.cpp: storage of the shared flags.
#include "app/session_flags.h"

namespace velmora {

std::atomic<bool>& capture_busy() {
    static std::atomic<bool> flag{false};
    return flag;
}

std::atomic<bool>& shutdown_pending() {
    static std::atomic<bool> flag{false};
    return flag;
}

}  // namespace velmora
