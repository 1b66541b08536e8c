// The system tools the auto-start task and the updater start: named by their system-folder path, never
// left running past their wait, exit codes read back; and the task read through the Task Scheduler.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>

#include "app/autostart.h"
#include "app/autostart_win.h"
#include "common/child_process_win.h"

namespace velmora {
namespace {

TEST(SystemTool, ExitCodeOfAToolFromTheSystemFolder) {
    const Result<ChildRun> run = run_system_tool(L"cmd.exe", L"cmd.exe /d /c exit 3", 20000);
    ASSERT_TRUE(run) << run.error();
    EXPECT_TRUE(run->started);
    ASSERT_TRUE(run->exit_code);
    EXPECT_EQ(*run->exit_code, 3u);
}

TEST(SystemTool, AChildThatDoesNotEndIsStoppedAtTheEndOfTheWait) {
    const auto start = std::chrono::steady_clock::now();
    const Result<ChildRun> run =
        run_system_tool(L"cmd.exe", L"cmd.exe /d /c \"for /l %i in (0,0,1) do rem\"", 1000);
    ASSERT_TRUE(run) << run.error();
    EXPECT_FALSE(run->exit_code);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
}

TEST(SystemTool, AToolOutsideTheSystemFolderIsNotFound) {
    // Only the system folder is searched: a name from elsewhere on the path does not start.
    EXPECT_FALSE(run_system_tool(L"velmora_update_standin.exe", L"velmora_update_standin.exe", 5000));
}

TEST(AutostartTask, QueryAndSchtasksRunWithoutHanging) {
    // Wine's schtasks keeps no task, so the task reads as absent (or as unreadable where its Task Scheduler
    // refuses); either way a status comes back and nothing waits on the tool's output.
    const AutostartStatus status = query_autostart_task();
    EXPECT_TRUE(status.kind == AutostartStatus::Kind::NotInstalled ||
                status.kind == AutostartStatus::Kind::Error)
        << autostart_status_text(status);
    const auto start = std::chrono::steady_clock::now();
    (void)run_schtasks(schtasks_delete_args());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kSchtasksWaitMs + 5000));
    EXPECT_FALSE(current_exe_path().empty());
}

TEST(AutostartTask, TheAsyncReadPostsItsResult) {
    const HWND window =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    constexpr UINT kDone = WM_APP + 77;
    ASSERT_TRUE(autostart_query_async(window, kDone));
    MSG msg{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool posted = false;
    while (!posted && std::chrono::steady_clock::now() < end) {
        if (PeekMessageW(&msg, window, kDone, kDone, PM_REMOVE)) {
            posted = true;
        } else {
            Sleep(20);
        }
    }
    EXPECT_TRUE(posted);
    EXPECT_TRUE(autostart_take_result().has_value());
    EXPECT_FALSE(autostart_take_result().has_value());
    DestroyWindow(window);
}

}  // namespace
}  // namespace velmora
