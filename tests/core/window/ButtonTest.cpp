/*
 * Drives buttons through a window manager and a window script: dialogs are built from Lua, mouse
 * and key events go in, and the states, pictures, sounds and script messages that result are
 * compared. A press runs the button's command or action first and then posts its press message,
 * which reaches the script when the manager processes its messages. A closed dialog leaves the
 * modal stack at once but is destroyed, and reports its end, in DestroyPendingWindows, so tests
 * call that before reading the last messages.
 */
#include "core/script/TWindowScript.h"
#include "core/system/TKeyCode.h"
#include "core/window/TButton.h"
#include "core/window/TMessage.h"
#include "core/window/TModalWindow.h"
#include "core/window/TText.h"
#include "core/window/TTextEdit.h"
#include "core/window/TWindowManager.h"
#include "core/window/TWindowSpider.h"
#include "tests/core/window/WindowTestSupport.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"
#include "tests/support/TestSounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TS50::test {
namespace {

using TLog = std::vector<std::string>;

// A window manager with a 640 x 480 screen, the window script with "Button" and "TextEdit"
// registered, and a 300 x 200 dialog at (100, 100) whose windows are made from Lua.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.MountEngineFolders();
        sounds.Add("click.ogg");
        sounds.Add("over.ogg");
        sounds.Add("tick.ogg");
        // The flag is static, so a value left by an earlier test would carry over into this one.
        TWindowManager::SetSwallowNextChar(false);

        manager = new TWindowManager();
        screen = new TModalWindow();
        screen->SetName("screen");
        screen->SetSize(640, 480);
        manager->SetScreenWindow(screen);
        script = new TWindowScript();
        manager->SetScript(script);
        // Types must be registered before a test calls Build, since the Lua descriptions name
        // them.
        script->RegisterWindowType("Button", &TButton::Create);
        script->RegisterWindowType("TextEdit", &TTextEdit::Create);
        script->RegisterWindowType("Text", &TText::Create);

        dialog = new TModalWindow();
        dialog->SetName("dialog");
        dialog->MoveTo(100, 100);
        dialog->SetSize(300, 200);
        manager->PushModal(dialog);
    }
    void TearDown() override {
        delete manager; // the windows go first: button commands hold Lua values
        delete script;
    }

    void Build(const char* description) { manager->RunScriptInWindow(dialog, description); }
    TButton* ButtonNamed(const char* name) { return CheckedCast<TButton>(dialog->FindChildWindow(name, -1)); }

    void Send(int kind, int x = 0, int y = 0, int value = 0, int modifiers = 0) {
        SendEvent(*manager, kind, x, y, value, modifiers);
    }
    // Takes screen coordinates. With the dialog at (100, 100), a click at (125, 115) is (25, 15)
    // in the dialog and (15, 5) in a button placed at (10, 10).
    void ClickAt(int x, int y) {
        Send(kEventMouseMove, x, y);
        Send(kEventMouseDown, x, y);
        Send(kEventMouseUp, x, y);
    }

    // The messages that reached the script, as "kind:command", in arrival order (after
    // delivering what is still queued).
    std::string ScriptMessages() {
        manager->ProcessMessages();
        // The queue is read but not emptied, so a second call in the same test returns the earlier
        // messages as well.
        script->DoLuaString(
            "local out = {} "
            "for _, m in ipairs(gMessageQueue) do out[#out + 1] = m.type .. ':' .. m.name end "
            "gOut = table.concat(out, ',')");
        return script->GetGlobalString("gOut").CStr();
    }
    std::string Global(const char* name) { return script->GetGlobalString(name).CStr(); }
    // The names of the shown children of a window (its layer's pictures), oldest first.
    static std::string ShownChildren(TWindow* window) {
        struct Names : TWindowSpider {
            bool Process(TWindow* child) override {
                if (child->IsShown()) text += std::string(text.empty() ? "" : ",") + child->GetName().CStr();
                return true;
            }
            std::string text;
        } names;
        window->Walk(names, true);
        return names.text;
    }

    TWindowManager* manager = nullptr;
    TWindowScript* script = nullptr;
    TModalWindow* screen = nullptr;
    TModalWindow* dialog = nullptr;
    TTestSounds sounds;
    support::TTestFolder folder{"button"};
    // Must stay declared after folder: members are initialized in declaration order, and the log
    // path is made from the folder.
    support::TTraceLogCapture traceLog{folder / "log"};
};

