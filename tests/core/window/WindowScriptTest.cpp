/*
 * Runs Lua snippets against a live window manager and checks the windows, messages and globals
 * they leave behind. The fixture hands a TWindowScript to the manager; a test runs a chunk through
 * Run and reads results back as text through Global. Description tables build windows under the
 * parent on top of the script's creation stack, which has to be balanced again after each
 * description. Messages that no window takes go on to the script, which either collects them in
 * gMessageQueue or hands them to a main loop waiting as a coroutine.
 */
#include "core/script/TWindowScript.h"
#include "core/window/TButton.h"
#include "tests/core/window/WindowTestSupport.h"
#include "tests/support/TestSounds.h"

#include <memory>

namespace TS50::test {
namespace {

// A window class whose windows refuse to be added anywhere.
class Refuser : public TWindow {
public:
    // A static function without arguments, so that its address can be registered as the creator
    // for a class name.
    static TWindow* Create() { return new Refuser(); }
    // Answering false here is what makes AddChild's caller see a refusal and fall back to another
    // window.
    bool OnActivate() override { return false; }
};

class WindowScriptTest : public WindowTest {
protected:
    // The manager must exist before the script can be attached to it, so the base set-up comes
    // first.
    void SetUp() override {
        WindowTest::SetUp();
        script = std::make_unique<TWindowScript>();
        manager->SetScript(script.get());
    }
    // The manager was given a bare pointer, so the script is kept alive until the base teardown is
    // through and freed only then.
    void TearDown() override {
        WindowTest::TearDown();
        script.reset();
    }

    // The assertion returns from Run only, not from the calling test, which goes on after a failed
    // chunk. A Lua error makes the result non-zero, and the log is added to the failure text.
    void Run(const std::string& text) { ASSERT_EQ(script->DoLuaString(text.c_str()), 0) << ReadLog(); }
    // Numbers come back as text as well, which is why the tests compare with values such as "3".
    std::string Global(const char* name) { return script->GetGlobalString(name).CStr(); }
    size_t StackSize() const { return script->GetCreationStack().size(); }

    std::unique_ptr<TWindowScript> script;
};

TEST_F(WindowScriptTest, DescriptionTablesCreateWindowsByClassName) {
    // PushModal makes the dialog and leaves it as the creation parent; MakeDialog then fills that
    // window and renames it from 'dialog' to 'dlg'.
    Run("PushModal('dialog')\n"
        "MakeDialog{ name='dlg',\n"
        "  Window{ name='panel', x=10, y=20, w=100, h=50,\n"
        "    Window{ name='inner', x=kCenter, y=kMax-10, w=20, h=10 },\n"
        "  },\n"
        "}");
    TModalWindow* top = manager->GetTopModal();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetName(), str("dlg"));
    TWindow* panel = top->FindChildWindow("panel", 1);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetRect(), TRect(10, 20, 110, 70));
    TWindow* inner = panel->FindChildWindow("inner", 1);
    ASSERT_NE(inner, nullptr);
    // Positions are resolved against the parent's size of 100 by 50. kCenter gives (100 - 20) / 2
    // = 40, and kMax stands for the full height, so kMax-10 gives 50 - 10 = 40.
    EXPECT_EQ(inner->GetRect(), TRect(40, 40, 60, 50));
    EXPECT_EQ(Global("gDialogWidth"), "20");
    // The one entry left is the modal dialog's own; panel and inner were taken off again when
    // their tables were done.
    EXPECT_EQ(StackSize(), 1u);
    // Both initialisation passes ran.
    top->HitTest(TPoint(0, 0), -1);
    // The hit test above is there to provoke this warning, which a window whose initialisation is
    // unfinished would log.
    EXPECT_EQ(ReadLog().find("being used before"), std::string::npos);
    EXPECT_FALSE(inner->GetFlags() & (TWindow::kInitPending | TWindow::kPostInitPending));
}

TEST_F(WindowScriptTest, AnUnknownClassIsLoggedAndLeavesTheCreationStackBalanced) {
    Run("PushModal('dialog')");
    ASSERT_EQ(StackSize(), 1u);
    // The chunk itself succeeds: an unknown class is reported in the log and does not raise a Lua
    // error.
    Run("DoWindow{ typename='Nope', Window{ name='child', w=5, h=5 } }");
    EXPECT_EQ(StackSize(), 1u);
    EXPECT_EQ(script->GetCreationParent(), manager->GetTopModal());
    EXPECT_NE(ReadLog().find("cannot create a window of class 'Nope'"), std::string::npos);
    // Its children went into the current parent.
    EXPECT_NE(manager->GetTopModal()->FindChildWindow("child", 1), nullptr);
}

