/*
 * Helpers for tests that read and write profile files: whole-file byte access, fixture lookup, and
 * a gtest fixture that points the engine's process-wide platform paths at a throwaway folder.
 * SetUp builds the folders before handing them to Platform and empties the log, and TearDown
 * undoes both, so a test sees only its own files and log lines.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"

namespace kestrune::testing {

// A file that can't be opened gives an empty string, not an error.
inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::filesystem::path NrbfFixture(const std::string& name) {
    return std::filesystem::path(KESTRUNE_TEST_DATA) / "nrbf" / name;
}

// A fresh persistent folder and a separate application data folder per test, so the tests never
// touch the user's files and can tell the two folders apart.
class ProfileFolders : public ::testing::Test {
protected:
    std::filesystem::path root;
    std::filesystem::path persistent;
    std::filesystem::path data;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's full name keep test processes that run side by side out of
        // each other's folders.
        root = std::filesystem::temp_directory_path() /
               ("kestrune-profile-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        // Leftovers from a run that died before TearDown would otherwise be there if the process
        // id comes round again.
        std::filesystem::remove_all(root);
        persistent = root / "persistent";
        data = root / "data";
        std::filesystem::create_directories(persistent);
        std::filesystem::create_directories(data);
        engine::Platform::SetPaths(persistent.string(), data.string(), (root / "cache").string());
        engine::Platform::SetDeviceType(engine::DeviceType::Desktop);
        engine::Platform::SetSystemLanguage(engine::SystemLanguage::English);
        engine::Log::SetEcho(false);
        engine::Log::Clear();
    }

    void TearDown() override {
        engine::Platform::Reset();
        engine::Log::SetEcho(true);
        std::filesystem::remove_all(root);
    }

    // Counts lines, not occurrences: a line holding the fragment twice adds 1.
    int LinesContaining(const std::string& fragment) const {
        int n = 0;
        for (const std::string& line : engine::Log::Lines()) n += line.find(fragment) != std::string::npos;
        return n;
    }
};

}  // namespace kestrune::testing