// A click wakes the waiting script twice: once with the command (the button's name is there to
// ask for, nothing having run in Lua beforehand) and once with the press message.
TEST_F(ButtonTest, AClickWakesTheWaitingScriptWithItsCommandAndThenItsPressMessage) {
    Build("MakeDialog{ Button{ name = 'go', x = 10, y = 10, w = 40, h = 20,"
          "                    command = function() gCommandFor = GetButtonName() end } }");
    // The chunk returns a loop that waits for messages. Each wake adds the message type to wakes,
    // with '+command' if a command came along, and then runs that command.
    ASSERT_EQ(script->DoLuaString(
                  "wakes = '' local wait = HandleGetMessage "
                  "return function() while true do local m, c = wait() "
                  "wakes = wakes .. m.type .. (c and '+command ' or ' ') if c then c() end end end"),
              0);
    ClickAt(125, 115);
    manager->ProcessMessages();
    EXPECT_EQ(Global("gCommandFor"), "go");
    EXPECT_EQ(Global("wakes"), "8+command 3 ");
}

TEST_F(ButtonTest, ADialogDrivenByInputGivesTheExpectedMessagesAndReturnValue) {
    Build("MakeDialog{"
          "  Button{ name = 'ok', x = 10, y = 10, w = 40, h = 20, default = true, close = true,"
          "          sound = 'click.ogg', rolloversound = 'over.ogg',"
          "          graphics = { 'ok-normal.png', 'ok-pressed.png', 'ok-hover.png' } },"
          "  Button{ name = 'cancel', x = 60, y = 10, w = 40, h = 20, cancel = true, close = true },"
          "  BeginGroup(),"
          "  Button{ name = 'small', x = 10, y = 40, w = 20, h = 20, type = kRadio, on = true },"
          "  Button{ name = 'large', x = 40, y = 40, w = 20, h = 20, type = kRadio, sound = 'tick.ogg' },"
          "  Button{ name = 'mute', x = 70, y = 40, w = 20, h = 20, type = kToggle,"
          "          command = function() gCommandFor = GetButtonName() end },"
          "  TextEdit{ name = 'player', x = 10, y = 70, w = 100, h = 20, length = 5, ignore = '<>' },"
          "}");
    TButton* ok = ButtonNamed("ok");
    TButton* small = ButtonNamed("small");
    TButton* large = ButtonNamed("large");
    TButton* mute = ButtonNamed("mute");
    auto* player = CheckedCast<TTextEdit>(dialog->FindChildWindow("player", -1));
    ASSERT_TRUE(ok && small && large && mute && player);
    EXPECT_TRUE(small->IsOn());
    EXPECT_EQ(ShownChildren(ok), "image0");

    // The left half of "ok" is a hole in its mask.
    std::vector<uint32_t> mask(4 * 2, 0xffffffffu);
    // The 4 x 2 mask is stretched over the 40 x 20 button, 10 units to a column; entries 0, 1, 4
    // and 5 are columns 0 and 1 of both rows. Screen x 140 is 30 inside the button, column 3 and
    // solid; x 112 is 2 inside, column 0 and a hole.
    mask[0] = mask[1] = mask[4] = mask[5] = 0xff101010u;
    ok->GetMask().Assign(mask, 4, 2);

    // Read now, as the dialog is already destroyed when the messages are compared.
    const std::string tag = dialog->GetTag().CStr();
    Send(kEventMouseMove, 140, 115); // over the solid half of "ok"
    EXPECT_EQ(ok->GetState(), TButton::kHover);
    EXPECT_EQ(ShownChildren(ok), "image2");
    Send(kEventMouseDown, 112, 115); // the hole: no press
    EXPECT_EQ(ok->GetState(), TButton::kNormal);
    Send(kEventMouseUp, 112, 115);

    // (145, 145) is (5, 5) inside "large". Both radio buttons follow the same BeginGroup, so
    // "small" goes off.
    ClickAt(145, 145); // "large" joins the group
    ClickAt(175, 145); // "mute" runs its command and toggles
    ClickAt(120, 175); // the edit field takes the focus
    // '<' is in the field's ignore list, so the text stays "Ann".
    for (const char* c = "Ann<"; *c; ++c)
        Send(kEventChar, 0, 0, *c);
    Send(kEventChar, 0, 0, kKeyEnter); // the field refuses Enter: the default button takes it

    EXPECT_FALSE(small->IsOn());
    EXPECT_TRUE(large->IsOn());
    EXPECT_TRUE(mute->IsOn());
    EXPECT_EQ(player->GetText(), str("Ann"));
    // Hovering "ok" gave over.ogg and clicking "large" gave tick.ogg. The press through Enter does
    // not play the click.ogg of "ok".
    EXPECT_EQ(sounds.Played(), (TLog{"over.ogg", "tick.ogg"}));

    manager->DestroyPendingWindows(); // the closed dialog goes, and says so
    manager->ProcessMessages();
    EXPECT_EQ(manager->GetTopModal(), screen);
    // The command of "mute" (8) comes before its press (3). At the end the default button's press
    // precedes the closing message (6), which carries the dialog's tag and not its name.
    EXPECT_EQ(ScriptMessages(),
              "3:large,8:LuaAction:mute,3:mute,4:mouse:up,7:player,7:player,7:player,7:player,"
              "2:,3:ok,6:" +
                  tag);
    // A button with close = true leaves its own name as the dialog's return value.
    EXPECT_EQ(Global("gReturnValue"), "ok");

    // The queued command asks which button ran it.
    script->DoLuaString("for _, command in ipairs(gCommandQueue) do command() end");
    // The dialog is destroyed by now and "ok" was pressed later, yet the command still gets the
    // name of its own button.
    EXPECT_EQ(Global("gCommandFor"), "mute");
}

