// The auto-start task: status decision, texts, schtasks argument lists and the switch, over a fake system.
#include "app/autostart.h"

#include <gtest/gtest.h>

#include "i18n/texts.h"

namespace velmora {
namespace {

using K = AutostartStatus::Kind;

// Checks the auto-start logic without touching the real Task Scheduler. The decision, text and
// argument functions are called directly with made-up facts. The toggle tests go through
// FakeSystem, which records each schtasks argument list and answers the query with a preset
// status, so a test sets that status first and then compares both the result and the recorded
// command.
TEST(AutostartStatus, DecidedInTheOrderOfTheTasksProperties) {
    const std::string me = "C:\\apps\\x.exe";
    struct Case {
        TaskFacts facts;
        AutostartStatus want;
    };
    // The first rows show the precedence: states 0 and 1 decide although path and trigger are
    // fine, and the path is looked at only after them. The upper-case path still counts as this
    // program. The last row must carry both paths, its own first and the task's second.
    const Case cases[] = {
        {{0, me, true}, AutostartStatus::error_of(SettingsText::AutostartQueryFailed)},
        {{1, me, true}, {K::Disabled}},
        {{3, std::nullopt, true}, AutostartStatus::error_of(SettingsText::AutostartNoLaunchCommand)},
        {{3, me, false}, {K::NoLogonTrigger}},
        {{3, "C:\\Apps\\X.EXE", true}, {K::Installed}},
        {{4, me, true}, {K::Installed}},
        {{3, "C:\\apps\\old\\x.exe", true}, {K::OtherExe, me, "C:\\apps\\old\\x.exe"}},
    };
    for (const Case& c : cases) EXPECT_EQ(decide_autostart_status(c.facts, me), c.want);
    // Only ASCII letters are folded: É and é differ.
    EXPECT_EQ(decide_autostart_status({3, "C:\\É\\x.exe", true}, "C:\\é\\x.exe").kind, K::OtherExe);
    // Outer blanks and a matching pair of quotes go, while letter case stays. The lone opening
    // quote in the next check is left as it is.
    EXPECT_EQ(normalise_action_path("  \"C:\\Apps\\X.EXE\" "), "C:\\Apps\\X.EXE");
    EXPECT_EQ(normalise_action_path("\"C:\\a.exe"), "\"C:\\a.exe");
}

TEST(AutostartStatus, ComErrors) {
    // Codes ending in 0002 and 0003 are Windows' file and path not found, read as no task. Access
    // denied must not look like that, so it becomes a query error.
    EXPECT_EQ(autostart_error_status(0x80070002u, "").kind, K::NotInstalled);
    EXPECT_EQ(autostart_error_status(0x80070003u, "").kind, K::NotInstalled);
    EXPECT_EQ(autostart_error_status(0x80070005u, "Access is denied."),
              AutostartStatus::error_of(SettingsText::AutostartQueryFailed));
}

TEST(AutostartStatus, TextsInTheCurrentLanguage) {
    set_current_ui_language(UiLanguage::En);
    EXPECT_EQ(autostart_status_text({K::NotInstalled}), "Off (no scheduled task)");
    // The status holds the current path first and the task's path second; the sentence names them
    // the other way round.
    EXPECT_EQ(autostart_status_text({K::OtherExe, "C:\\new.exe", "C:\\old.exe"}),
              "Task path is stale (task runs C:\\old.exe, current is C:\\new.exe)");
    EXPECT_EQ(autostart_status_text(AutostartStatus::error_of(SettingsText::AutostartNoProgramPath)),
              "Could not determine the current program path, so no auto-start task was written");
}

TEST(SchtasksArgs, CreateAndDelete) {
    // The quotes are part of the /TR value, which schtasks stores as a command line; without them
    // the space in the folder name would split the path.
    EXPECT_EQ(schtasks_create_args("C:\\a b\\v.exe", true),
              (std::vector<std::string>{"/Create", "/F", "/TN", "velmora", "/TR", "\"C:\\a b\\v.exe\"", "/SC",
                                        "ONLOGON", "/RL", "HIGHEST"}));
    EXPECT_EQ(schtasks_create_args("C:\\v.exe", false).back(), "LIMITED");
    EXPECT_EQ(schtasks_delete_args(), (std::vector<std::string>{"/Delete", "/F", "/TN", "velmora"}));
}

struct FakeSystem : AutostartSystem {
    std::string exe = "C:\\apps\\x.exe";
    bool elevated = false;
    bool schtasks_ok = true;
    AutostartStatus after;
    std::vector<std::vector<std::string>> runs;

