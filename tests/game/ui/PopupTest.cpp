// The standard popups built from their parts and placed by draw specifications, their buttons
// driven to the callbacks, and popups queued for the scripts with texts that hold quotes.
#include "UiTestSupport.h"

#include "core/script/TScript.h"
#include "game/floor/KShadow.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/ui/KButton.h"
#include "game/ui/Popups.h"
#include "game/ui/ScriptPopup.h"

#include <lua.hpp>

using namespace TS50;
using namespace TS50::test;

namespace {

class PopupTest : public UiTest {
protected:
    void SetUp() override {
        // Must be set before UiTest::SetUp, which appends it to the asset list it writes.
        extraAssets = "backgrounds/popups/popupdefault,image\nbackgrounds/dialogs/backgroundalpha,image\n";
        UiTest::SetUp();
        WritePicture("backgrounds/popups/popupdefault.png", 64, 64);
        WritePicture("backgrounds/dialogs/backgroundalpha.png", 16, 16);
        // The left and right buttons lie 120 apart, more than the 40 pixel width of their
        // pictures, so a click at the centre of one cannot hit the other.
        assets.Write(
            "drawspecification.xml",
            "<version>"
            "<specification "
            "id='ok_confirmation_alt_txt'><position_x>0</position_x><position_y>-40</position_y>"
            "</specification>"
            "<specification "
            "id='center_btn'><position_x>0</position_x><position_y>60</position_y></specification>"
            "<specification id='left_btn_special'><position_x>-60</position_x><position_y>60</position_y>"
            "</specification>"
            "<specification "
            "id='right_btn'><position_x>60</position_x><position_y>60</position_y></specification>"
            "</version>");
        // UiTest::SetUp indexed and loaded before these files existed, so both are done again.
        assets.Index();
        KGameLibrary::GetInstance()->Load("assets.csv", "");
        KDataDrawSpecification::GetInstance()->LoadFile("drawspecification.xml", true);
    }

    // Presses and releases the button's centre after a draw of the whole tree, with no frame drawn
    // between the two.
    void Click(const std::shared_ptr<KEntityDisplay>& button) {
        parent->SavePrevPosition();
        parent->Draw(1.0f);
        // For the ok popup at (512, 384) with its button at (0, 60) this gives (512, 444).
        const TVec2 at = button->GetWorldPosition();
        root()->DispatchMouseDown(int(at.x), int(at.y));
        root()->DispatchMouseUp(int(at.x), int(at.y));
    }
    // The cast holds because parent is created as a KEntityInput and is not replaced.
    std::shared_ptr<KEntityInput> root() { return std::static_pointer_cast<KEntityInput>(parent); }
    static std::vector<std::shared_ptr<KEntityDisplay>>
    Children(const std::shared_ptr<KEntityDisplay>& entity) {
        std::vector<std::shared_ptr<KEntityDisplay>> children;
        // Keeps the container's own order, on which the indices used by the tests rely.
        for (const auto& entry : *entity->GetChildren())
            children.push_back(entry.second);
        return children;
    }

    std::shared_ptr<KEntityDisplay> parent = std::make_shared<KEntityInput>();
};

TEST_F(PopupTest, AnOkPopupIsShadowBackgroundTextAndButton) {
    int clicks = 0;
    // The 7 becomes the popup's layer, and true asks for the shadow, which then is the first
    // child.
    auto popup = ShowOkPopup(
        "Sold!", 7, true, [&] { ++clicks; }, parent, TVec2(512, 384));
    ASSERT_EQ(popup->GetParent(), parent);
    EXPECT_EQ(popup->GetLayer(), 7);
    EXPECT_EQ(popup->GetPosition(), TVec2(512, 384));

    const auto children = Children(popup);
    ASSERT_EQ(children.size(), 4u);
    EXPECT_TRUE(std::dynamic_pointer_cast<KShadow>(children[0]));
    EXPECT_EQ(children[0]->GetLayer(), -1);
    EXPECT_TRUE(std::dynamic_pointer_cast<KGameSprite>(children[1]));
    auto body = std::dynamic_pointer_cast<KGameTextSprite>(children[2]);
    ASSERT_TRUE(body);
    EXPECT_STREQ(body->GetText().CStr(), "Sold!");
    EXPECT_EQ(body->GetPosition(), TVec2(0, -40));
    EXPECT_EQ(body->GetBox(), TRect(0, 0, 400, 408));
    auto button = std::dynamic_pointer_cast<KButton>(children[3]);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->GetPosition(), TVec2(0, 60));
    // This fixture has no specification with the label's id, so the label must be found without
    // one.
    auto label = std::dynamic_pointer_cast<KGameTextSprite>(button->FindChild("default_btn_txt", 2));
    ASSERT_TRUE(label);
    EXPECT_STREQ(label->GetText().CStr(), "ok");