// Closes a modal window (by name or tag) when the button runs it.
class CloseAction : public TButton::Action {
public:
    explicit CloseAction(str modal) : m_modal(std::move(modal)) {}
    void Run(TButton*) override { TWindowManager::PeekInstance()->CloseModal(m_modal); }

private:
    str m_modal;
};

TEST_F(ButtonTest, RadioButtonsSwitchOffOnlyTheirOwnGroup) {
    Build("MakeDialog{"
          "  Window{ name = 'sizes', w = 300, h = 40,"
          "    BeginGroup(), Button{ name = 'a', type = kRadio, on = true },"
          "    Button{ name = 'b', type = kRadio, on = true },"
          "    Button{ name = 'c', type = kRadio },"
          "    BeginGroup(), Button{ name = 'd', type = kRadio, on = true } },"
          "  Window{ name = 'loose', y = 50, w = 300, h = 40,"
          "    Button{ name = 'e', type = kRadio, on = true },"
          "    Button{ name = 'f', type = kRadio } },"
          "}");
    // Switching "c" on turns off "a" and "b", which share its group. The second BeginGroup puts
    // "d" in a group of its own, so it stays on.
    ButtonNamed("c")->SetToggleState(true);
    std::string states;
    for (const char* name : {"a", "b", "c", "d"})
        states += ButtonNamed(name)->IsOn() ? "1" : "0";
    EXPECT_EQ(states, "0011");

    // Without a group start before it, a radio button touches nobody.
    ButtonNamed("f")->SetToggleState(true);
    EXPECT_TRUE(ButtonNamed("e")->IsOn());
    EXPECT_TRUE(ButtonNamed("f")->IsOn());
}

TEST_F(ButtonTest, LayersFollowTheStateAndTheToggle) {
    // Push buttons show layer 0 when normal, 1 when pressed and 2 when hovered. Being on swaps the
    // first two for the other types: an on toggle shows 1 when normal and 0 when pressed. An on
    // radio button that is hovered uses layer 3.
    struct Case {
        int type;
        bool on;
        int state;
        int layer;
    } cases[] = {
        {TButton::kPush, false, TButton::kNormal, 0},    {TButton::kPush, false, TButton::kPressed, 1},
        {TButton::kPush, false, TButton::kHover, 2},     {TButton::kToggle, false, TButton::kNormal, 0},
        {TButton::kToggle, true, TButton::kNormal, 1},   {TButton::kToggle, true, TButton::kPressed, 0},
        {TButton::kToggle, false, TButton::kPressed, 1}, {TButton::kRadio, true, TButton::kHover, 3},
        {TButton::kRadio, false, TButton::kHover, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " on " << c.on << " state " << c.state);
        TButton button;
        button.SetType(c.type);
        button.SetToggleState(c.on);
        button.SetState(c.state);
        EXPECT_EQ(button.GetCurrentLayer(), c.layer);
    }
}

