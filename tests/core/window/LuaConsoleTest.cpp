/*
 * Offers events directly to a Lua console and checks which it keeps from the game, where the focus
 * goes and what its output holds. Cheat mode must be on before Open, which creates a hidden
 * window; F4 then shows and hides it. Enter puts a line into the edit field and confirms it, the
 * line runs in the window script, and Output reads back the echo together with whatever the script
 * printed.
 */
#include "core/script/TWindowScript.h"
#include "core/system/Settings.h"
#include "core/system/TKeyCode.h"
#include "core/window/TLuaConsole.h"
#include "core/window/TLuaConsoleWindow.h"
#include "core/window/TTextEdit.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/core/window/WindowTestSupport.h"

#include <string>

namespace TS50::test {
namespace {

constexpr int kF4 = kKeyF1 + 3;

// A console of its own per test over a window manager with the window script.
class LuaConsoleTest : public ScriptedWindowTest {
protected:
    void SetUp() override {
        ScriptedWindowTest::SetUp();
        script->RegisterWindowType("TextEdit", &TTextEdit::Create);
    }
    void TearDown() override {
        ScriptedWindowTest::TearDown();
        SetSetting("cheatmode", "0");
    }

    // The ASSERT here ends only this helper, not the test that called it.
    void OpenInCheatMode() {
        SetSetting("cheatmode", "1");
        console.Open(640, 480);
        ASSERT_TRUE(console.GetWindow());
    }
    // Answers whether the console took the event; false means that it passes on to the game.
    bool Offer(int kind, int value = 0, int modifiers = 0) {
        TEvent event;
        event.kind = kind;
        event.value = value;
        event.modifiers = modifiers;
        return console.HandleEvent(event);
    }
    TTextEdit* EditField() {
        return CheckedCast<TTextEdit>(console.GetWindow()->FindChildWindow("editfield", -1));
    }
    // Types a line into the edit field and confirms it.
    void Enter(const char* line) {
        EditField()->SetText(line);
        // Character 13 is the carriage return. The console has to take it, unlike ordinary
        // characters, which it lets through.
        EXPECT_TRUE(Offer(kEventChar, 13));
    }
    std::string Output() { return console.GetOutputText().CStr(); }