TEST_F(WindowScriptTest, ARefusedWindowIsReplacedByAPlainOne) {
    script->RegisterWindowType("Refuser", &Refuser::Create);
    Run("PushModal('dialog'); MakeDialog{ Refuser{ name='r', w=30, h=40 } }");
    TWindow* r = manager->GetTopModal()->FindChildWindow("r", 1);
    // The replacement takes over the name and size from the description, so scripts can still find
    // it.
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->GetTypeName(), "TWindow");
    EXPECT_EQ(r->GetClientRect(), TRect(0, 0, 30, 40));
    manager->DestroyPendingWindows();
}

TEST_F(WindowScriptTest, PostMessageTakesOnlyMessagesMadeForIt) {
    Run("PushModal('dialog')");
    // These are a table with the right fields, a userdata with a metatable of its own, and a
    // string. Each is refused with a log line and no Lua error, so all three calls are reached
    // within one chunk.
    Run("PostMessage({ type = 3, name = 'forged' })\n"
        "PostMessage(newproxy(true))\n"
        "PostMessage('text')");
    EXPECT_EQ(manager->GetQueuedMessageCount(), 0);
    EXPECT_EQ(Count(ReadLog(), "ERROR: PostMessage expects a message"), 3);

    Run("PostMessage(CreateNamedMessage(1001, 'hello'))");
    EXPECT_EQ(manager->GetQueuedMessageCount(), 1);
    manager->ProcessMessages();
    EXPECT_EQ(messages, (TLog{"1001:hello"}));
}

TEST_F(WindowScriptTest, MessagesNobodyTakesReachTheScriptAsMessageValues) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 100, 100));
    auto* button = Add(dialog, "button", TRect(0, 0, 10, 10));
    manager->PostMessage(new TMessage(kButtonPress, "ok", button));
    manager->ProcessMessages();
    // A message made by the script comes back as the same value.
    Run("PostMessageToParent(CreateNamedMessage(1002, 'back'))");
    manager->ProcessMessages();
    // Lists the queue in order of arrival. Emptying it leaves the message values unreferenced, so
    // the forced collection can take them while the windows still exist.
    Run("local parts = {}\n"
        "for _, m in ipairs(gMessageQueue) do table.insert(parts, m.type .. ':' .. m.name) end\n"
        "result = table.concat(parts, ',')\n"
        "gMessageQueue = {}\n"
        "collectgarbage()");
    EXPECT_EQ(Global("result"), "3:ok,1002:back");
    // A close message carries the name of the dialog on top, so it closes that one, and it names
    // no other window.
    Run("close = CreateCloseMessage(); result = close.type .. ':' .. close.name .. ':' .. "
        "tostring(close.other)");
    EXPECT_EQ(Global("result"), "1:dialog:nil");
}

TEST_F(WindowScriptTest, AModalWindowsFocusWindowIsOfferedTheBoxedMessage) {
    class TypeRecorder : public TWindow {
    public:
        bool OnMessage(TMessage* m) override {
            // The text is copied because the message need not outlive the call.
            seen = m->GetTypeName();
            kind = m->GetKind();
            return true;
        }
        std::string seen;
        int kind = 0;
    };
    auto* lower = PushDialog("lower", TRect(0, 0, 300, 300));
    auto* focus = new TypeRecorder();
    lower->AddChild(focus, false);
    lower->SetFocusWindow(focus);
    PushDialog("upper", TRect(0, 0, 100, 100));
    log.clear();
    // The parent here is the modal window beneath the top one, so the message goes to lower and
    // passes upper by. Lower logs it first, then its focus window is offered it.
    Run("PostMessageToParent(CreateNamedMessage(1004, 'via-focus'))");
    manager->ProcessMessages();
    EXPECT_EQ(log, (TLog{"lower:msg:via-focus"}));
    // The handler must see a plain TMessage with its own kind, not the script's wrapper around it.
    EXPECT_EQ(focus->seen, "TMessage");
    EXPECT_EQ(focus->kind, 1004);
}

