// The options dialog as its description builds it: the check boxes and sliders start from the
// display and the current player's choices, the saved volumes apply as it opens, a moving slider
// sets its group's volume at once, and only SaveVolumes stores them.
#include "ShellTestSupport.h"

#include "core/window/TButton.h"
#include "core/window/TMessage.h"
#include "game/menus/KCustomSlider.h"
#include "game/shell/TOptions.h"

namespace TS50::test {
namespace {

// Fixture with one player and the dialog's window types. The dialog is not opened in SetUp, so
// that a test can store preferences first and see them applied.
class OptionsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        MakeSettings();
        settings->CreateNewUser("Ada");
        manager->RegisterWindowType("OptionsWindow", &TOptions::Create);
        manager->RegisterWindowType("CustomSlider", &KCustomSlider::Create);
    }
    void Open() {
        ASSERT_EQ(
            script->DoLuaString("PushModal('options') MakeDialog{ OptionsWindow{ name='optionsmenu', "
                                "w=640, h=500,"
                                "Button{ name='fullscreen', type=kToggle, w=40, h=40 },"
                                "Button{ name='mutebox', type=kToggle, x=50, w=40, h=40 },"
                                "CustomSlider{ name='sfxlevelslider', x=100, y=100, w=200, h=30 },"
                                "CustomSlider{ name='musiclevelslider', x=100, y=200, w=200, h=30 } } }"),
            0)
            << traceLog.Text();
        options = Find<TOptions>("optionsmenu");
        ASSERT_NE(options, nullptr);
    }
    template <class T> T* Find(const char* name) {
        return CheckedCast<T>(manager->GetTopModal()->FindChildWindow(name, -1));
    }
    // Reads a stored level of the current player, in thousandths of full volume. The -1 marks one
    // that was never stored.
    int Level(const char* key) { return Prefs().GetInt(key, -1, TPrefsDB::kCurrentUser); }

    TOptions* options = nullptr;
};

TEST_F(OptionsTest, OpeningSetsTheControlsAndAppliesTheSavedVolumes) {
    Prefs().SetInt("soundlevel", 300, TPrefsDB::kCurrentUser, true);
    Prefs().SetInt("musiclevel", 253, TPrefsDB::kCurrentUser, true);
    Prefs().SetInt("soundoff", 1, TPrefsDB::kCurrentUser, true);
    // Both groups start at full volume, so the lower values below must come from opening the
    // dialog.
    sound->SetGroupVolume(0, 1.0f);
    sound->SetGroupVolume(1, 1.0f);
    Open();
    EXPECT_FLOAT_EQ(Find<KCustomSlider>("sfxlevelslider")->GetValue(), 0.3f);
    EXPECT_FLOAT_EQ(sound->GetGroupVolume(0), 0.3f);
    EXPECT_FLOAT_EQ(sound->GetGroupVolume(1), 0.253f);
    EXPECT_TRUE(Find<TButton>("mutebox")->IsOn());
    EXPECT_EQ(Find<TButton>("fullscreen")->IsOn(), platform.IsFullScreen());

    // Opened and saved without a change, the levels stay exactly as they were.
    Lua("SaveVolumes()");
    EXPECT_EQ(Level("soundlevel"), 300);
    EXPECT_EQ(Level("musiclevel"), 253);
}

TEST_F(OptionsTest, ASliderSetsItsVolumeAtOnceAndSaveVolumesTruncates) {
    Open();
    EXPECT_FLOAT_EQ(sound->GetGroupVolume(0), 0.75f); // a new player's default
    // 0.7499 is 749.9 thousandths and is cut to 749. Rounding would give 750, the same as the
    // default, and the save would go unnoticed.
    Find<KCustomSlider>("sfxlevelslider")->SetValue(0.7499f, false);
    Find<KCustomSlider>("musiclevelslider")->SetValue(0.1f, false);
    EXPECT_FLOAT_EQ(sound->GetGroupVolume(0), 0.7499f);
    EXPECT_FLOAT_EQ(sound->GetGroupVolume(1), 0.1f);
    // The volume has already changed, but the stored level is still the default until SaveVolumes
    // runs.
    EXPECT_EQ(Level("soundlevel"), 750);

    Lua("SaveVolumes()");
    EXPECT_EQ(Level("soundlevel"), 749);
    EXPECT_EQ(Level("musiclevel"), 100);
}

TEST_F(OptionsTest, OtherMessagesAndUnknownSlidersGoOnBubbling) {
    Open();
    // The three cases are a known slider with another kind of message, a name no window has, and
    // the name of a window that is no slider. The cast is needed because the elements of an
    // initializer list are const.
    for (const TMessage& message : {TMessage(TMessage::kSliderMouseUp, "sfxlevelslider"),
                                    TMessage(TMessage::kSliderValChanged, "balance"),
                                    TMessage(TMessage::kSliderValChanged, "fullscreen")})
        EXPECT_FALSE(options->OnMessage(const_cast<TMessage*>(&message))) << message.GetCommand().CStr();
}

TEST_F(OptionsTest, ClosingTheDialogTakesSaveVolumesAway) {
    Open();
    EXPECT_EQ(Lua("result = type(SaveVolumes)"), "function");
    manager->CloseModal("options");
    // The check comes after an idle pass, which lets the closed dialog finish going away.
    manager->Idle();
    EXPECT_EQ(Lua("result = type(SaveVolumes)"), "nil");
}

TEST(OptionsLevel, LevelsTruncateAndSurviveTheRoundTrip) {
    EXPECT_EQ(TOptions::LevelOf(0.7499f), 749);
    EXPECT_EQ(TOptions::LevelOf(1.0f), 1000);
    EXPECT_EQ(TOptions::LevelOf(0.0f), 0);
    // Many of these fractions have no exact float, so plain truncation could lose one. Each of the
    // 1001 levels has to come back unchanged, while 0.7499 above must still not be rounded up.
    for (int level = 0; level <= 1000; ++level)
        ASSERT_EQ(TOptions::LevelOf(static_cast<float>(level) / 1000.0f), level);
}

} // namespace
} // namespace TS50::test
