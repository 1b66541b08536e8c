// replacer.cpp: the replacement script's text and Windows command-line quoting.
#include "update/replacer.h"

#include <fmt/format.h>

namespace velmora {

std::string_view replacement_script_text() {
    // The program's executable is renamed aside first (a running image can be renamed, not replaced);
    // only when the new file has been moved in is the old one deleted, otherwise it is moved back.
    // Whatever is in place at the end is started, so the user is never left without the program. Each
    // step is judged by the files it leaves, not by an exit status that not every cmd sets for its
    // built-in commands.
    static constexpr char kScript[] =
        "@echo off\n"
        ":wait\n"
        "\"%~4\\tasklist.exe\" /FI \"PID eq %1\" 2>nul | \"%~4\\find.exe\" \"%1\" >nul\n"
        "if not errorlevel 1 (\n"
        "  \"%~4\\timeout.exe\" /t 1 /nobreak >nul\n"
        "  goto wait\n"
        ")\n"
        "move /y \"%~3\" \"%~3.old\" >nul 2>nul\n"
        "if exist \"%~3\" goto start\n"
        "move /y \"%~2\" \"%~3\" >nul 2>nul\n"
        "if exist \"%~3\" goto placed\n"
        "move /y \"%~3.old\" \"%~3\" >nul 2>nul\n"
        "goto start\n"
        ":placed\n"
        "del \"%~3.old\" >nul 2>nul\n"
        ":start\n"
        "start \"\" \"%~3\"\n"
        "del \"%~2\" >nul 2>nul\n"
        "(goto) 2>nul & del \"%~f0\" & rd \"%~dp0.\"\n";
    return kScript;
}

std::string quote_windows_argument(std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them, then each must be doubled.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, '\\');  // they come before the closing quote
    out.push_back('"');
    return out;
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
    std::string line = quote_windows_argument(program);
    for (const std::string& a : args) {
        line.push_back(' ');
        line += quote_windows_argument(a);
    }
    return line;
}

Result<void> check_cmd_safe_path(std::string_view path) {
    if (path.empty()) return fail("an empty path");
    for (unsigned char c : path) {
        if (c == '"' || c == '%' || c < 0x20) {
            return fail(
                fmt::format("the path {} holds a quote, a percent sign or a control character", path));
        }
    }
    if (path.back() == '\\') return fail(fmt::format("the path {} ends in a backslash", path));
    return ok();
}

Result<std::string> replacer_command_line(std::string_view cmd_exe, std::string_view script,
                                          std::uint32_t pid, std::string_view new_exe,
                                          std::string_view current_exe, std::string_view system_dir) {
    for (std::string_view p : {cmd_exe, script, new_exe, current_exe, system_dir}) {
        if (Result<void> r = check_cmd_safe_path(p); !r) return fail(r.error());
    }
    return fmt::format("\"{}\" /d /e:on /v:off /c \"\"{}\" {} \"{}\" \"{}\" \"{}\"\"", cmd_exe, script, pid,
                       new_exe, current_exe, system_dir);
}

}  // namespace velmora