// The script's main loop keeps a message it received and posts it again on request. Posted
// while its window lives, it starts at that window; posted after the window was destroyed, it
// names no window any more and is routed like any window-less message.
TEST_F(WindowScriptTest, AMessageKeptByTheScriptDoesNotOutliveItsWindow) {
    // A function returned by a chunk becomes the script's main loop. It starts at once and stops
    // in its first WaitForMessage, which is why the status is already waiting after Run.
    Run("return function()\n"
        "  while true do\n"
        "    local m = WaitForMessage()\n"
        "    if m and m.type == kButtonPress then gKept = m\n"
        "    elseif m and m.name == 'repost' then PostMessage(gKept) end\n"
        "  end\n"
        "end");
    ASSERT_EQ(script->GetCoroutineStatus(), TWindowScript::kWaiting);
    auto* dialog = PushDialog("dialog", TRect(0, 0, 100, 100));
    auto* button = Add(dialog, "button", TRect(0, 0, 10, 10));
    // ProcessMessages also delivers what the main loop posts while it runs, so one call covers
    // both the request and the message posted again.
    auto deliver = [this](TMessage* message) {
        manager->PostMessage(message);
        manager->ProcessMessages();
    };
    deliver(new TMessage(kButtonPress, "ok", button));
    log.clear();
    deliver(new TMessage(kUserMessageBase, "repost", dialog));
    // The request arrives first. The kept message then starts at button, which leaves it, and
    // bubbles up to the dialog.
    EXPECT_EQ(log, (TLog{"dialog:msg:repost", "button:msg:ok", "dialog:msg:ok"}));

    dialog->RemoveChild(button);
    manager->SafeDestroyWindow(button);
    manager->DestroyPendingWindows();
    log.clear();
    deliver(new TMessage(kUserMessageBase, "repost", dialog));
    // With button gone the kept message has no window to start at, so the dialog sees the request
    // but not the 'ok' that bubbled to it before.
    EXPECT_EQ(log, (TLog{"dialog:msg:repost"}));
    EXPECT_EQ(messages, (TLog{"3:ok"}));
    EXPECT_EQ(script->GetCoroutineStatus(), TWindowScript::kWaiting);
}

// A button command that fails is reported, and the main loop goes on answering: the next
// commands run, also one that itself waits for a message.
TEST_F(WindowScriptTest, AFailingButtonCommandLeavesTheMainLoopRunning) {
    Run("PushModal('dialog')\n"
        "MakeDialog{ Button{ name='bad', w=20, h=10, command=function() error('boom') end },\n"
        "  Button{ name='good', w=20, h=10, command=function() gGood = (gGood or 0) + 1 end },\n"
        "  Button{ name='wait', w=20, h=10, command=function() gInner = WaitForMessage().name end } }");
    // This loop throws away what it receives; it only has to be waiting again after each command.
    Run("return function() while true do WaitForMessage() end end");
    ASSERT_EQ(script->GetCoroutineStatus(), TWindowScript::kWaiting);
    // The assertion leaves only the lambda. Click and one round of messages together carry both
    // the command and the press message that follows it.
    auto press = [this](const char* name) {
        auto* button = CheckedCast<TButton>(manager->GetTopModal()->FindChildWindow(name, 1));
        ASSERT_NE(button, nullptr) << name;
        button->Click();
        manager->ProcessMessages();
    };

    press("bad");
    // The error is logged once and stays within the command; the main loop's coroutine is not
    // ended by it.
    EXPECT_EQ(Count(ReadLog(), "boom"), 1);
    EXPECT_EQ(script->GetCoroutineStatus(), TWindowScript::kWaiting);
    press("good");
    press("bad");
    press("good");
    EXPECT_EQ(Global("gGood"), "2");

    // The press message that follows the command is the one the command's own wait gets.
    press("wait");
    EXPECT_EQ(Global("gInner"), "wait");
    // Shows that the main loop gets its turn again after a command has waited on its own: the
    // count goes from 2 to 3.
    press("good");
    EXPECT_EQ(Global("gGood"), "3");
}

