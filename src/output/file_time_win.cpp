// file_time_win.cpp: the clock for file names on Windows: GetLocalTime for the calendar fields (the
// system's time zone, whatever the C runtime makes of TZ) and the system clock for the Unix milliseconds.
#include <windows.h>

#include <chrono>

#include "output/save_paths.h"

namespace velmora {

LocalTime get_local_time() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

FileNameTime now_for_file_name() {
    FileNameTime t;
    t.local = get_local_time();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    t.unix_ms = ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
    return t;
}

}  // namespace velmora
