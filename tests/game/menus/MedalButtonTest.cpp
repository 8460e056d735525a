// The medal button: its pop-up follows the mouse with the medal's texts and the picture for an
// achieved or a missing medal, and hides when the mouse leaves; without a pop-up it is a button.
#include "core/system/TPlatform.h"
#include "core/system/TStringTable.h"
#include "core/window/TImage.h"
#include "core/window/TText.h"
#include "game/menus/KMedalButton.h"
#include "tests/core/window/StyleDescription.h"
#include "tests/core/window/WindowTestSupport.h"
#include "tests/support/TReadyPlatformData.h"

#include <cstring>

namespace TS50::test {
namespace {

// A venue map: the screen holds the map, the map holds the row of medals at (200, 100) and the
// pop-up; the medal is 40 x 40 at (10, 20) in its row.
class MedalButtonTest : public ScriptedWindowTest {
protected:
    void SetUp() override {
        ScriptedWindowTest::SetUp();
        platform.Initialise(std::make_unique<support::TReadyPlatformData>());
        const char* rows =
            "<Row><Cell><Data>medal3</Data></Cell><Cell><Data>Gold Cup</Data></Cell></Row>"
            "<Row><Cell><Data>medaldescrip3</Data></Cell><Cell><Data>Sell a tiara</Data></Cell></Row>";
        platform.GetStringTable()->LoadFromMemory(reinterpret_cast<const uint8_t*>(rows),
                                                  static_cast<uint32_t>(std::strlen(rows)));
        // The picture the pop-up is asked to show, instead of loading it.
        script->DoLuaString("function SetBitmap( name, image ) gShown = name .. '=' .. image end");

        map = Add(screen, "map", TRect(0, 0, 640, 480));
        row = Add(map, "medals", TRect(200, 100, 600, 200));
    }
    void TearDown() override {
        ScriptedWindowTest::TearDown();
        platform.Shutdown();
    }

    TImage* AddPopup() {
        auto* popup = new TImage(false);
        popup->SetName("popmedal");
        popup->SetShown(false);
        map->AddChild(popup, false);
        for (const char* name : {"txtMedalTitle", "txtMedalDesc"}) {
            StyleDescription text(std::string("name='") + name + "', w=200, h=30");
            auto* window = new TText();
            window->Init(text.Style());
            popup->AddChild(window, false);
        }
        return popup;
    }
    KMedalButton* AddMedal(const std::string& fields) {
        auto* medal = new KMedalButton();
        medal->MoveTo(10, 20);
        medal->SetSize(40, 40);
        row->AddChild(medal, false);
        StyleDescription style(fields);
        medal->PostChildrenInit(style.Style());
        return medal;
    }
    static std::string TextOf(TWindow* window) { return CheckedCast<TText>(window)->GetText().CStr(); }

    TPlatform platform;
    TWindow* map = nullptr;
    TWindow* row = nullptr;
};

TEST_F(MedalButtonTest, ThePopupFollowsTheMouseWithTheMedalsTextsAndHidesOnLeaving) {
    TImage* popup = AddPopup();
    KMedalButton* medal = AddMedal("medalNumber=3, isAchieved=true");
    EXPECT_EQ(medal->GetPopup(), popup);

    Send(kEventMouseMove, 215, 130); // (5, 10) in the medal
    EXPECT_TRUE(popup->IsShown());
    EXPECT_EQ(popup->GetLeft(), 10 + 5 + 16);
    EXPECT_EQ(popup->GetTop(), 20 + 10 - 150);
    EXPECT_EQ(TextOf(popup->FindChildWindow("txtMedalTitle", -1)), "Gold Cup");
    EXPECT_EQ(TextOf(popup->FindChildWindow("txtMedalDesc", -1)), "Sell a tiara");
    EXPECT_STREQ(script->GetGlobalString("gShown").CStr(),
                 "popmedal=backgrounds/popups/metamap/popmedalactive");

    Send(kEventMouseMove, 235, 150);
    EXPECT_EQ(popup->GetLeft(), 10 + 25 + 16);
    EXPECT_EQ(popup->GetTop(), 20 + 30 - 150);

    Send(kEventMouseMove, 500, 400); // off the medal
    EXPECT_FALSE(popup->IsShown());
}

TEST_F(MedalButtonTest, AMissingMedalShowsTheInactivePicture) {
    AddPopup();
    AddMedal("medalNumber=3");
    Send(kEventMouseMove, 215, 130);
    EXPECT_STREQ(script->GetGlobalString("gShown").CStr(),
                 "popmedal=backgrounds/popups/metamap/popmedalinactive");
    EXPECT_STREQ(KMedalButton::PopupPicture(false).CStr(), "backgrounds/popups/metamap/popmedalinactive");
}

TEST_F(MedalButtonTest, WithoutAnImagePopupItIsAPlainButton) {
    auto* notAnImage = Add(map, "popmedal", TRect(0, 0, 10, 10));
    KMedalButton* medal = AddMedal("medalNumber=1");
    EXPECT_EQ(medal->GetPopup(), nullptr);
    Send(kEventMouseMove, 215, 130);
    EXPECT_EQ(medal->GetState(), TButton::kHover);
    EXPECT_EQ(notAnImage->GetLeft(), 0);
    EXPECT_TRUE(script->GetGlobalString("gShown").IsEmpty());

    // A pop-up that appears later is found at the next move.
    map->RemoveChild(notAnImage);
    delete notAnImage;
    TImage* popup = AddPopup();
    Send(kEventMouseMove, 216, 130);
    EXPECT_EQ(medal->GetPopup(), popup);
    EXPECT_TRUE(popup->IsShown());
}

} // namespace
} // namespace TS50::test
