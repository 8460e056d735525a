#pragma once

// A headless game shell: the application object, a window manager with its script and a root
// screen, a sound manager without output, "user:" in a folder of the test's own and the
// database key set. The game's settings object is made by the test (MakeSettings) with a
// high-score client that records what it is asked.

#include "core/online/THvHiscores.h"
#include "core/script/TWindowScript.h"
#include "core/sound/TSoundDevice.h"
#include "core/sound/TSoundManager.h"
#include "core/system/Settings.h"
#include "core/system/TPlatform.h"
#include "core/system/TPrefsDB.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/shell/GameCursor.h"
#include "game/shell/TSettings.h"
#include "platform/posix/TPosixFileSystem.h"
#include "platform/record/TRecordingDevice.h"
#include "tests/support/TReadyPlatformData.h"
#include "tests/support/TRendererRig.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace TS50::test {

// Remembers whose scores were removed and what it was told.
class RecordingHiscores : public THvHiscores {
public:
    void RemoveUserScores(const str& name) override { removed.emplace_back(name.CStr()); }
    std::vector<std::string> removed;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        TPosixFileSystem::BindDefault();
        platform.Initialise(std::make_unique<support::TReadyPlatformData>());
        folder.MountEngineFolders();
        SetSetting("encryptionkey", "ShellTestKey");
        manager = new TWindowManager();
        screen = new TModalWindow();
        screen->SetSize(1024, 768);
        manager->SetScreenWindow(screen);
        script = new TWindowScript();
        manager->SetScript(script);
        sound = std::make_unique<TSoundManager>(nullptr, false);
    }
    void TearDown() override {
        TSettings::Destroy();
        ReleaseCursors();
        delete manager;
        rig.Stop();
        sound.reset();
        // The application object adopted the script as one of its tasks and deletes it.
        platform.Shutdown();
    }

    // The renderer over a 1024 x 768 recording device, for tests that draw.
    void StartRenderer() {
        device = std::make_shared<TRecordingDevice>(1024, 768);
        ASSERT_NE(rig.Start(device, 1024, 768), nullptr);
    }

    // The settings object as the game makes it, with the recording client.
    TSettings* MakeSettings() {
        auto client = std::make_unique<RecordingHiscores>();
        hiscores = client.get();
        settings = new TSettings(std::move(client));
        return settings;
    }
    TPrefsDB& Prefs() { return *settings->GetPrefs(); }

    // Runs a Lua text in the window script and answers the global "result" as text.
    std::string Lua(const std::string& text) {
        script->DoLuaString(str(("result = nil; " + text).c_str()));
        return script->GetGlobalString("result").CStr();
    }
    double LuaNumber(const char* name) { return script->GetGlobalNumber(name); }

    support::TTestFolder folder{"shell"};
    support::TTraceLogCapture traceLog{folder / "log"};
    TPlatform platform;
    support::TRendererRig rig;
    std::shared_ptr<TRecordingDevice> device;
    TWindowManager* manager = nullptr;
    TModalWindow* screen = nullptr;
    TWindowScript* script = nullptr;
    std::unique_ptr<TSoundManager> sound;
    TSettings* settings = nullptr;
    RecordingHiscores* hiscores = nullptr;
};

} // namespace TS50::test
