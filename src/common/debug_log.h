// debug_log.h: the program's diagnostic lines on standard error. Debug lines appear only while
// VELMORA_DEBUG is set, timing lines only while VELMORA_TIMING is set (presence is enough, an empty
// value counts). Every line starts "[velmora] ", ends with a line feed and is written whole.
#pragma once

#include <fmt/format.h>

#include <string_view>

namespace velmora {

// Presence of VELMORA_DEBUG / VELMORA_TIMING, read on first use and cached for the process.
bool debug_enabled();
bool timing_enabled();
// Looks the variable up again now (some lines do so at the moment they are written).
bool debug_env_present();
bool timing_env_present();

// Writes "[velmora] " + message + "\n" as one locked write. Without a standard error stream (a GUI
// process started from Explorer) the line is dropped silently.
void write_log_line(std::string_view message);

template <typename... Args>
void debug_line(fmt::format_string<Args...> f, Args&&... args) {
    if (debug_enabled()) write_log_line(fmt::format(f, std::forward<Args>(args)...));
}

template <typename... Args>
void timing_line(fmt::format_string<Args...> f, Args&&... args) {
    if (timing_enabled()) write_log_line(fmt::format(f, std::forward<Args>(args)...));
}

// "[velmora] uia: {}" from the control-snapping worker.
void log_uia_debug(std::string_view text);

// Where the lines go (tests capture them); null restores standard error.
using LogSink = void (*)(std::string_view line_with_newline);
void set_log_sink(LogSink sink);

}  // namespace velmora
