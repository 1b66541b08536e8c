// scratch.h: a fresh folder for the running test that no other test process shares. ctest runs every
// test as a process of its own and in parallel, and a run may overlap another run of the same build, so
// the folder is named after the test and the process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace velmora::test {

inline long current_process_id() {
#ifdef _WIN32
    return static_cast<long>(_getpid());
#else
    return static_cast<long>(getpid());
#endif
}

// root/area/<suite>.<test>-<pid>[-name], emptied and created; `name` tells apart the folders of one test.
inline std::filesystem::path unique_scratch_dir(const std::filesystem::path& root, std::string_view area,
                                                std::string_view name = {}) {
    std::string leaf = "no-test";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        leaf = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : leaf)
        if (c == '/') c = '_';  // parameterised names
    leaf += "-" + std::to_string(current_process_id());
    if (!name.empty()) leaf.append("-").append(name);
    const std::filesystem::path dir = root / area / leaf;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace velmora::test