    Click(button);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PopupTest, AYesNoPopupRunsTheAnswerClicked) {
    std::vector<std::string> answers;
    // Without the shadow the indices move down by one: the text is child 1 and the buttons are
    // children 2 and 3.
    auto popup = ShowYesNoPopup(
        "question.key", 0, false, [&] { answers.push_back("yes"); }, [&] { answers.push_back("no"); }, parent,
        TVec2(300, 300));
    const auto children = Children(popup);
    ASSERT_EQ(children.size(), 4u) << "background, text and two buttons";
    EXPECT_STREQ(std::dynamic_pointer_cast<KGameTextSprite>(children[1])->GetText().CStr(), "question.key");
    auto yes = std::dynamic_pointer_cast<KButton>(children[2]);
    auto no = std::dynamic_pointer_cast<KButton>(children[3]);
    ASSERT_TRUE(yes && no);
    // No is clicked first, so swapped callbacks would give the answers in the wrong order. The
    // second click lands only if the first answer left the popup in the tree.
    Click(no);
    Click(yes);
    EXPECT_EQ(answers, (std::vector<std::string>{"no", "yes"}));
}

TEST_F(PopupTest, APopupForAParentThatIsGoneStaysUnattached) {
    std::weak_ptr<KEntityDisplay> gone;
    {
        auto temporary = std::make_shared<KEntityDisplay>();
        gone = temporary;
    }
    // The weak pointer has expired by now, so there is nothing to attach to, and the returned
    // pointer is what the test holds the popup by. The callback is null as well.
    auto popup = ShowOkPopup("x", 0, false, nullptr, gone, TVec2(1, 2));
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->GetParent());
    EXPECT_EQ(popup->GetPosition(), TVec2(1, 2));
}

TEST_F(PopupTest, ScriptPopupsReceiveTheirTextsUnchanged) {
    TScript script;
    // showPopUp is replaced by a function that only stores its arguments, so the test sees exactly
    // what the queued command passes.
    ASSERT_EQ(
        script.DoLuaString("gCommandQueue = {} gShown = {} "
                           "function showPopUp(title, message, path) gShown = {title, message, path} end"),
        0);
    // Holds both kinds of quote, a backslash, a closing long bracket and a line break. The tail
    // would end a single-quoted argument and call os.exit if the text were pasted into Lua source
    // unescaped.
    const str message = "It's \"done\" \\ ]] \n'); os.exit(1) --";
    ASSERT_TRUE(QueueShowPopUp(script, "Level's end", message, "dialogerror"));
    ASSERT_EQ(script.DoLuaString("for _, command in ipairs(gCommandQueue) do command() end"), 0);
    // The third argument is expected as a path: "dialogerror" becomes "scripts/dialogerror.lua".
    for (auto [index, expected] :
         {std::pair{1, "Level's end"}, {2, message.CStr()}, {3, "scripts/dialogerror.lua"}}) {
        lua_State* L = script.GetLuaState();
        lua_getglobal(L, "gShown");
        lua_rawgeti(L, -1, index);
        // Null if the entry is neither a string nor a number. The pointer belongs to Lua, so it is
        // compared before the pop.
        const char* shown = lua_tostring(L, -1);
        EXPECT_STREQ(shown ? shown : "(none)", expected) << index;
        // Removes the entry and the table, so the stack is level again for the next round.
        lua_pop(L, 2);
    }
    EXPECT_FALSE(QueueShowPopUp("a", "b", "c")) << "no window script";
}

} // namespace