TEST_F(WindowScriptTest, StackAndLookupFunctionsActOnTheTopModalWindow) {
    Run("PushModal('one'); PushModal('two')\n"
        "MakeDialog{ Window{ name='field', w=10, h=10 }, Window{ name='gone', w=10, h=10 } }\n"
        "depth = GetWindowDepth()\n"
        "RealSetFocus('field')");
    // The root screen counts as well: screen, 'one' and 'two' make 3.
    EXPECT_EQ(Global("depth"), "3");
    EXPECT_EQ(manager->GetFocus()->GetName(), str("field"));
    Run("RealSetFocus('nobody'); hidden = tostring(SetWindowVisible('field', false)); missing = "
        "tostring(SetWindowVisible('x', true))");
    // Asking for an unknown name does not keep the old focus but clears it.
    EXPECT_EQ(manager->GetFocus(), nullptr);
    EXPECT_EQ(Global("hidden"), "true");
    // SetWindowVisible reports whether the window was found, not whether it is visible: hiding
    // 'field' gave true.
    EXPECT_EQ(Global("missing"), "false");
    EXPECT_FALSE(manager->GetTopModal()->FindChildWindow("field", 1)->IsShown());

    Run("DestroyWindow('gone'); _RegisterHotkey('ctrl-g', 'field'); SetPosition('field', kMax - 10, "
        "kCenter)");
    TModalWindow* top = manager->GetTopModal();
    // A destroyed window can no longer be found by name at once, before any pending windows are
    // deleted.
    EXPECT_EQ(top->FindChildWindow("gone", 1), nullptr);
    // Registered as 'ctrl-g' and looked up as "Ctrl-G": the case of the key name does not matter.
    EXPECT_EQ(top->GetHotKeyButton("Ctrl-G"), str("field"));
    // The dialog is 640 by 480 and the window 10 by 10, so x is 640 - 10 = 630 and y is (480 - 10)
    // / 2 = 235.
    EXPECT_EQ(top->FindChildWindow("field", 1)->GetRect(), TRect(630, 235, 640, 245));

    Run("ClearModalChildren()");
    EXPECT_TRUE(top->GetChildren().IsEmpty());
    // Naming a window deeper in the stack pops it and what lies above it, so 'two' goes along with
    // 'one'. The creation parent has to follow, or later descriptions would fill a closed window.
    Run("DoPopModal('one')");
    EXPECT_EQ(manager->GetTopModal(), screen);
    EXPECT_EQ(script->GetCreationParent(), screen);
}

TEST_F(WindowScriptTest, LabelsAreReadAndWrittenByName) {
    Run("PushModal('dialog')\n"
        "MakeDialog{ Text{ name='title', w=100, h=20 }, Window{ name='plain', w=5, h=5 } }\n"
        "SetLabel('title', 'Hello')\n"
        "a = GetLabel('title'); b = GetLabel('plain'); c = GetLabel('ok')");
    EXPECT_EQ(Global("a"), "Hello");
    // GetLabel reports failure in the returned text and not by a Lua error. A window of the wrong
    // kind and a name that is not found give different texts.
    EXPECT_EQ(Global("b"), "plain_is_not_a_TText_window_or_TButton");
    EXPECT_EQ(Global("c"), "ok_is_not_found");
    EXPECT_EQ(StackSize(), 1u);
}

TEST_F(WindowScriptTest, ButtonsAreMadeAndDrivenFromScripts) {
    // Only 'opt' is made with type=1 and switched on; 'ok' keeps the default type and reads as
    // off.
    Run("PushModal('dialog')\n"
        "MakeDialog{ Button{ name='ok', default=true, w=20, h=10 }, Button{ name='opt', type=1, w=20, h=10 } "
        "}\n"
        "SetButtonToggleState('opt', true)\n"
        "on = tostring(GetButtonToggleState('opt')); off = tostring(GetButtonToggleState('ok'))\n"
        "SetCommand('opt', function() end)");
    EXPECT_EQ(Global("on"), "true");
    EXPECT_EQ(Global("off"), "false");
    // These class names have creators from the start, without a call to RegisterWindowType.
    for (const char* name : {"Slider", "Bitmap", "Button", "Text", "TextEdit", "Window"})
        EXPECT_NE(script->FindWindowCreator(str(name)), nullptr) << name;
    TWindow* ok = manager->GetTopModal()->FindChildWindow("ok", 1);
    ASSERT_NE(ok, nullptr);
    EXPECT_STREQ(ok->GetTypeName(), "TButton");

    // Enter presses the default button: its press message reaches the script after the
    // default action that bubbled at once.
    Key(kEventChar, 13);
    Run("local parts = {}\n"
        "for _, m in ipairs(gMessageQueue) do table.insert(parts, m.type .. ':' .. m.name) end\n"
        "result = table.concat(parts, ',')");
    // The default action (type 2) comes first because it bubbles directly, while the press of 'ok'
    // (type 3) waits in the message queue.
    EXPECT_EQ(Global("result"), "2:,3:ok");
}

