// child_process_win.cpp: CreateProcessW for the system's tools, with NUL for every standard stream.
#include "common/child_process_win.h"

#include <fmt/format.h>

#include <vector>

#include "common/handles_win.h"
#include "common/shell_win.h"
#include "common/utf.h"

namespace velmora {

// Starts a program from the system folder and, when asked, waits for its exit code.
// run_system_tool takes the folder from system_folder, both for the program path and as the
// working directory, opens NUL, limits inheritance through an attribute list and then creates the
// process. UniqueHandle closes the handles on each return path, while the attribute list is
// deleted by hand right after creation.
std::optional<std::wstring> system_folder() {
    wchar_t buf[MAX_PATH];
    const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
    // A result of MAX_PATH or more is the size needed, not a length written, so buf then holds no
    // path.
    if (n == 0 || n >= MAX_PATH) return std::nullopt;
    return std::wstring(buf, n);
}

Result<ChildRun> run_system_tool(std::wstring_view tool, const std::wstring& command_line,
                                 std::optional<DWORD> wait_ms) {
    const std::optional<std::wstring> folder = system_folder();
    if (!folder) return fail(fmt::format("the system folder is unknown: {}", last_error_text()));
    const std::wstring app = *folder + L"\\" + std::wstring(tool);

    // One inheritable handle to NUL serves all three streams; it is the only handle the child inherits.
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    UniqueHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherit, OPEN_EXISTING, 0, nullptr));
    // UniqueHandle counts only null as empty, so the invalid value is let go to make the next test
    // catch it.
    if (nul.get() == INVALID_HANDLE_VALUE) nul.release();
    if (!nul) return fail(fmt::format("cannot open NUL: {}", last_error_text()));

    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof(si.StartupInfo);
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = nul.get();
    si.StartupInfo.hStdOutput = nul.get();
    si.StartupInfo.hStdError = nul.get();
    // Restrict inheritance to NUL, so no pipe or file of this process stays open in the child.
    SIZE_T attr_size = 0;
    // This call only reports the size needed in attr_size; its failure is expected.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
    std::vector<unsigned char> attr_buf(attr_size);
    auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buf.data());
    DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
    HANDLE inherited = nul.get();
    const bool attrs_ready = attr_size && InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size);
    if (attrs_ready) {
        // The list keeps a pointer to inherited, not its value, so that variable must outlive the
        // list.
        if (UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &inherited,
                                      sizeof(inherited), nullptr, nullptr)) {
            si.lpAttributeList = attrs;
            // The larger cb and the flag belong together: they tell CreateProcessW to read the
            // attribute list behind the plain structure.
            si.StartupInfo.cb = sizeof(si);
            flags |= EXTENDED_STARTUPINFO_PRESENT;
        }
    }

    std::wstring line = command_line;  // CreateProcessW may write into it
    PROCESS_INFORMATION pi{};
    const BOOL created = CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                                        folder->c_str(), &si.StartupInfo, &pi);
    // Saved at once, because deleting the list could overwrite the thread's last error.
    const DWORD create_error = GetLastError();
    if (attrs_ready) DeleteProcThreadAttributeList(attrs);
    if (!created)
        return fail(fmt::format("cannot start {}: {}", from_wide(app), system_error_text(create_error)));
    UniqueHandle process(pi.hProcess);
    UniqueHandle thread(pi.hThread);

    ChildRun run{true, std::nullopt};
    if (!wait_ms) return run;
    if (WaitForSingleObject(process.get(), *wait_ms) != WAIT_OBJECT_0) {
        // A child stopped here leaves exit_code empty, so the caller sees started without a code.
        // A wait of 0 ends any child that has not already finished.
        TerminateProcess(process.get(), 1);
        return run;
    }
    DWORD code = 0;
    if (GetExitCodeProcess(process.get(), &code)) run.exit_code = code;
    return run;
}

}  // namespace velmora
