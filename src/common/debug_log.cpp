// debug_log.cpp: cached flags and the locked line writer.
#include "common/debug_log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "common/env.h"

namespace velmora {
namespace {

std::mutex& log_mutex() {
    static std::mutex m;
    return m;
}

std::atomic<LogSink> g_sink{nullptr};

}  // namespace

bool debug_env_present() { return process_env_present("VELMORA_DEBUG"); }
bool timing_env_present() { return process_env_present("VELMORA_TIMING"); }

bool debug_enabled() {
    static const bool on = debug_env_present();  // function-local statics initialise exactly once
    return on;
}

bool timing_enabled() {
    static const bool on = timing_env_present();
    return on;
}

void write_log_line(std::string_view message) {
    std::string line;
    line.reserve(message.size() + 11);
    line.append("[velmora] ").append(message).push_back('\n');
    std::lock_guard lock(log_mutex());
    if (const LogSink sink = g_sink.load()) {
        sink(line);
        return;
    }
    // A GUI process may have no stderr at all; fwrite to a closed stream just fails, which is fine.
    if (stderr) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
}

void log_uia_debug(std::string_view text) {
    if (debug_enabled()) write_log_line(fmt::format("uia: {}", text));
}

void set_log_sink(LogSink sink) { g_sink.store(sink); }

}  // namespace velmora