TEST_F(WindowScriptTest, PlaySoundPlaysTheNamedSoundOnce) {
    TTestSounds sounds;
    sounds.Add("ding.ogg");
    // The script gives the bare name and the sound is found as "ding.ogg". An unknown name plays
    // nothing and does not fail the chunk.
    Run("PlaySound('ding'); PlaySound('missing')");
    EXPECT_EQ(sounds.Played(), TLog{"ding.ogg"});
}

// Script calls made from inside a window's handler while an event is dispatched.
TEST_F(WindowScriptTest, ScriptsMayChangeWindowsFromInsideAHandler) {
    Run("PushModal('dialog'); MakeDialog{ Window{ name='target', w=50, h=50 } }");
    auto* probe = Add(manager->GetTopModal(), "probe", TRect(0, 0, 100, 100));
    // The chunk pops the dialog that holds probe while probe's own handler is still running, so
    // the dispatch must not rely on that dialog being on the stack afterwards.
    probe->action = [&](const std::string& what) {
        if (what != "down") return;
        script->DoLuaString("DestroyWindow('target')\n"
                            "PostMessage(CreateNamedMessage(1003, 'during'))\n"
                            "DoPopModal('dialog')\n"
                            "PushModal('after')\n"
                            "MakeDialog{ Window{ name='fresh', w=5, h=5 } }");
    };
    Send(kEventMouseDown, 10, 10);
    // The release comes after the pressed window's dialog was popped and must cope with the new
    // stack.
    Send(kEventMouseUp, 10, 10);
    EXPECT_EQ(manager->GetTopModal()->GetName(), str("after"));
    EXPECT_NE(manager->GetTopModal()->FindChildWindow("fresh", 1), nullptr);
    // Searched for instead of compared as a whole list, since the mouse events may post messages
    // of their own.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "1003:during"), messages.end());
}

// Numbers no screen could hold (a script's 1e12 or 1/0) are laid out within the layout's limit
// instead of overflowing its sums.
TEST_F(WindowScriptTest, PositionsAndSizesBeyondAnyScreenAreClamped) {
    // 1e12 is beyond a 32-bit int and 1/0 is infinity in Lua. The values cover positions, sizes,
    // offsets from kMax, a negative width, a font size and a message type. SetPosition then moves
    // 'ok' once more, so that path is checked with an existing window too.
    Run("PushModal('dialog')\n"
        "MakeDialog{ name='dlg', w=1e12, h=1/0,\n"
        "  Window{ name='far', x=1/0, y=kMax+1e9, w=-1e12, h=kMax+1e12 },\n"
        "  Window{ name='centred', x=kCenter, y=-1/0, w=1e300, h=20 },\n"
        "  Button{ name='ok', x=20, y=20/0, w=100, h=40 },\n"
        "  Text{ name='big', w=10, h=10, label='#big', font={ 'x', 1e12, { 1, 1, 1, 1 } } },\n"
        "}\n"
        "SetPosition('ok', 1e12, -1/0)\n"
        "gMessage = CreateNamedMessage(1e12, 'huge')");
    TModalWindow* top = manager->GetTopModal();
    ASSERT_NE(top, nullptr);
    for (const char* name : {"far", "centred", "ok", "big"}) {
        const TWindow* window = top->FindChildWindow(name, 1);
        ASSERT_NE(window, nullptr) << name;
        const TRect rect = window->GetRect();
        // An edge is a position plus a size, each limited separately, so the bound is a multiple
        // of the limit and not the limit itself.
        for (int edge : {rect.left, rect.top, rect.right, rect.bottom})
            EXPECT_LE(std::abs(edge), 8 * TWindow::kLayoutLimit) << name;
    }
}

} // namespace
} // namespace TS50::test
