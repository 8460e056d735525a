/*
 * Drives a TWindowScript through its Lua state, with the window functions replaced by Lua fakes
 * that log their calls. Most tests start a main coroutine, then move it on by delivering messages,
 * running frames or advancing the clock gNow, and read the outcome back from Lua globals. What
 * they pin down is order: whether a message, command or call runs at once, waits in a queue or is
 * dropped, given what the coroutine is doing at that moment. The later tests cover the Lua helper
 * functions, game state bindings and timeline key frames that share the same Lua state.
 */
#include "ScriptTestSupport.h"

#include "core/script/GameStateLua.h"
#include "core/script/TLuaFunction.h"
#include "core/script/TWindowScript.h"
#include "core/sprite/T2dAnimationInstance.h"
#include "core/sprite/TKeyFramedAnimation.h"
#include "core/sprite/TTimelineScript.h"
#include "core/system/Settings.h"
#include "core/system/TGameState.h"

#include <memory>
#include <string>

namespace TS50::test {
namespace {

// Stand-ins for the window functions, recording what the library asks of them.
const char* const kFakeWindows = R"lua(
calls = {}
local function record(text) table.insert(calls, text) end
modals = {}
function PushModal(name) table.insert(modals, name); record('push ' .. name); return name end
function DoPopModal(name) record('pop ' .. name) end
function DoFitToChildren() record('fit') end
function ClearModalChildren() record('clear') end
function GetWindowDepth() return #modals end
function CreateCloseMessage() return { type = kCloseWindow, name = modals[#modals] } end
function PostMessage(m) record('post ' .. m.name) end
function GenericCreate(t) record('create ' .. tostring(t.typename)) end
function PostCreate(t, typename) record('postcreate ' .. typename) end
function SetWindowName(name) record('name ' .. name) end
function UpdateWindow() end
function ImageLoaded() return false end
function _Unload(file, group) record('unload ' .. file .. ':' .. group) end
function DebugOut(text) record('debug ' .. text) end
function Log() return table.concat(calls, ', ') end
)lua";

class TWindowScriptTest : public ScriptTest {
protected:
    // The fakes are loaded after the script is constructed, so they replace any global of the same
    // name defined by then. Their chunk returns no function, so no main coroutine exists until a
    // test calls Start. A failed assertion here keeps the test body from running.
    void SetUp() override {
        ScriptTest::SetUp();
        script = std::make_unique<TWindowScript>();
        ASSERT_EQ(script->DoLuaString(kFakeWindows), 0);
    }

    // Starts the main coroutine from a chunk that returns its function.
    void Start(const char* mainloop) { ASSERT_EQ(script->DoLuaString(mainloop), 0); }

    // Returns a pusher that leaves one table, with type and name, on top of the Lua stack. The
    // name is captured as a pointer, so its text must stay alive until the pusher has run.
    static TWindowScript::TMessagePusher Message(int type, const char* name) {
        return [type, name](lua_State* L) {
            lua_newtable(L);
            lua_pushnumber(L, type);
            lua_setfield(L, -2, "type");
            lua_pushstring(L, name);
            lua_setfield(L, -2, "name");
        };
    }

    // luaL_loadstring compiles the text without running it and leaves the function on top of the
    // stack, where TLuaFunction finds it. The text must be valid Lua, because a syntax error would
    // leave a message there instead.
    std::unique_ptr<TLuaFunction> Function(const char* text) {
        lua_State* L = script->GetLuaState();
        luaL_loadstring(L, text);
        return std::make_unique<TLuaFunction>(L);
    }

    std::string Got() { return Global(*script, "got"); }
    std::string Calls() {
        // The log goes through a global because DoLuaString hands back only a status. While the
        // coroutine is busy in a plain yield this text would be queued instead of run, so call it
        // when the coroutine is waiting or has ended.
        script->DoLuaString("callLog = Log()");
        return Global(*script, "callLog");
    }

    std::unique_ptr<TWindowScript> script;
};

// The main loop most tests run: every message's name (or "nil") is appended to "got".
const char* const kRecordingLoop = R"lua(
got = ''
return function()
  while true do
    local m = WaitForMessage()
    got = got .. (m and m.name or 'nil') .. ' '
  end
end)lua";

TEST_F(TWindowScriptTest, MessagesPostedWhileBusyComeBackNewestFirst) {
    Start(R"lua(
got = ''
return function()
  coroutine.yield() -- busy for a frame
  for i = 1, 3 do
    local m = WaitForMessage()
    got = got .. (m and m.name or 'nil') .. ' '
  end
end)lua");
    // A plain coroutine.yield does not count as waiting for a message, so the two deliveries below
    // are queued and resume nothing.
    EXPECT_NE(script->GetCoroutineStatus(), TWindowScript::kWaiting);
    script->Deliver(Message(3, "first"), nullptr);
    script->Deliver(Message(3, "second"), nullptr);
    Frame(*script);
    // One frame serves two waits: each takes the newest queued message, "second" and then "first".
    // The third wait finds the queue empty and suspends, and the next frame ends it with nil.
    EXPECT_EQ(Got(), "second first ");
    Frame(*script);
    EXPECT_EQ(Got(), "second first nil ");
}

TEST_F(TWindowScriptTest, WaitingCoroutineRunsOncePerFrameAndWakesOnMessages) {
    Start(kRecordingLoop);
    EXPECT_EQ(script->GetCoroutineStatus(), TWindowScript::kWaiting);
    EXPECT_EQ(Got(), "");
    Frame(*script);
    EXPECT_EQ(Got(), "nil ");
    script->Deliver(Message(3, "ok"), nullptr);
    // No frame runs between the delivery and this check: Deliver itself resumes a waiting
    // coroutine, which handles the message and waits again before Deliver returns.
    EXPECT_EQ(Got(), "nil ok ");
    Frame(*script);
    EXPECT_EQ(Got(), "nil ok nil ");
}

TEST_F(TWindowScriptTest, CommandWithAMessageRunsFirstAndTheMessageFollows) {
    Start(kRecordingLoop);
    auto command = Function("got = got .. 'command '; return 'result'");
    script->Deliver(Message(3, "ok"), command.get());
    EXPECT_EQ(Got(), "command ok ");
    // What the command returns is left in the global gYieldResult.
    EXPECT_EQ(Global(*script, "gYieldResult"), "result");
}

TEST_F(TWindowScriptTest, CommandAndMessageQueueWhileBusy) {
    Start(R"lua(
got = ''
return function()
  coroutine.yield()
  got = 'later '
  while true do
    local m = WaitForMessage()
    got = got .. (m and m.name or 'nil') .. ' '
  end
end)lua");
    auto command = Function("got = got .. 'command '");
    script->Deliver(Message(3, "queued"), command.get());
    Frame(*script);
    // The first wait takes the queued message at once and leaves the command alone, since a queued
    // command runs when a wait ends without a message.
    EXPECT_EQ(Got(), "later queued ");
    // The next wait ends without a message and runs the queued command.
    Frame(*script);
    // No "nil " follows "command ": the wait that ran the command has not returned to the loop
    // yet.
    EXPECT_EQ(Got(), "later queued command ");
}

TEST_F(TWindowScriptTest, WaitWithoutTimeOutSleepsUntilAMessageAndFlushDropsTheQueues) {
    Start(R"lua(
stage = 'start'
return function()
  local m = HandleGetMessage()
  stage = m.name
  table.insert(gMessageQueue, { name = 'dropped' })
  table.insert(gCommandQueue, function() ran = 1 end)
  FlushMessages()
  stage = 'flushed ' .. #gMessageQueue .. ' ' .. #gCommandQueue
end)lua");
    // HandleGetMessage without a time-out sets no wake-up time, so neither 5000 units on the clock
    // nor a frame resumes it.
    EXPECT_FALSE(script->IsScheduled());
    gNow += 5000;
    Frame(*script);
    EXPECT_EQ(Global(*script, "stage"), "start");
    script->Deliver(Message(3, "woken"), nullptr);
    // The stage is still "woken" because FlushMessages suspends the coroutine before it returns.
    // The next frame lets it finish, with both queues empty and the queued function never run.
    EXPECT_EQ(Global(*script, "stage"), "woken");
    gNow += 1;
    Frame(*script);
    EXPECT_EQ(Global(*script, "stage"), "flushed 0 0");
    EXPECT_EQ(Global(*script, "ran"), "");
}

TEST_F(TWindowScriptTest, TimeOutResumesWithNoMessage) {
    Start("done = 'waiting'\n"
          "return function() local m = WaitForMessage(500); done = tostring(m) end");
    // Checks both sides of the limit: at 499 the wait goes on, and at exactly 500 it ends with
    // nil. The function then returns, which leaves no coroutine.
    gNow += 499;
    Frame(*script);
    EXPECT_EQ(Global(*script, "done"), "waiting");
    gNow += 1;
    Frame(*script);
    EXPECT_EQ(Global(*script, "done"), "nil");
    EXPECT_FALSE(script->HasCoroutine());
}

TEST_F(TWindowScriptTest, PauseKeepsMessagesForLaterAndEndsOnAKeyWhenAbortable) {
    Start(R"lua(
stage = 'pausing'
return function()
  Pause(100)
  stage = 'paused'
  local m = WaitForMessage()
  stage = m.name
  Pause(1000, true)
  stage = 'aborted'
end)lua");
    // The message does not cut Pause(100) short but stays queued. Once the clock reaches 100, the
    // following WaitForMessage takes it within the same resume, so the test sees "kept" and never
    // "paused".
    script->Deliver(Message(3, "kept"), nullptr);
    Frame(*script);
    EXPECT_EQ(Global(*script, "stage"), "pausing");
    gNow += 100;
    Frame(*script);
    EXPECT_EQ(Global(*script, "stage"), "kept");
    script->Deliver(Message(4, "key:a"), nullptr);
    // The second pause ends on the delivery itself, with the clock not moved and no frame run.
    EXPECT_EQ(Global(*script, "stage"), "aborted");
}

TEST_F(TWindowScriptTest, DeferredCommandRunsOutsideTheCoroutine) {
    Start(R"lua(
return function()
  gDeferredCommand = function() return coroutine.running() == nil and 'main' or 'coroutine' end
  first = Yield()
  gDeferredCommand = function() error('deferred failure') end
  second = tostring(Yield())
  third = tostring(StartMovie('intro', false, false))
end)lua");
    // Yield runs the deferred function on the main Lua thread, where coroutine.running() is nil in
    // Lua 5.1, and returns its result. The whole loop finishes inside Start, without a frame.
    EXPECT_EQ(Global(*script, "first"), "main");
    EXPECT_EQ(Global(*script, "second"), "nil");
    // No movie player here: a movie never starts.
    EXPECT_EQ(Global(*script, "third"), "false");
    // An error in a deferred function is logged and makes Yield return nil; the coroutine carries
    // on to its next line.
    EXPECT_NE(ReadLog().find("Lua error: "), std::string::npos);
    EXPECT_NE(ReadLog().find("deferred failure"), std::string::npos);
}

TEST_F(TWindowScriptTest, CallsWhileWaitingRunOnceInsideTheLoop) {
    Start(kRecordingLoop);
    script->DoLuaString("count = 0");
    // The coroutine waits in HandleGetMessage: the call is handed to it and runs at once, once.
    EXPECT_EQ(script->DoLuaString("count = count + 1; where = coroutine.running() and 'co' or 'main'"), 0);
    EXPECT_EQ(script->GetGlobalNumber("count"), 1);
    EXPECT_EQ(Global(*script, "where"), "co");
    EXPECT_EQ(script->GetCoroutineStatus(), TWindowScript::kWaiting);
    Frame(*script);
    EXPECT_EQ(script->GetGlobalNumber("count"), 1);
    // The single "nil " comes from the frame. The two texts handed to the coroutine did not make
    // WaitForMessage return to the loop.
    EXPECT_EQ(Got(), "nil ");
}

// A function called from C++ while the loop waits runs inside it, as a text would; a queued
// command runs at the loop's next wake and may wait for messages itself.
TEST_F(TWindowScriptTest, CalledFunctionsAndQueuedCommandsRunInsideTheLoop) {
    Start(kRecordingLoop);
    ASSERT_EQ(script->DoLuaString(
                  "function Where(tag) got = got .. tag .. (coroutine.running() and ':co ' or ':main ') "
                  "end "
                  "function Waits(tag) got = got .. tag .. ' ' WaitForMessage(nil, true) "
                  "got = got .. 'woke ' end"),
              0);
    EXPECT_EQ(script->CallFunction("Where", "call"), 0);
    EXPECT_EQ(Got(), "call:co ");
    EXPECT_TRUE(script->QueueCommand("Waits", "queued"));
    EXPECT_EQ(Got(), "call:co ") << "queued, not run";
    // The message wakes the loop, but the queued command runs first and starts a wait of its own,
    // so "wake" is held back until the command is done.
    script->Deliver(Message(3, "wake"), nullptr);
    EXPECT_EQ(Got(), "call:co queued ");
    // The command's inner wait consumes this message, which is why "inner" does not show up in the
    // text. The command then ends and the held "wake" reaches the loop.
    script->Deliver(Message(3, "inner"), nullptr);
    EXPECT_EQ(Got(), "call:co queued woke wake ");
    EXPECT_EQ(ReadLog().find("Lua error"), std::string::npos) << ReadLog();
}

TEST_F(TWindowScriptTest, CallsWhileBusyWaitInTheCommandQueue) {
    Start(R"lua(
count = 0
return function()
  coroutine.yield()
  WaitForMessage()
  WaitForMessage()
end)lua");
    script->DoLuaString("count = count + 1");
    EXPECT_EQ(script->GetGlobalNumber("count"), 0);
    lua_State* L = script->GetLuaState();
    // The queue is read through the C API because a DoLuaString call would itself be queued while
    // the coroutine is busy.
    lua_getglobal(L, "gCommandQueue");
    EXPECT_EQ(lua_objlen(L, -1), 1u);
    lua_pop(L, 1);
    Frame(*script); // reaches the first wait
    EXPECT_EQ(script->GetGlobalNumber("count"), 0);
    Frame(*script); // the wait ends without a message: the queued command runs
    EXPECT_EQ(script->GetGlobalNumber("count"), 1);
}

TEST_F(TWindowScriptTest, ErrorInTheMainLoopEndsItAndMessagesQueueUp) {
    Start("return function() WaitForMessage(); error('main loop broke') end");
    Frame(*script);
    EXPECT_FALSE(script->HasCoroutine());
    EXPECT_NE(ReadLog().find("main loop broke"), std::string::npos);
    script->Deliver(Message(3, "late"), nullptr);
    // With the coroutine gone, this text runs directly, while the delivered message stays in
    // gMessageQueue with nobody to take it.
    script->DoLuaString("queued = #gMessageQueue");
    EXPECT_EQ(script->GetGlobalNumber("queued"), 1);
}

TEST_F(TWindowScriptTest, ModalDialogsAnswerTheirReturnValue) {
    std::string dialog = WriteScript("dialog.lua", "CloseWindow('yes')\n");
    // The paths are pasted into single-quoted Lua strings below, so they must contain no quote or
    // backslash.
    std::string swap = WriteScript("swap.lua", "coroutine.yield() swapped = 1\n");
    Start(("return function()\n"
           "  answer = DoModal('" +
           dialog +
           "')\n"
           "  left = tostring(gReturnValue)\n"
           "  SwapToModal('" +
           swap +
           "')\n"
           "end")
              .c_str());
    // CloseWindow runs while the dialog script loads, so its post comes before the fit. The fake
    // PostMessage only records, which leaves DoModal waiting until the test delivers the close
    // message itself.
    EXPECT_EQ(Calls(), "push " + dialog + ", post " + dialog + ", fit");
    // A close message naming another window does not end DoModal; the next one carries the
    // dialog's name and does.
    script->Deliver(Message(6, "other"), nullptr);
    script->Deliver(Message(6, dialog.c_str()), nullptr);
    EXPECT_EQ(Global(*script, "answer"), "yes");
    // DoModal has cleared gReturnValue by the time it returns, so one dialog's answer cannot be
    // taken for the next one's.
    EXPECT_EQ(Global(*script, "left"), "nil");
    // The swapped-in dialog script may wait at its top level.
    EXPECT_EQ(script->GetGlobalNumber("swapped"), 0);
    Frame(*script);
    EXPECT_EQ(script->GetGlobalNumber("swapped"), 1);
    EXPECT_NE(Calls().find("clear, fit"), std::string::npos);
}

TEST_F(TWindowScriptTest, ClosedModalIsRememberedForALaterWait) {
    Start(R"lua(
stage = 0
return function()
  WaitForCloseMessage('a')
  stage = 1
  WaitForCloseMessage('b')
  stage = 2
end)lua");
    // The close of "b" arrives during the wait for "a": it does not end that wait, but it is kept.
    // The later wait for "b" then needs one frame and no second message.
    script->Deliver(Message(6, "b"), nullptr);
    EXPECT_EQ(script->GetGlobalNumber("stage"), 0);
    script->Deliver(Message(6, "a"), nullptr);
    EXPECT_EQ(script->GetGlobalNumber("stage"), 1);
    Frame(*script);
    EXPECT_EQ(script->GetGlobalNumber("stage"), 2);
}

TEST_F(TWindowScriptTest, DialogAndSplashEdgeCases) {
    Start(R"lua(
return function()
  DisplayDialog({})
  DisplaySplash(nil, nil, 1000)
  finished = 1
end)lua");
    // Both calls return within Start. The empty dialog is refused with a debug line, and the
    // splash is pushed and popped without the clock moving by its 1000.
    EXPECT_EQ(script->GetGlobalNumber("finished"), 1);
    EXPECT_NE(Calls().find("debug DisplayDialog called with empty script; aborting, "), std::string::npos);
    EXPECT_NE(Calls().find("push DisplaySplash, "), std::string::npos);
    EXPECT_NE(Calls().find("pop DisplaySplash"), std::string::npos);
}

TEST_F(TWindowScriptTest, WindowClassConstructorsTakeTheNameAsAValue) {
    static int made = 0;
    // The unary plus turns the lambda into a plain function pointer, which can be compared with
    // what FindWindowCreator returns. Such a lambda cannot capture, hence the static counter.
    auto creator = +[]() -> TWindow* {
        ++made;
        return nullptr;
    };
    // If this name were pasted into Lua source, its quote and parenthesis would close the call and
    // run the assignment to injected. That global staying unset shows the name travels as a value.
    const char* odd = "Odd'); injected = 1 --";
    script->RegisterWindowType(str(odd), creator);
    EXPECT_EQ(script->FindWindowCreator(str(odd)), creator);
    EXPECT_EQ(script->FindWindowCreator(str("Missing")), nullptr);
    ASSERT_EQ(script->DoLuaString("function Creating(name, t) created = name end\n"
                                  "t = { x = 1 }\n"
                                  "f = _G[\"Odd'); injected = 1 --\"](t)\n"
                                  "kind = type(f)"),
              0);
    EXPECT_EQ(Global(*script, "injected"), "");
    EXPECT_EQ(Global(*script, "created"), odd);
    EXPECT_EQ(Global(*script, "kind"), "function");
    script->DoLuaString("typename = t.typename");
    // The constructor writes the type name into the caller's own table, not into a copy.
    EXPECT_EQ(Global(*script, "typename"), odd);
    // Nothing is created until the function runs.
    EXPECT_EQ(Calls(), "");
    script->DoLuaString("f()");
    EXPECT_EQ(Calls(), std::string("create ") + odd + ", postcreate " + odd);
}

TEST_F(TWindowScriptTest, CreationStackKeepsItsBottom) {
    // These addresses serve only as identities to compare; no window exists behind them.
    auto* a = reinterpret_cast<TWindow*>(0x10);
    auto* b = reinterpret_cast<TWindow*>(0x20);
    script->ResetCreationStack(a);
    script->PushCreationParent(b);
    EXPECT_EQ(script->GetCreationParent(), b);
    // The first pop removes b. The other two find only a left and keep it, so the stack does not
    // become empty.
    script->DoLuaString("PopWindow() PopWindow() PopWindow()");
    EXPECT_EQ(script->GetCreationParent(), a);
    EXPECT_EQ(script->GetCreationStack().size(), 1u);
}

TEST_F(TWindowScriptTest, TextAndNumberHelpers) {
    SetSetting(str("encryptionkey"), str("secret"));
    SetSetting(str("width"), str("800"));
    SetSetting(str("sound"), str("1"));
    // Fixes the random draw at its largest value, so the RandRange results below are repeatable.
    script->SetRandomDraw([] { return 0xffffffffu; });
    ASSERT_EQ(script->DoLuaString(R"lua(
label1, key1 = StripKeyFromLabel('&File')
label2, key2 = StripKeyFromLabel('Save')
label3, key3 = StripKeyFromLabel('&\195\169t\195\169')
tagged = TagHotKey('@f', 'File', '')
untagged = TagHotKey('@z', 'File', '')
same = RandRange(3, 3)
negative = RandRange(-2, -1)
hash = _GetString('#Hello', '', '', '', '', '')
key = GetConfig('encryptionkey', 'none')
width = GetConfig('width', '0')
sound = tostring(IsEnabled('sound'))
)lua"),
              0);
    EXPECT_EQ(Global(*script, "label1"), "File");
    // The hot key keeps the label's case, while TagHotKey matches without regard to it: "@f"
    // underlines the F of "File". A key absent from the label, such as "@z", leaves the text
    // unchanged.
    EXPECT_EQ(Global(*script, "key1"), "@F");
    EXPECT_EQ(Global(*script, "label2"), "Save");
    EXPECT_EQ(Global(*script, "key2"), "");
    // The escapes \195\169 are the two UTF-8 bytes of an accented e. The ampersand is still
    // removed, but a letter outside ASCII gives no hot key.
    EXPECT_EQ(Global(*script, "label3"), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(Global(*script, "key3"), "");
    EXPECT_EQ(Global(*script, "tagged"), "<u>F</u>ile");
    EXPECT_EQ(Global(*script, "untagged"), "File");
    EXPECT_EQ(script->GetGlobalNumber("same"), 3);
    // The result is an unsigned 32-bit number, so -1 comes back as 2^32 - 1.
    EXPECT_EQ(script->GetGlobalNumber("negative"), 4294967295.0);
    EXPECT_EQ(Global(*script, "hash"), "Hello");
    // GetConfig answers the default for this setting although it has a value, which keeps it out
    // of reach of scripts.
    EXPECT_EQ(Global(*script, "key"), "none");
    EXPECT_EQ(Global(*script, "width"), "800");
    EXPECT_EQ(Global(*script, "sound"), "true");
    SetSetting(str("encryptionkey"), str());
}

TEST_F(TWindowScriptTest, StyleAndListHelpers) {
    ASSERT_EQ(script->DoLuaString(R"lua(
red = table.concat(Color(255, 0, 0), ',')
half = table.concat(FColor(0.5, 0.5, 0.5), ',')
base = { font = 'base' }
SetDefaultStyle(base)
AppendStyle({ size = 2 })()
fromChain = GetTag({}, 'font')
ownParent = tostring(GetTag({ parent = { only = 1 } }, 'only'))
PopStyle()()
restored = tostring(gCurrentDefaultStyle == base)
MakeDialog({ SetStyle({ other = 1 }) })
kept = tostring(gCurrentDefaultStyle == base)
DelayedUnload('a.csv', 'one')
DelayedUnload('b.csv')
Flush()
Flush()
gDialogWidth = 300
spread = table.concat(DistributeX(2), ',')
thisAnim = { stack = {}, current = 'idle' }
Returnsub()
Gosub('walk', 3)
thisAnim.current = { a = 'walk', kf = 7 }
table.insert(thisAnim.stack, thisAnim.current)
Returnsub()
jump = thisAnim.jumpto
)lua"),
              0);
    EXPECT_EQ(Global(*script, "red"), "1,0,0,1");
    EXPECT_EQ(Global(*script, "half"), "0.5,0.5,0.5,1");
    // The empty table has no font, nor does the appended style, so the lookup goes on to the base
    // style beneath it. A parent inside the table passed to GetTag is not followed, as the next
    // check shows.
    EXPECT_EQ(Global(*script, "fromChain"), "base");
    EXPECT_EQ(Global(*script, "ownParent"), "nil");
    EXPECT_EQ(Global(*script, "restored"), "true");
    EXPECT_EQ(Global(*script, "kept"), "true");
    // Two items split the width of 300 into three equal gaps: 300 / 3 = 100, then 200.
    EXPECT_EQ(Global(*script, "spread"), "100,200");
    // Returnsub takes the entry pushed by hand, with kf = 7, and jumps to the key frame after it,
    // 7 + 1 = 8. The earlier call on an empty stack only logged an error, so the chunk ran on.
    EXPECT_EQ(script->GetGlobalNumber("jump"), 8);
    // Each file is unloaded once although Flush runs twice, because the first Flush empties the
    // list. A missing group is passed on as an empty string.
    EXPECT_EQ(Calls(), "unload a.csv:one, unload b.csv:");
    EXPECT_NE(ReadLog().find("Lua error: Error! Animation stack empty, but Returnsub() was called!"),
              std::string::npos);
}

TEST_F(TWindowScriptTest, GameStateFunctions) {
    TGameState state;
    BindGameStateFunctions(*script, state);
    ASSERT_EQ(script->DoLuaString(R"lua(
SetState(kMute, true)
SetState('++count', 'ignored')
SetState('++count')
count = GetState('count')
muted = tostring(QueryMuteGame())
SetState(kMute, false)
unmuted = tostring(QueryMuteGame())
)lua"),
              0);
    // The "++" prefix adds one to the stored value and ignores a second argument, so two calls on
    // an unset count give 2.
    EXPECT_EQ(Global(*script, "count"), "2");
    EXPECT_EQ(Global(*script, "muted"), "true");
    EXPECT_EQ(Global(*script, "unmuted"), "false");
    // Reading the C++ object shows that the Lua calls write through to it, and that false is
    // stored as the text "0".
    EXPECT_STREQ(state.GetState(str("mute")).CStr(), "0");
}

} // namespace
} // namespace TS50::test

namespace TS50::test {

TEST_F(TWindowScriptTest, TimelinesRunTheirLuaKeyFramesInTheWindowScript) {
    ASSERT_EQ(TTimelineScript::Peek() != nullptr, true);
    // The timeline script runs on the window script's own Lua state, so key frames see the same
    // globals as window code.
    EXPECT_EQ(TTimelineScript::Peek()->GetLuaState(), script->GetLuaState());
    auto timeline = std::make_shared<TKeyFramedAnimation>("main", 0);
    T2dKeyFrame lua;
    lua.kind = T2dKeyFrame::kLua;
    lua.text = "seen = thisAnim.current.kf + kTimeDefault; thisAnim.delay = kTimePause";
    timeline->AddKeyFrame(lua);
    timeline->Finalize();
    auto instance = T2dAnimationInstance::Create(timeline);
    instance->Update();
    // The sum exists only if both thisAnim.current.kf and kTimeDefault were set when the key frame
    // ran. The delay it assigns is read back afterwards, which is how kTimePause pauses the
    // instance.
    EXPECT_EQ(script->GetGlobalNumber("seen"), -2);
    EXPECT_TRUE(instance->IsPaused());
    instance.reset();
    ASSERT_EQ(script->DoLuaString("entries = tostring(next(gAnimData))"), 0);
    EXPECT_EQ(Global(*script, "entries"), "nil") << "the entry goes with the instance";

    // Destroying the window script also withdraws the timeline script that used its Lua state, so
    // Peek returns null instead of a dangling pointer.
    script.reset();
    EXPECT_EQ(TTimelineScript::Peek(), nullptr);
}

} // namespace TS50::test
