// file_time_linux.cpp: the clock for file names in the native build (the core's tests), from the C
// library's local time.
#include <chrono>
#include <ctime>

#include "output/save_paths.h"

namespace velmora {
namespace {

LocalTime local_time_at(std::time_t t) {
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return {};
    return LocalTime{static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint16_t>(tm.tm_mon + 1),
                     static_cast<std::uint16_t>(tm.tm_mday),        static_cast<std::uint16_t>(tm.tm_hour),
                     static_cast<std::uint16_t>(tm.tm_min),         static_cast<std::uint16_t>(tm.tm_sec)};
}

}  // namespace

LocalTime get_local_time() {
    return local_time_at(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

FileNameTime now_for_file_name() {
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return FileNameTime{local_time_at(std::chrono::system_clock::to_time_t(now)),
                        ms > 0 ? static_cast<std::uint64_t>(ms) : 0};
}

}  // namespace velmora
