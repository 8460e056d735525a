#pragma once

// A fixture whose "user:" folder is a fresh folder of its own, below the test's data home.

#include "EntityTestSupport.h"

#include "core/files/FilePaths.h"
#include "platform/posix/TPosixFileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace TS50::test {

class UserFolderTest : public EntityTest {
protected:
    void SetUp() override {
        TPosixFileSystem::BindDefault();
        ClearFileIndex();
        const char* home = std::getenv("XDG_DATA_HOME");
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::path(home ? home : "/tmp") / "framework" /
                 (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        SetFolderRoots(folder.c_str(), "", "");
    }
    void TearDown() override {
        EntityTest::TearDown();
        SetFolderRoots("", "", "");
        ClearFileIndex();
    }

    void WriteUserFile(const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    std::string ReadUserFile(const std::string& name) {
        std::ifstream in(folder / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool UserFileExists(const std::string& name) { return std::filesystem::exists(folder / name); }

    std::filesystem::path folder;
};

} // namespace TS50::test
