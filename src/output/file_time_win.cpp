// file_time_win.cpp: the clock for file names on Windows. One reading of the system clock gives both the
// Unix milliseconds and, through the system's time zone (not the C runtime's idea of TZ), the local
// calendar fields, so "$ss$" and "$ts$" of one name never straddle a second.
#include <windows.h>

#include "output/save_paths.h"

namespace velmora {
namespace {

// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr ULONGLONG kUnixEpochAsFileTime = 116444736000000000ull;

LocalTime from_system_time(const SYSTEMTIME& st) {
    return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

}  // namespace

LocalTime get_local_time() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return from_system_time(st);
}

FileNameTime now_for_file_name() {
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    const ULONGLONG ticks = ULONGLONG{ft.dwHighDateTime} << 32 | ft.dwLowDateTime;
    FileNameTime t;
    t.unix_ms = ticks > kUnixEpochAsFileTime ? (ticks - kUnixEpochAsFileTime) / 10000 : 0;
    SYSTEMTIME utc{}, local{};
    if (FileTimeToSystemTime(&ft, &utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        t.local = from_system_time(local);
    } else {
        t.local = get_local_time();
    }
    return t;
}

}  // namespace velmora