TEST_F(ButtonTest, APressEndsWithoutAClickWhenTheMouseLeavesOrLandsOnAHole) {
    Build("MakeDialog{ Button{ name = 'go', x = 10, y = 10, w = 40, h = 20 } }");
    TButton* go = ButtonNamed("go");
    std::vector<uint32_t> mask = {0xff000000u, 0xffffffffu}; // left half a hole
    go->GetMask().Assign(mask, 2, 1);

    // The two mask columns cover 20 units each: x 140 is 30 inside the button and solid, x 115 is
    // 5 inside and a hole.
    Send(kEventMouseDown, 140, 115);
    EXPECT_EQ(go->GetState(), TButton::kPressed);
    Send(kEventMouseMove, 300, 300); // outside: the tracking pass ends the press
    Send(kEventMouseUp, 300, 300);
    EXPECT_EQ(go->GetState(), TButton::kNormal);

    Send(kEventMouseDown, 140, 115);
    Send(kEventMouseUp, 115, 115); // released over the hole
    EXPECT_EQ(go->GetState(), TButton::kNormal);
    // No "3:go" has arrived: neither release counted as a click.
    EXPECT_EQ(ScriptMessages(), "4:mouse:up");

    ClickAt(140, 115);
    // The mouse is still over the solid half after the click, so the state is hover and not
    // normal.
    EXPECT_EQ(go->GetState(), TButton::kHover);
    EXPECT_EQ(ScriptMessages(), "4:mouse:up,3:go");
}

TEST_F(ButtonTest, AToggleButtonTogglesOnEveryClick) {
    Build("MakeDialog{ Button{ name = 'mute', x = 10, y = 10, w = 40, h = 20, type = kToggle } }");
    TButton* mute = ButtonNamed("mute");
    std::string seen;
    for (int i = 0; i < 3; ++i) {
        ClickAt(120, 115);
        seen += mute->IsOn() ? "1" : "0";
    }
    // The button starts off, so three clicks give on, off, on.
    EXPECT_EQ(seen, "101");
}

TEST_F(ButtonTest, ACommandThatClosesItsDialogPostsNoPress) {
    Build("MakeDialog{ Button{ name = 'quiet', x = 10, y = 10, w = 40, h = 20 } }");
    const std::string tag = dialog->GetTag().CStr();
    ButtonNamed("quiet")->SetAction(new CloseAction(dialog->GetTag()));
    // Press reports true although the action has closed the dialog; what is missing is the
    // "3:quiet" message.
    EXPECT_TRUE(ButtonNamed("quiet")->Press());
    // The dialog has left the modal stack but still exists; its closing message comes from the
    // destruction below.
    EXPECT_EQ(manager->GetTopModal(), screen);
    manager->DestroyPendingWindows();
    manager->ProcessMessages();
    EXPECT_EQ(ScriptMessages(), "6:" + tag);
}

TEST_F(ButtonTest, APressSentToAParentThatClosedGoesWithoutAWindow) {
    // A second dialog above the first: "loud" sends its press to the first, which its command
    // closes along with its own dialog.
    auto* upper = new TModalWindow();
    upper->SetName("upper");
    upper->SetSize(200, 100);
    manager->PushModal(upper);
    manager->RunScriptInWindow(upper,
                               "MakeDialog{ Button{ name = 'loud', w = 40, h = 20, sendToParent = true } }");
    auto* loud = CheckedCast<TButton>(upper->FindChildWindow("loud", -1));
    ASSERT_TRUE(loud);
    const std::string lowerTag = dialog->GetTag().CStr();
    const std::string upperTag = upper->GetTag().CStr();
    loud->SetAction(new CloseAction(dialog->GetName()));
    // Closing the lower dialog takes the upper one above it along. The press addressed to the
    // lower dialog is still posted, unlike that of a button whose press goes to its own closed
    // dialog.
    EXPECT_TRUE(loud->Press());
    EXPECT_EQ(manager->GetTopModal(), screen);
    manager->DestroyPendingWindows(); // both dialogs are gone before the press is delivered
    manager->ProcessMessages();
    // The press was queued before the dialogs were destroyed, so it comes first; the upper dialog
    // then reports its end before the lower one.
    EXPECT_EQ(ScriptMessages(), "3:loud,6:" + upperTag + ",6:" + lowerTag);
}

TEST_F(ButtonTest, TheLabelIsTheTextWindowNamedLabel) {
    Build("MakeDialog{ Button{ name = 'go', w = 60, h = 20, Text{ name = 'label', w = 60, h = 20, label = "
          "'Go' } },"
          "            Button{ name = 'bare', y = 30, w = 60, h = 20 } }");
    EXPECT_EQ(ButtonNamed("go")->GetLabel(), str("Go"));
    ButtonNamed("go")->SetLabel("Stop");
    EXPECT_EQ(ButtonNamed("go")->GetLabel(), str("Stop"));
    // Without a child named "label" there is nothing to write to: the call has no effect and the
    // label reads as empty.
    ButtonNamed("bare")->SetLabel("ignored");
    EXPECT_EQ(ButtonNamed("bare")->GetLabel(), str(""));
}

} // namespace
} // namespace TS50::test
