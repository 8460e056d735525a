#pragma once

// Shared fixtures of the script tests: a trace log to read back, a time source the test moves,
// a folder for script files, and a frame loop.

#include "core/script/TScript.h"
#include "core/system/TTimeSource.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace TS50::test {

inline std::uint32_t gNow = 1000;
inline std::uint32_t ReadNow() {
    return gNow;
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.MountEngineFolders();
        gNow = 1000;
        TTimeSource::SetReader(&ReadNow);
    }
    void TearDown() override { TTimeSource::SetReader(nullptr); }

    // Writes a file below the user folder and answers its engine path.
    std::string WriteScript(const std::string& name, const std::string& text) {
        std::ofstream(folder / "user" / name, std::ios::binary) << text;
        return "user:" + name;
    }

    std::string ReadLog() const { return traceLog.Text(); }

    // One update pass over the script task, as the task list makes it.
    static void Frame(TScript& script) {
        if (script.IsReady(0)) script.Run();
    }

    static std::string Global(TScript& script, const char* name) {
        return script.GetGlobalString(name).CStr();
    }

    support::TTestFolder folder{"script"};
    support::TTraceLogCapture traceLog{folder / "log"};
};

} // namespace TS50::test