    std::string current_exe_path() override { return exe; }
    bool process_elevated() override { return elevated; }
    bool run_schtasks(const std::vector<std::string>& args) override {
        runs.push_back(args);
        return schtasks_ok;
    }
    AutostartStatus query_task() override { return after; }
};

TEST(ToggleAutostart, FromInstalledDeletesOtherwiseWritesAnew) {
    FakeSystem sys;
    sys.after = {K::NotInstalled};
    EXPECT_EQ(toggle_autostart({K::Installed}, sys).kind, K::NotInstalled);
    EXPECT_EQ(sys.runs.back(), schtasks_delete_args());

    // Every status here other than Installed, even a failed query, leads to a create, so one
    // toggle also repairs a disabled or stale task.
    for (const AutostartStatus& from :
         {AutostartStatus{K::NotInstalled}, AutostartStatus{K::Disabled},
          AutostartStatus{K::OtherExe, "a", "b"}, AutostartStatus{K::NoLogonTrigger},
          AutostartStatus::error_of(SettingsText::AutostartQueryFailed)}) {
        sys.after = {K::Installed};
        EXPECT_EQ(toggle_autostart(from, sys).kind, K::Installed);
        EXPECT_EQ(sys.runs.back(), schtasks_create_args(sys.exe, false));
    }
    sys.elevated = true;
    (void)toggle_autostart({K::NotInstalled}, sys);
    EXPECT_EQ(sys.runs.back().back(), "HIGHEST");
}

TEST(ToggleAutostart, Failures) {
    FakeSystem sys;
    sys.schtasks_ok = false;
    // A task someone else removed already: off, without an error.
    sys.after = {K::NotInstalled};
    // When the delete fails, the status queried afterwards decides: a task that is gone counts as
    // success, one still there is an error.
    EXPECT_EQ(toggle_autostart({K::Installed}, sys).kind, K::NotInstalled);
    sys.after = {K::Installed};
    EXPECT_EQ(toggle_autostart({K::Installed}, sys),
              AutostartStatus::error_of(SettingsText::AutostartTaskChangeFailed));
    // A failed create is an error even though the query still answers Installed here.
    EXPECT_EQ(toggle_autostart({K::NotInstalled}, sys),
              AutostartStatus::error_of(SettingsText::AutostartTaskChangeFailed));

    sys.schtasks_ok = true;
    sys.runs.clear();
    sys.exe.clear();
    EXPECT_EQ(toggle_autostart({K::NotInstalled}, sys),
              AutostartStatus::error_of(SettingsText::AutostartNoProgramPath));
    // One percent sign is enough for refusal, even where it forms no %NAME% pair.
    for (const char* unsafe : {"C:\\100%\\x.exe", "C:\\%APPDATA%\\x.exe"}) {
        sys.exe = unsafe;
        EXPECT_EQ(toggle_autostart({K::NotInstalled}, sys),
                  AutostartStatus::error_of(SettingsText::AutostartTaskChangeFailed));
    }
    // The list was cleared above, so this proves that neither the empty path nor the percent paths
    // reached schtasks.
    EXPECT_TRUE(sys.runs.empty());
}

}  // namespace
}  // namespace velmora
