// What the game hands the engine at start-up besides its windows: the usage-metrics block
// definitions, in their order, and the movie volume file with its string-table label.
#include "core/files/FileFunctions.h"
#include "core/system/Settings.h"
#include "core/system/TGameState.h"
#include "core/system/TPlatform.h"
#include "core/system/TPrefsDB.h"
#include "core/system/TStringTable.h"
#include "game/shell/FlashVolumeFile.h"
#include "game/shell/UsageMetrics.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/support/TReadyPlatformData.h"
#include "tests/support/TTestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace TS50::test {
namespace {

using TPairs = std::vector<std::pair<std::string, std::string>>;

// Remembers every change offered to it, as the usage-metrics handler sees them.
class Recorder : public TGameStateHandler {
public:
    // The list is borrowed and must outlive the handler, which the game state owns.
    explicit Recorder(TPairs* seen) : m_seen(seen) {}
    bool OnStateSet(const str& key, const str& value) override {
        m_seen->emplace_back(key.CStr(), value.CStr());
        return false;
    }

private:
    TPairs* m_seen;
};

class StartupFilesTest : public ::testing::Test {
protected:
    // The platform comes up before the folders are mounted and the game state is asked for. The
    // recorder is added last, so the list starts with what the test itself sets off.
    void SetUp() override {
        TPosixFileSystem::BindDefault();
        platform.Initialise(std::make_unique<support::TReadyPlatformData>());
        folder.MountEngineFolders();
        SetSetting("encryptionkey", "StartupKey");
        TGameState::GetInstance()->AddHandler(std::make_unique<Recorder>(&seen));
    }
    void TearDown() override {
        // Goes before the platform and while the list still exists, since the recorder inside it
        // points there.
        TGameState::DestroyInstance();
        platform.Shutdown();
    }

    // Read through the platform's string table and not from the file, so it shows that an export
    // also reaches the loaded labels.
    std::string VolumeLabel() { return platform.GetStringTable()->GetString("FLASH_mvolume").CStr(); }
    std::string FileText() { return support::TTestFolder::ReadText(folder / "user" / "flashvolume.xml"); }

    support::TTestFolder folder{"startup"};
    TPlatform platform;
    TPairs seen;
};

TEST_F(StartupFilesTest, UsageMetricsDefineTheSessionAndTheFourProgressBlocks) {
    // Has to be set before the definitions, which copy the version into an "add-value" entry.
    SetSetting("version", "1.0.2.7");
    DefineUsageMetrics();
    TPairs expected = {
        {"SessionTime", "1"},          {"begin-session", "SessionData"}, {"add-value", "1.0.2.7"},
        {"add-timer", "SessionTime"},  {"add-state", "LastGameHiScore"}, {"add-state", "HighestSwarmLevel"},
        {"end-session", "SessionData"}};
    // Each pass adds three entries; 15 gives "begin-elapsed(15)", the state to report and
    // "end-elapsed(15)", all for "Progress-15". With the seven above that makes 19.
    for (const char* minutes : {"15", "30", "45", "59"}) {
        const std::string block = std::string("Progress-") + minutes;
        expected.emplace_back(std::string("begin-elapsed(") + minutes + ")", block);
        expected.emplace_back("add-state", "PlayedSimpleGame");
        expected.emplace_back(std::string("end-elapsed(") + minutes + ")", block);
    }
    // Compares order and length as well, so an extra or misplaced definition fails.
    EXPECT_EQ(seen, expected);
}

TEST_F(StartupFilesTest, TheMovieVolumeFileHoldsTheSoundLevelOrZeroWhileMuted) {
    TPrefsDB prefs(true);
    // The level is in thousandths and the file in hundredths: 750 / 10 = 75.
    EXPECT_TRUE(ExportFlashVolumeFile(prefs)); // no player: the default 750
    EXPECT_EQ(FileText(), "<Row>\n"
                          "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">FLASH_mvolume</Data></Cell>\n"
                          "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">75</Data></Cell>\n"
                          "</Row>");
    EXPECT_EQ(VolumeLabel(), "75");

    // The current player's level, written over the file.
    prefs.SetString("name", "Ada", 0, true);
    prefs.SetCurrentUser(0);
    prefs.SetInt("soundlevel", 1000, 0, true);
    // A decoy: the label must be 1000 / 10 = 100 from the player's own level, not a value made
    // from this 9.
    prefs.SetInt("soundlevel", 9, TPrefsDB::kGlobals, true);
    EXPECT_TRUE(ExportFlashVolumeFile(prefs));
    EXPECT_EQ(VolumeLabel(), "100");

    // Muting is read from the game state here. The stored level stays 1000, yet the export writes
    // 0.
    TGameState::GetInstance()->SetStateInt("mute", 1);
    EXPECT_TRUE(ExportFlashVolumeFile(prefs));
    EXPECT_EQ(VolumeLabel(), "0");
    // The row builder takes the value as it appears in the file, so the whole text can be compared
    // with its result for 0.
    EXPECT_EQ(FileText(), FlashVolumeRow(0).CStr());
}

} // namespace
} // namespace TS50::test
