#pragma once

// A headless game shell: the application object, a window manager with its script and a root
// screen, an asset root of the test's own (with "user:" beside it) whose sound files are made on
// the spot, a sound manager on the fake sound device (tests run its passes), the database key set
// and the trace log read back. The game's settings object is made by the test (MakeSettings) with
// a high-score client that records what it is asked. The game's process-wide objects made during
// a test are released afterwards. The engine's time is the test's own: it stands still but for what
// the test moves it (AdvanceTime), so that no real time reaches a clock the test reads.

#include "core/asset/TAssetManager.h"
#include "core/online/THvHiscores.h"
#include "core/script/TWindowScript.h"
#include "core/sound/SoundDataSources.h"
#include "core/sound/TSoundDevice.h"
#include "core/sound/TSoundManager.h"
#include "core/system/Settings.h"
#include "core/system/TPlatform.h"
#include "core/system/TPrefsDB.h"
#include "core/system/TTimeSource.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/assets/KGameLibrary.h"
#include "game/assets/KResourceBuildingListener.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KTutorial.h"
#include "game/shell/GameCursor.h"
#include "game/shell/KGameAudio.h"
#include "game/shell/KGameFlow.h"
#include "game/shell/TSettings.h"
#include "platform/posix/TPosixFileSystem.h"
#include "platform/record/TFakeSoundDevice.h"
#include "platform/record/TRecordingDevice.h"
#include "tests/support/OggEncoder.h"
#include "tests/support/TAssetFolder.h"
#include "tests/support/TReadyPlatformData.h"
#include "tests/support/TRendererRig.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TS50::test {

// Remembers whose scores were removed and what it was told.
class RecordingHiscores : public THvHiscores {
public:
    void RemoveUserScores(const str& name) override { removed.emplace_back(name.CStr()); }
    bool GetSavedLogin(str& account, str& password) override {
        account = savedAccount;
        password = savedPassword;
        return !savedAccount.IsEmpty();
    }
    bool GetPlayerScore(int, int* score, int*, str*) override {
        if (score) *score = bestScore;
        return true;
    }
    std::vector<std::string> removed;
    str savedAccount, savedPassword;
    int bestScore = 0;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        TPosixFileSystem::BindDefault();
        platform.Initialise(std::make_unique<support::TReadyPlatformData>());
        // After the platform, which installs its own reading.
        sNow = 1000;
        TTimeSource::SetReader(+[] { return sNow; });
        // The application object points the engine's folders at its own: the test's come back.
        assets = std::make_unique<support::TAssetFolder>("shell");
        SetSetting("encryptionkey", "ShellTestKey");
        RegisterOggDataSourceBuilder();
        auto output = std::make_unique<TFakeSoundDevice>();
        soundDevice = output.get();
        sound = std::make_unique<TSoundManager>(std::move(output), false);
        manager = new TWindowManager();
        screen = new TModalWindow();
        screen->SetSize(1024, 768);
        manager->SetScreenWindow(screen);
        script = new TWindowScript();
        manager->SetScript(script);
    }
    void TearDown() override {
        KGameFlow::Release();
        KGameAudio::Release();
        KGameLibrary::ReleaseInstance();
        KResourceBuildingListener::Destroy();
        KTutorial::DestroyInstance();
        KGameLogic::ClearInstances();
        TSettings::Destroy();
        ReleaseCursors();
        delete manager;
        rig.Stop();
        sound.reset();
        // The application object adopted the script as one of its tasks and deletes it.
        platform.Shutdown();
        assets.reset();
    }

    // Moves the engine's time on.
    static void AdvanceTime(uint32_t milliseconds) { sNow += milliseconds; }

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

    // A short tone as an Ogg file below the asset root; the sample rate tells sounds apart.
    void WriteSound(const std::string& path, int rate) {
        assets->Write(path, EncodeOgg(SineWave(440.0, 0.05, 0.5f, 1, rate), 1, rate));
    }
    // The sample rates of the sounds that started playing, in order.
    std::vector<int> PlayedRates() const {
        std::vector<int> rates;
        for (const TSoundFormat& format : soundDevice->CreatedFormats())
            rates.push_back(static_cast<int>(format.sampleRate));
        return rates;
    }

    // Runs a Lua text in the window script and answers the global "result" as text.
    std::string Lua(const std::string& text) {
        script->DoLuaString(str(("result = nil; " + text).c_str()));
        return script->GetGlobalString("result").CStr();
    }
    double LuaNumber(const char* name) { return script->GetGlobalNumber(name); }
    std::string LogText() const { return traceLog.Text(); }

    static inline uint32_t sNow = 0;
    TPlatform platform;
    std::unique_ptr<support::TAssetFolder> assets;
    support::TTestFolder logFolder{"shell-log"};
    support::TTraceLogCapture traceLog{logFolder / "log"};
    support::TRendererRig rig;
    std::shared_ptr<TRecordingDevice> device;
    TFakeSoundDevice* soundDevice = nullptr;
    std::unique_ptr<TSoundManager> sound;
    TWindowManager* manager = nullptr;
    TModalWindow* screen = nullptr;
    TWindowScript* script = nullptr;
    TSettings* settings = nullptr;
    RecordingHiscores* hiscores = nullptr;
};

} // namespace TS50::test
