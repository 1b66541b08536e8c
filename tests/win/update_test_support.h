// update_test_support.h: folders and contexts of the Windows update tests, each test in folders of its
// own below the system's temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "common/utf.h"
#include "support/update_signing.h"
#include "update/staging_win.h"

namespace velmora::test {

// A Linux path given at build time, as Wine sees it (drive Z: is the root).
inline std::filesystem::path wine_path(std::string_view unix_path) {
    if (unix_path.empty() || unix_path.front() != '/') return std::filesystem::path(to_wide(unix_path));
    std::string p = "Z:" + std::string(unix_path);
    for (char& c : p) {
        if (c == '/') c = '\\';
    }
    return std::filesystem::path(to_wide(p));
}

inline std::filesystem::path fresh_test_dir(std::string_view group) {
    wchar_t tmp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, tmp);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir =
        std::filesystem::path(tmp) / "velmora-tests" / std::string(group) /
        (std::string(info->name()) + "-" + std::to_string(GetCurrentProcessId()));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void write_text_file(const std::filesystem::path& p, std::string_view bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string read_text_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

template <typename Pred>
bool wait_until_true(Pred pred, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The process id of a process that has ended, so the script does not wait.
inline DWORD ended_process_id() {
    wchar_t sys[MAX_PATH];
    GetSystemDirectoryW(sys, MAX_PATH);
    std::wstring app = std::wstring(sys) + L"\\cmd.exe";
    std::wstring line = L"cmd.exe /c exit";
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &si, &pi))
        return 0;
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return pi.dwProcessId;
}

}  // namespace velmora::test
