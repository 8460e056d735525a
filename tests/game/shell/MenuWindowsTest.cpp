// The menus' own window classes as their descriptions create them: the sound buttons.
#include "ShellTestSupport.h"

#include "game/shell/KSoundButton.h"

namespace TS50::test {
namespace {

class MenuWindowsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        MakeSettings();
        settings->CreateNewUser("Ada");
        manager->RegisterWindowType("SoundButton", &KSoundButton::Create);
    }
    void Describe(const std::string& children) {
        ASSERT_EQ(script->DoLuaString(
                      ("PushModal('menu') MakeDialog{ name='mainmenu', " + children + " }").c_str()),
                  0)
            << traceLog.Text();
    }
    template <class T> T* Find(const char* name) {
        return CheckedCast<T>(manager->GetTopModal()->FindChildWindow(name, -1));
    }
};

TEST_F(MenuWindowsTest, OnlyTheSoundButtonOfTheMuteStateShowsAndAClickSwapsThePair) {
    Prefs().SetInt("soundoff", 1, TPrefsDB::kCurrentUser, true);
    Describe("SoundButton{ name='btnSoundOn', typeButton='on', w=40, h=40 },"
             "SoundButton{ name='btnSoundOff', typeButton='off', x=50, w=40, h=40 },"
             "SoundButton{ name='odd', typeButton='loud', x=100, w=40, h=40 }");
    auto* on = Find<KSoundButton>("btnSoundOn");
    auto* off = Find<KSoundButton>("btnSoundOff");
    auto* odd = Find<KSoundButton>("odd");
    ASSERT_TRUE(on && off && odd);
    EXPECT_FALSE(on->IsShown());
    EXPECT_TRUE(off->IsShown());
    EXPECT_TRUE(odd->IsShown());

    off->Click();
    EXPECT_EQ(Prefs().GetInt("soundoff", -1, TPrefsDB::kCurrentUser), 0);
    EXPECT_FLOAT_EQ(sound->GetGroupVolume(-1), 1.0f);
    EXPECT_FALSE(off->IsShown());
    EXPECT_TRUE(on->IsShown());

    // A button of another type mutes and hides itself, and shows no partner.
    odd->Click();
    EXPECT_EQ(Prefs().GetInt("soundoff", -1, TPrefsDB::kCurrentUser), 1);
    EXPECT_FALSE(odd->IsShown());
}

} // namespace
} // namespace TS50::test