    TLuaConsole console;
};

TEST_F(LuaConsoleTest, WithoutCheatModeThereIsNoConsoleAndF4PassesThrough) {
    SetSetting("cheatmode", "0");
    console.Open(640, 480);
    EXPECT_EQ(console.GetWindow(), nullptr);
    EXPECT_FALSE(Offer(kEventKeyDown, kF4));
    EXPECT_FALSE(console.IsOpen());
}

TEST_F(LuaConsoleTest, F4ShowsAndHidesTheConsoleAndMovesTheFocus) {
    TWindow* game = Add(screen, "game", TRect(0, 0, 10, 10));
    manager->SetFocus(game);
    OpenInCheatMode();
    EXPECT_FALSE(console.GetWindow()->IsShown());
    ASSERT_TRUE(EditField());

    EXPECT_FALSE(Offer(kEventKeyDown, kF4, kModAlt)); // Alt+F4 is the game's
    EXPECT_FALSE(console.IsOpen());

    EXPECT_TRUE(Offer(kEventKeyDown, kF4));
    EXPECT_TRUE(console.IsOpen());
    EXPECT_TRUE(console.GetWindow()->IsShown());
    EXPECT_EQ(manager->GetFocus(), EditField());

    EXPECT_TRUE(Offer(kEventKeyDown, kF4));
    EXPECT_FALSE(console.IsOpen());
    EXPECT_FALSE(console.GetWindow()->IsShown());
    // The console remembers the window that had the focus when it opened and gives the focus back
    // on closing.
    EXPECT_EQ(manager->GetFocus(), game);
}

TEST_F(LuaConsoleTest, AWindowDestroyedWhileTheConsoleIsOpenDoesNotGetTheFocusBack) {
    TWindow* game = Add(screen, "game", TRect(0, 0, 10, 10));
    manager->SetFocus(game);
    OpenInCheatMode();
    ASSERT_TRUE(Offer(kEventKeyDown, kF4));
    // The window is really gone once the pending ones are destroyed, so a plain remembered pointer
    // would dangle when the console closes.
    manager->SafeDestroyWindow(game);
    manager->DestroyPendingWindows();

    ASSERT_TRUE(Offer(kEventKeyDown, kF4));
    EXPECT_FALSE(console.IsOpen());
    EXPECT_EQ(manager->GetFocus(), nullptr);
}

TEST_F(LuaConsoleTest, WhileOpenLeftButtonAndMovesAreKeptFromTheGameButNotTheWheel) {
    OpenInCheatMode();
    EXPECT_FALSE(Offer(kEventMouseDown)); // closed: everything passes
    Offer(kEventKeyDown, kF4);
    EXPECT_TRUE(Offer(kEventMouseDown));
    EXPECT_TRUE(Offer(kEventMouseUp));
    EXPECT_TRUE(Offer(kEventMouseMove));
    EXPECT_FALSE(Offer(kEventMouseButton, kWheelForward));
    EXPECT_FALSE(Offer(kEventKeyDown, kKeyF1));
    // Characters are let through even while the console is open; typed text reaches the edit field
    // through the focus instead.
    EXPECT_FALSE(Offer(kEventChar, 'a'));
}

TEST_F(LuaConsoleTest, ATypedLineIsEchoedAndRunAndItsPrintsAppear) {
    OpenInCheatMode();
    Offer(kEventKeyDown, kF4);
    Enter("print(\"a\", 1, \"b\") gRan = 1");
    EXPECT_EQ(script->GetGlobalNumber("gRan"), 1.0);
    EXPECT_EQ(EditField()->GetText(), str(""));
    Enter("=1+1");
    // The transcript starts with "test", then has each line as typed followed by its output. The
    // three print arguments are joined by single spaces, and a line starting with "=" shows the
    // value of its expression, here 2.
    EXPECT_EQ(Output(), "test\nprint(\"a\", 1, \"b\") gRan = 1\na 1 b\n=1+1\n2");
}

TEST_F(LuaConsoleTest, DebugOutputErrorsAndTablesReachTheConsole) {
    OpenInCheatMode();
    Offer(kEventKeyDown, kF4);
    Enter("DebugOut('hello')");
    EXPECT_NE(Output().find("\nhello"), std::string::npos);
    Enter("p({ 7 })");
    EXPECT_NE(Output().find("Dump Table:"), std::string::npos);
    Enter("error('broken line')");
    EXPECT_NE(Output().find("broken line"), std::string::npos);
}

TEST_F(LuaConsoleTest, AttachingAScriptAgainRoutesItsOutputOnce) {
    OpenInCheatMode();
    console.Attach(script, "windows");
    Offer(kEventKeyDown, kF4);
    Enter("DebugOut('once')");
    // The newline in the pattern leaves out the echoed command, where "once" follows a quote, so
    // only real output is counted. Routing on top of an earlier routing would give 2.
    EXPECT_EQ(Count(Output(), "\nonce"), 1);

    // Output functions put back by someone else are routed again.
    Enter("DebugOut = function() end");
    // The script has replaced DebugOut with an empty function, so Attach must notice that its
    // routing is gone and not rely on having attached this script before.
    console.Attach(script, "windows");
    Enter("DebugOut('again')");
    EXPECT_EQ(Count(Output(), "\nagain"), 1);
}

// With the window script's main loop waiting, a typed line runs as a command inside it: one that
// fails is reported in the console and the log, and the next line still runs.
TEST_F(LuaConsoleTest, AFailingLineLeavesTheScriptLoopRunning) {
    // The chunk returns a function that becomes the script's main loop; it must already be waiting
    // for a message before the first line is typed.
    ASSERT_EQ(script->DoLuaString("return function() while true do WaitForMessage() end end"), 0);
    ASSERT_EQ(script->GetCoroutineStatus(), TWindowScript::kWaiting);
    OpenInCheatMode();
    Offer(kEventKeyDown, kF4);
    Enter("error('broken line')");
    // Lua's error puts the chunk name and line number before the message. Looking for ":1:"
    // therefore finds the report and not the echo of the typed line.
    EXPECT_NE(Output().find(":1: broken line"), std::string::npos);
    EXPECT_NE(ReadLog().find(":1: broken line"), std::string::npos);
    // The error must end the command alone: had it spread into the loop, the coroutine would no
    // longer be waiting.
    EXPECT_EQ(script->GetCoroutineStatus(), TWindowScript::kWaiting);
    Enter("gRan = 1");
    EXPECT_EQ(script->GetGlobalNumber("gRan"), 1.0);
}

} // namespace
} // namespace TS50::test
