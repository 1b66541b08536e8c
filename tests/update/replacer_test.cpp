// The replacement script's text and the quoting of the command lines that start cmd and schtasks.
#include "update/replacer.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ReplacementScript, WaitsThenMovesKeepingTheOldProgramUntilTheNewIsInPlace) {
    const std::string_view s = replacement_script_text();
    EXPECT_EQ(s.find('\r'), std::string_view::npos);
    EXPECT_TRUE(s.starts_with("@echo off\n:wait\n"));
    EXPECT_TRUE(s.ends_with("(goto) 2>nul & del \"%~f0\" & rd \"%~dp0.\"\n"));
    // Steps are judged by the files they leave: not every cmd sets an exit status for move.
    EXPECT_EQ(s.find("||"), std::string_view::npos);
    // The old program is renamed aside before the new one moves in, and restored when that fails.
    const std::size_t aside = s.find("move /y \"%~3\" \"%~3.old\"");
    const std::size_t in = s.find("move /y \"%~2\" \"%~3\"");
    const std::size_t back = s.find("move /y \"%~3.old\" \"%~3\"");
    const std::size_t drop_old = s.find("del \"%~3.old\"");
    ASSERT_NE(aside, std::string_view::npos);
    EXPECT_LT(aside, in);
    EXPECT_LT(in, back);
    EXPECT_LT(back, drop_old);
    // Tools come from the system folder passed in, never from the search path; nothing is copied.
    EXPECT_NE(s.find("\"%~4\\tasklist.exe\" /FI \"PID eq %1\""), std::string_view::npos);
    EXPECT_NE(s.find("\"%~4\\timeout.exe\" /t 1 /nobreak"), std::string_view::npos);
    EXPECT_EQ(s.find("copy "), std::string_view::npos);
    for (char c : s) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f));
}

TEST(QuoteWindowsArgument, FollowsTheCommandLineToArgvRules) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"C:\\Program Files\\V\\v.exe", "\"C:\\Program Files\\V\\v.exe\""},
        {"\"C:\\A B\\x.exe\"", "\"\\\"C:\\A B\\x.exe\\\"\""},
        {"a\\\\b", "a\\\\b"},
        {"dir with space\\", "\"dir with space\\\\\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"tab\there", "\"tab\there\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quote_windows_argument(c.in), c.out) << c.in;
    EXPECT_EQ(windows_command_line("C:\\Windows\\system32\\schtasks.exe",
                                   {"/TN", "velmora", "/TR", "\"C:\\a b\\v.exe\""}),
              "C:\\Windows\\system32\\schtasks.exe /TN velmora /TR \"\\\"C:\\a b\\v.exe\\\"\"");
}

TEST(ReplacerCommandLine, QuotesEachPathAndRefusesWhatCmdWouldExpand) {
    const Result<std::string> line =
        replacer_command_line("C:\\Windows\\system32\\cmd.exe", "C:\\Windows\\Temp\\vu-1\\velmora-update.cmd",
                              4242, "C:\\Windows\\Temp\\vu-1\\new.exe",
                              "C:\\Program Files (x86)\\A&B\\velmora.exe", "C:\\Windows\\system32");
    ASSERT_TRUE(line) << line.error();
    EXPECT_EQ(*line,
              "\"C:\\Windows\\system32\\cmd.exe\" /d /e:on /v:off /c "
              "\"\"C:\\Windows\\Temp\\vu-1\\velmora-update.cmd\" 4242 "
              "\"C:\\Windows\\Temp\\vu-1\\new.exe\" \"C:\\Program Files (x86)\\A&B\\velmora.exe\" "
              "\"C:\\Windows\\system32\"\"");
    for (const char* bad :
         {"C:\\100%\\velmora.exe", "C:\\%PATH%\\v.exe", "C:\\a\"b\\v.exe", "C:\\a\nb.exe", "C:\\dir\\", ""}) {
        EXPECT_FALSE(replacer_command_line("C:\\Windows\\system32\\cmd.exe", "C:\\s.cmd", 1, "C:\\n.exe", bad,
                                           "C:\\Windows\\system32"))
            << bad;
        EXPECT_FALSE(check_cmd_safe_path(bad)) << bad;
    }
    EXPECT_TRUE(check_cmd_safe_path("C:\\Users\\Zoë\\^!&()\\v.exe"));
}

}  // namespace
}  // namespace velmora
