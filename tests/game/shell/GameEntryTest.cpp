// The game's start-up settings and its event callback: what a close request or Escape does, which
// events reach the game's entities through the input recorder (and under which dialogs none do),
// and the full-screen choice kept in the database.
#include "ShellTestSupport.h"

#include "core/system/TEvent.h"
#include "core/system/TKeyCode.h"
#include "game/framework/KGameEvent.h"
#include "game/framework/KGameInput.h"
#include "game/shell/KGameShell.h"
#include "game/shell/TCustomCursor.h"

namespace TS50::test {
namespace {

class GameEntryTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A quit question that only counts how often it was asked.
        assets->Write("scripts/popups/popupquitverify.lua", "gQuitAsked = ( gQuitAsked or 0 ) + 1");
        assets->Index();
        MakeSettings();
        settings->Init();
        KGameInput::GetInstance()->StartRecording("user:record.txt");
    }
    void TearDown() override {
        KGameInput::Release();
        ShellTest::TearDown();
    }

    bool Send(int kind, int value = 0, int x = 10, int y = 20) {
        TEvent event;
        event.kind = kind;
        event.value = value;
        event.x = x;
        event.y = y;
        return KGameShell::Event(&event);
    }
    // The kinds the recorder kept, in order.
    std::vector<int> Recorded() const {
        std::vector<int> kinds;
        for (const auto& event : *KGameInput::GetInstance()->GetEvents())
            kinds.push_back(event->GetKind());
        return kinds;
    }
    void OpenModal(const char* name) {
        auto* modal = new TModalWindow();
        modal->SetName(name);
        manager->PushModal(modal);
    }
};

TEST_F(GameEntryTest, TheGamesStartUpSettingsReplaceThoseOfTheSettingsFile) {
    SetSetting("gamename", "from the file");
    KGameShell::ApplyGameSettings();
    EXPECT_EQ(GetSetting("gamename"), str("lustrin_survey"));
    EXPECT_EQ(GetSetting("publisher"), str("Red Lark"));
    EXPECT_EQ(GetSetting("softwaretextureculling"), str("1"));
    EXPECT_EQ(GetSetting("hvgamehandle"), str("tumbleset-quillotan"));
    EXPECT_EQ(GetSetting("hvgamemodename2"), str("tumbleset-skeleton_gamemode2"));
    EXPECT_EQ(GetSetting("hvgamemedalname1"), str("tumbleset-skeleton_medal1"));
    // The database key is the settings file's to give, not the program's.
    EXPECT_EQ(GetSetting("encryptionkey"), str("ShellTestKey"));
}

TEST_F(GameEntryTest, EscapeAndCloseAskShowTheCursorPauseTheGameAndGoOnLikeAnyEvent) {
    settings->GetCursorWindow()->SetShown(false);
    EXPECT_TRUE(Send(kEventKeyDown, kKeyEscape));
    EXPECT_EQ(LuaNumber("gQuitAsked"), 1);
    EXPECT_TRUE(settings->GetCursorWindow()->IsShown());
    EXPECT_EQ(KGameLogic::GetInstance()->GetStateValue(), KEntityUpdate::kPaused);
    EXPECT_EQ(Recorded(), std::vector<int>{KGameEvent::kKeyDown}) << "the key still reaches the game";

    EXPECT_TRUE(Send(kEventClose)) << "the callback never asks to quit";
    EXPECT_EQ(LuaNumber("gQuitAsked"), 2);
    EXPECT_EQ(Recorded().size(), 1u) << "a close request is no input for the game";
}

TEST_F(GameEntryTest, UnderTheLoadingYesNoAndPauseDialogsTheGameGetsNoInput) {
    struct Case {
        const char* top;
        bool handed;
    };
    const Case cases[] = {{"dialogload", false},
                          {"popupyesnobox", false},
                          {"pausemenu", false},
                          {"dialogLoad", true},
                          {"options", true}};
    for (const Case& c : cases) {
        OpenModal(c.top);
        const size_t before = Recorded().size();
        Send(kEventMouseDown);
        EXPECT_EQ(Recorded().size(), before + (c.handed ? 1 : 0)) << c.top;
        manager->PopModal();
    }
    // Without any modal window above the screen the name is empty: the game gets the event.
    const size_t before = Recorded().size();
    Send(kEventKeyUp, 'a');
    EXPECT_EQ(Recorded().size(), before + 1);
}

TEST_F(GameEntryTest, TheRightButtonIsRecordedTheMiddleButtonAndTheWheelAreNot) {
    Send(kEventMouseButton, kRightDown);
    Send(kEventMouseButton, kRightUp);
    Send(kEventMouseButton, kMiddleDown);
    Send(kEventMouseButton, kMiddleUp);
    Send(kEventMouseMove);
    EXPECT_EQ(Recorded(), (std::vector<int>{KGameEvent::kMouseRightDown, KGameEvent::kMouseRightUp}))
        << "moves are applied but never kept";
}

TEST_F(GameEntryTest, AFullScreenToggleIsKeptForEveryPlayer) {
    Send(kEventFullScreen, 1);
    EXPECT_EQ(Prefs().GetString("fullscreen", "absent", TPrefsDB::kGlobals),
              str(platform.IsFullScreen() ? "1" : "0"));
}

} // namespace
} // namespace TS50::test
