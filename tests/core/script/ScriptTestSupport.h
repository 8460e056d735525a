#pragma once

// Shared fixtures of the script tests: a trace log to read back, a time source the test moves,
// a folder for script files, and a frame loop.

#include "core/files/FilePaths.h"
#include "core/script/TScript.h"
#include "core/system/TTimeSource.h"
#include "core/system/TTraceLog.h"
#include "platform/posix/TPosixFileSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace TS50::test {

inline std::uint32_t gNow = 1000;
inline std::uint32_t ReadNow() {
    return gNow;
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        TPosixFileSystem::InstallDefault();
        const char* home = std::getenv("XDG_DATA_HOME");
        // One folder per case: cases of one program may run side by side.
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = std::filesystem::path(home ? home : "/tmp") / "script-test" /
                   (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::create_directories(m_folder);
        SetFolderRoots(str(m_folder.c_str()), str(m_folder.c_str()), str(m_folder.c_str()));
        SetLogFolder((m_folder / "log").c_str());
        gNow = 1000;
        TTimeSource::SetReader(&ReadNow);
    }
    void TearDown() override {
        TTimeSource::SetReader(nullptr);
        SetLogFolder(nullptr);
    }

    // Writes a file below the user folder and answers its engine path.
    std::string WriteScript(const std::string& name, const std::string& text) {
        std::ofstream(m_folder / name, std::ios::binary) << text;
        return "user:" + name;
    }

    std::string ReadLog() {
        std::ifstream in(m_folder / "log" / "logfile.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // One update pass over the script task, as the task list makes it.
    static void Frame(TScript& script) {
        if (script.IsReady(0)) script.Run();
    }

    static std::string Global(TScript& script, const char* name) {
        return script.GetGlobalString(name).CStr();
    }

    std::filesystem::path m_folder;
};

} // namespace TS50::test
