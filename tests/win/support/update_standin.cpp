// update_standin.cpp: stands in for a new release in the update tests: when started, it writes "ran"
// into "<its own path>.ran" and ends, so a test can see that the replacement script moved it into place
// and started it.
#include <windows.h>

#include <string>

int wmain() {
    wchar_t buf[1024];
    const DWORD n = GetModuleFileNameW(nullptr, buf, 1024);
    if (n == 0 || n >= 1024) return 2;
    const std::wstring record = std::wstring(buf, n) + L".ran";
    HANDLE f = CreateFileW(record.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 3;
    DWORD written = 0;
    WriteFile(f, "ran", 3, &written, nullptr);
    CloseHandle(f);
    return 0;
}
