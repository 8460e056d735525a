/*
 * Exercises the Lua scripting layer from C++: texts and script files, coroutines that wait between
 * frames, bound C++ functions, table access, error reports and queued commands. A typical case
 * builds a TScript, runs Lua that leaves its findings in globals, and reads those globals or the
 * trace log back. A chunk that returns a function has it started as a coroutine at once, and each
 * Frame() then carries it on to its next yield. Script files are written through the fixture and
 * named by "user:" paths. Where a case notes the stack top first, it checks that the calls in
 * between left the Lua stack balanced.
 */
#include "ScriptTestSupport.h"

#include "core/asset/TAssetManager.h"
#include "core/particle/TParticleScript.h"
#include "core/script/LuaBind.h"
#include "core/script/TLuaFunction.h"
#include "core/script/TLuaTable.h"
#include "core/script/TLuaThread.h"
#include "core/script/TScriptCode.h"

#include <functional>
#include <string>
#include <vector>

namespace TS50::test {
namespace {

// TEST_F takes the suite's name from the fixture class, so this empty class gives the cases here a
// suite name of their own.
class TScriptTest : public ScriptTest {};

TEST_F(TScriptTest, CoroutineFromAChunkRunsAtOnceAndWaitsAcrossFrames) {
    TScript script;
    ASSERT_EQ(script.DoLuaString("steps = 0\n"
                                 "return function()\n"
                                 "  steps = 1; coroutine.yield()\n"
                                 "  steps = 2; coroutine.yield()\n"
                                 "  steps = 3\n"
                                 "end"),
              0);
    // The code before the first yield ran inside the call.
    EXPECT_EQ(script.GetGlobalNumber("steps"), 1);
    // Between frames a waiting script is both yielded and scheduled; the second is what makes the
    // task due again.
    EXPECT_TRUE(script.IsYielded());
    EXPECT_TRUE(script.IsScheduled());

    Frame(script);
    EXPECT_EQ(script.GetGlobalNumber("steps"), 2);
    Frame(script);
    EXPECT_EQ(script.GetGlobalNumber("steps"), 3);
    // Finished: the coroutine is gone and the task is no longer due.
    EXPECT_FALSE(script.HasCoroutine());
    EXPECT_FALSE(script.IsScheduled());
    // A pass after the end must change nothing: steps stays 3 and the function does not start
    // over.
    Frame(script);
    EXPECT_EQ(script.GetGlobalNumber("steps"), 3);
}

// A bound function that waits: it yields as its very last act.
struct Waiter {
    // Counts entries into Wait(), not resumptions. A resumed coroutine goes on in Lua behind the
    // call, so two waits leave this at 2.
    int calls = 0;
    int Wait(lua_State* L) {
        ++calls;
        lua_pushinteger(L, calls);
        // The 1 hands the pushed count to whoever resumed the coroutine. The Lua caller of Wait()
        // receives instead what the next resume passes in.
        return lua_yield(L, 1);
    }
};

// A yield below pcall has to suspend the whole coroutine and later continue inside that pcall,
// which LuaJIT allows and plain Lua 5.1 refuses. The first Wait() stops after 'a'; one pass adds
// 'b', leaves the pcall and stops at the second Wait(); the next pass adds 'c' and ends the
// coroutine.
TEST_F(TScriptTest, BoundFunctionYieldsInsideProtectedCall) {
    TScript script;
    Waiter waiter;
    script.RegisterFunction("Wait", &waiter, &Waiter::Wait);
    ASSERT_EQ(script.DoLuaString("log = ''\n"
                                 "return function()\n"
                                 "  pcall(function() log = log .. 'a'; Wait(); log = log .. 'b' end)\n"
                                 "  Wait(); log = log .. 'c'\n"
                                 "end"),
              0);
    EXPECT_EQ(Global(script, "log"), "a");
    Frame(script);
    EXPECT_EQ(Global(script, "log"), "ab");
    Frame(script);
    EXPECT_EQ(Global(script, "log"), "abc");
    EXPECT_EQ(waiter.calls, 2);
    EXPECT_FALSE(script.HasCoroutine());
}

// The yield stands in the body of inner.lua, so it has to suspend main.lua's coroutine through the
// dofile call. One pass then finishes both: 'i2' is added, 'done' travels back as dofile's result,
// and 'm' follows.
TEST_F(TScriptTest, ScriptFileWaitsAtItsTopLevel) {
    WriteScript("inner.lua",
                "order = order .. 'i1'\ncoroutine.yield()\norder = order .. 'i2'\nreturn 'done'\n");
    std::string main = WriteScript("main.lua", "order = ''\n"
                                               "return function()\n"
                                               "  result = dofile('user:inner.lua')\n"
                                               "  order = order .. 'm'\n"
                                               "end\n");
    TScript script;
    ASSERT_TRUE(script.RunScript(main.c_str()));
    EXPECT_EQ(Global(script, "order"), "i1");
    Frame(script);
    EXPECT_EQ(Global(script, "order"), "i1i2m");
    EXPECT_EQ(Global(script, "result"), "done");
}

TEST_F(TScriptTest, ScriptNamesWithOptionsAndMissingFiles) {
    // The file counts its own runs, so 2 shows that it ran under both names.
    std::string path = WriteScript("opts.lua", "loaded = (loaded or 0) + 1\n");
    TScript script;
    EXPECT_TRUE(script.RunScript((path + "?nocache").c_str()));
    EXPECT_TRUE(script.RunScript(path.c_str()));
    EXPECT_EQ(script.GetGlobalNumber("loaded"), 2);
    // Whatever follows the '?' is not part of a script's identity: both names must give the very
    // same chunk object.
    EXPECT_TRUE(GetScriptCode((path + "?x").c_str(), str()) == GetScriptCode(path.c_str(), str()));

    // A missing file or an empty name answers false without a "Lua error" line, so callers have to
    // look at the result.
    EXPECT_FALSE(script.RunScript("user:missing.lua"));
    EXPECT_FALSE(script.RunScript(""));
    EXPECT_EQ(ReadLog().find("Lua error"), std::string::npos);
}

// LuaJIT runs bytecode unverified, so a file of it (or one byte changed in it) could do anything:
// every way a script file is read takes source only, while the engine's own compiled chunks run.
TEST_F(TScriptTest, ScriptFilesLoadAsSourceOnly) {
    std::string bytecode;
    {
        // The bytecode is made in a state of its own, which is closed again before any of the
        // loading starts.
        TScript dumper;
        ASSERT_EQ(dumper.DoLuaString("dumped = string.dump(function() answer = 7 end)"), 0);
        size_t n = 0;
        lua_getglobal(dumper.GetLuaState(), "dumped");
        const char* bytes = lua_tolstring(dumper.GetLuaState(), -1, &n);
        ASSERT_NE(bytes, nullptr);
        // Copied with its length, because bytecode can hold zero bytes, and copied inside this
        // block, because the bytes belong to dumper's state and go when it closes.
        bytecode.assign(bytes, n);
    }
    const std::string path = WriteScript("dumped.lua", bytecode);
    WriteScript("source.lua", "answer = 7\n");

    // The first four rows read the dumped file and are refused with the "compiled Lua" line. The
    // last two pass bytecode held in memory and fail with Lua's own message about the mode. Hence
    // the counts of 4 and 2 below; a new row has to raise one of them.
    struct Case {
        const char* what;
        // Answers whether the bytecode was loaded and run, so false is the wanted result in each
        // row.
        std::function<bool(TScript&)> load;
    } cases[] = {
        {"RunScript", [&](TScript& s) { return s.RunScript(path.c_str()); }},
        {"loadfile", [](TScript& s) { return s.DoLuaString("assert(loadfile('user:dumped.lua'))()") == 0; }},
        {"dofile", [](TScript& s) { return s.DoLuaString("dofile('user:dumped.lua')") == 0; }},
        {"require",
         [](TScript& s) {
             // With this search path require('dumped') resolves to user:dumped.lua, the same file
             // the rows above name directly.
             s.SetPackagePath("user:?.lua");
             return s.DoLuaString("require('dumped')") == 0;
         }},
        {"loadstring",
         [](TScript& s) {
             return s.DoLuaString("assert(loadstring(string.dump(function() answer = 7 end)))()") == 0;
         }},
        {"load",
         [](TScript& s) {
             // Mode 'b' asks for bytecode outright, and must not override the rule.
             return s.DoLuaString("assert(load(string.dump(function() answer = 7 end), 'x', 'b'))()") == 0;
         }},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh state, so an answer set by one row could not show up in the next.
        // An unset global reads as 0, which is what the second check expects.
        TScript script;
        EXPECT_FALSE(c.load(script)) << c.what;
        EXPECT_EQ(script.GetGlobalNumber("answer"), 0) << c.what;
    }
    const std::string log = ReadLog();
    EXPECT_EQ(support::TTraceLogCapture::CountIn(log, "user:dumped.lua: compiled Lua, which is not loaded"),
              4u)
        << log;
    EXPECT_EQ(support::TTraceLogCapture::CountIn(log, "attempt to load chunk with wrong mode"), 2u) << log;

    // Particle scripts are checked apart from TScript. The log was copied before this point, so
    // these refusals do not disturb the two counts above.
    TParticleScript particles(false);
    EXPECT_FALSE(particles.LoadFile(path.c_str()));
    EXPECT_FALSE(particles.DoString("assert(loadstring(string.dump(function() answer = 7 end)))()"));
    EXPECT_FALSE(particles.DoString("assert(load(string.dump(function() answer = 7 end)))()"));
    // The replaced loadstring and load must still take source, or the refusals above would prove
    // nothing.
    EXPECT_TRUE(
        particles.DoString("assert(loadstring('answer = 7'))() assert(load('answer = answer + 1'))()"));
    ASSERT_TRUE(particles.LoadFile("user:source.lua"));
    // A successful LoadFile leaves one value on the stack, and taking it off is up to the caller.
    lua_pop(particles.GetLuaState(), 1);

    // Source files still compile into the engine's own chunks, which run.
    TScript script;
    EXPECT_TRUE(script.RunScript("user:source.lua"));
    EXPECT_EQ(script.GetGlobalNumber("answer"), 7);
    EXPECT_EQ(script.DoLuaString(
                  "assert(loadstring('answer = answer + 1'))() assert(load('answer = answer * 2'))()"),
              0);
    // The file sets 7, loadstring's chunk makes it 8 and load's chunk doubles it to 16, so both
    // ran, in that order.
    EXPECT_EQ(script.GetGlobalNumber("answer"), 16);
}

// Lua text held in memory (typed at the console, an animation's key-frame text, a particle effect's
// statements) is source too: a text of bytecode is refused by each way it is run.
TEST_F(TScriptTest, TextsHeldInMemoryLoadAsSourceOnly) {
    str bytecode;
    {
        TScript dumper;
        ASSERT_EQ(dumper.DoLuaString("dumped = string.dump(function() answer = 7 end)"), 0);
        lua_getglobal(dumper.GetLuaState(), "dumped");
        // Up to its first zero byte, as any text the engine holds.
        bytecode = LuaToStr(dumper.GetLuaState(), -1);
        // Even cut short, the text begins with the signature byte by which Lua tells bytecode from
        // source. Without this check the refusals below might merely be those of an empty or
        // garbled text.
        ASSERT_EQ(bytecode.CStr()[0], LUA_SIGNATURE[0]);
    }
    // Taken first so that the difference covers just the three refusals below: DoLuaString,
    // DoCachedLuaString and DoString.
    const size_t before =
        support::TTraceLogCapture::CountIn(ReadLog(), "attempt to load chunk with wrong mode");
    TScript script;
    EXPECT_NE(script.DoLuaString(bytecode), 0);
    EXPECT_NE(script.DoCachedLuaString(bytecode), 0);
    EXPECT_EQ(script.GetGlobalNumber("answer"), 0);
    TParticleScript particles(false);
    EXPECT_FALSE(particles.DoString(bytecode));
    EXPECT_EQ(support::TTraceLogCapture::CountIn(ReadLog(), "attempt to load chunk with wrong mode") - before,
              3u)
        << ReadLog();
    // Source still runs each way.
    EXPECT_EQ(script.DoLuaString("answer = 7"), 0);
    EXPECT_EQ(script.DoCachedLuaString("answer = answer + 1"), 0);
    EXPECT_EQ(script.GetGlobalNumber("answer"), 8);
    EXPECT_TRUE(particles.DoString("answer = 1"));
}

TEST_F(TScriptTest, CompiledChunksAreAssets) {
    TAssetManager manager;
    std::string path = WriteScript("asset.lua", "return 1\n");
    std::shared_ptr<TScriptCode> code = GetScriptCode((path + "?opt").c_str(), str());
    ASSERT_NE(code, nullptr);
    // The chunk was asked for with "?opt" but is found under the bare path, so options are dropped
    // from the name it is kept by.
    EXPECT_EQ(manager.FindAsset(path.c_str()), code);
    EXPECT_TRUE(code->IsA(&TAsset::ClassId));
    EXPECT_EQ(code->GetLoadState(), kLoaded);
    EXPECT_GT(code->GetLength(), 0);

    str error;
    // A lone "(" cannot compile. The caller gets a null pointer, and the optional third argument
    // receives a message that names the file.
    EXPECT_EQ(GetScriptCode(WriteScript("bad.lua", "(").c_str(), str(), &error), nullptr);
    EXPECT_NE(std::string(error.CStr()).find("bad.lua"), std::string::npos);
    EXPECT_EQ(GetScriptCode(str(), str()), nullptr);
}

TEST_F(TScriptTest, ErrorsAreLoggedAndTheScriptCarriesOn) {
    TScript script;
    // Compared again after all the failures below: a message or handler left behind by any of them
    // would make the stack grow with each script error.
    int top = lua_gettop(script.GetLuaState());

    EXPECT_NE(script.DoLuaString("error('boom')"), 0);
    EXPECT_NE(script.DoLuaString("this is not lua"), 0);
    std::string broken = WriteScript("broken.lua", "x = = 1\n");
    EXPECT_FALSE(script.RunScript(broken.c_str()));
    std::string failing = WriteScript("failing.lua", "error('from a file')\n");
    EXPECT_FALSE(script.RunScript(failing.c_str()));
    // An error inside the coroutine ends it.
    EXPECT_EQ(script.DoLuaString("return function() coroutine.yield(); error('in the coroutine') end"), 0);
    // The call above answered 0 because the error stands behind the yield. It is raised on this
    // pass, where the log is the only place it shows.
    Frame(script);
    EXPECT_FALSE(script.HasCoroutine());

    EXPECT_EQ(script.DoLuaString("alive = 1"), 0);
    EXPECT_EQ(script.GetGlobalNumber("alive"), 1);
    EXPECT_EQ(lua_gettop(script.GetLuaState()), top);

    std::string log = ReadLog();
    // For a text run from memory Lua uses the text itself as the chunk's name, so the message
    // quotes it; errors in files carry the "user:" path instead.
    EXPECT_NE(log.find("Lua error: [string \"error('boom')\"]:1: boom"), std::string::npos) << log;
    EXPECT_NE(log.find("DoLuaString Lua Error: "), std::string::npos) << log;
    EXPECT_NE(log.find("when parsing this is not lua"), std::string::npos) << log;
    EXPECT_NE(log.find("Lua error: user:broken.lua:1:"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed to run script user:failing.lua: 2"), std::string::npos) << log;
    EXPECT_NE(log.find("in the coroutine"), std::string::npos) << log;
}

// A global Lua function named LuaErrorMessage is handed the error text. Here it stores the text in
// seen, which shows that compile errors reach it as well as the log.
TEST_F(TScriptTest, LuaErrorMessageHookSeesCompileErrors) {
    TScript script;
    script.DoLuaString("function LuaErrorMessage(m) seen = m end");
    script.DoLuaString("(");
    EXPECT_NE(Global(script, "seen").find("when parsing"), std::string::npos);
}

// The hook runs while another error is being handled. Its own failure has to be caught and logged
// too, with the stack back at its old height and the original failure still answered.
TEST_F(TScriptTest, FailingErrorHookIsReportedNotFatal) {
    TScript script;
    int top = lua_gettop(script.GetLuaState());
    script.DoLuaString("function LuaErrorMessage(m) error('hook failed') end");
    EXPECT_NE(script.DoLuaString("("), 0);
    EXPECT_EQ(lua_gettop(script.GetLuaState()), top);
    EXPECT_NE(ReadLog().find("hook failed"), std::string::npos);
}

TEST_F(TScriptTest, ErrorsRaisedInsideBoundFunctionsUnwindThem) {
    struct Thrower {
        int Fail(lua_State* L) {
            std::string owned(100, 'x'); // must be freed by the unwinding
            // luaL_error does not return; it leaves this frame by unwinding, so owned is freed
            // only if Lua's errors run C++ destructors. The size ends up in the message, which is
            // why the log is searched for "bound failure 100".
            return luaL_error(L, "bound failure %d", static_cast<int>(owned.size()));
        }
    } thrower;
    TScript script;
    script.RegisterFunction("Fail", &thrower, &Thrower::Fail);
    EXPECT_NE(script.DoLuaString("Fail()"), 0);
    // Here pcall catches the same error inside Lua, so DoLuaString sees a chunk that succeeded.
    EXPECT_EQ(script.DoLuaString("ok = pcall(Fail)"), 0);
    EXPECT_NE(ReadLog().find("bound failure 100"), std::string::npos);
}

// show answers the number of its arguments and the first of them. "2:1" means that the trailing
// nil was kept and counted, and "1:two" that the second closure does not share the first one's
// arguments.
TEST_F(TScriptTest, ClosuresKeepTheirOwnArguments) {
    TScript script;
    ASSERT_EQ(
        script.DoLuaString("local function show(...) return select('#', ...) .. ':' .. tostring((...)) end\n"
                           "first = GetClosure(show, 1, nil)\n"
                           "second = GetClosure(show, 'two')\n"
                           "a, b = first(), second()"),
        0);
    EXPECT_EQ(Global(script, "a"), "2:1");
    EXPECT_EQ(Global(script, "b"), "1:two");
}

TEST_F(TScriptTest, ScriptsLoadNoNativeCode) {
    WriteScript("helper.lua", "return { answer = 42 }\n");
    TScript script;
    // The apostrophe would end a single-quoted Lua literal, so it shows that the path arrives in
    // package.path unchanged.
    script.SetPackagePath("user:?.lua;it's/?.lua");
    // The script points package.cpath at shared libraries itself before it asks for 'lpeg', since
    // native modules must stay out even then. The last line makes sure that modules written in Lua
    // still load through package.path.
    ASSERT_EQ(script.DoLuaString("hasLoadlib = package.loadlib ~= nil\n"
                                 "cpath = package.cpath\n"
                                 "path = package.path\n"
                                 "ffiLoaded = pcall(require, 'ffi')\n"
                                 "package.cpath = './?.so;/usr/lib/x86_64-linux-gnu/lua/5.1/?.so'\n"
                                 "nativeLoaded = pcall(require, 'lpeg')\n"
                                 "answer = require('helper').answer"),
              0);
    EXPECT_EQ(Global(script, "hasLoadlib"), "");
    EXPECT_EQ(script.GetGlobalNumber("hasLoadlib"), 0);
    lua_State* L = script.GetLuaState();
    // GetGlobalString reads a boolean as "" whether it is true or false, so the flags need
    // lua_toboolean to tell the two apart.
    for (const char* name : {"hasLoadlib", "ffiLoaded", "nativeLoaded"}) {
        lua_getglobal(L, name);
        EXPECT_FALSE(lua_toboolean(L, -1)) << name;
        lua_pop(L, 1);
    }
    EXPECT_EQ(Global(script, "cpath"), "");
    EXPECT_EQ(Global(script, "path"), "user:?.lua;it's/?.lua");
    EXPECT_EQ(script.GetGlobalNumber("answer"), 42);
}

TEST_F(TScriptTest, StandardLibrariesAndHelpers) {
    TScript script;
    ASSERT_EQ(
        script.DoLuaString("libs = table.concat({type(coroutine), type(package), type(table), type(string),\n"
                           "  type(jit), type(math), type(io), type(os), type(debug)}, ',')\n"
                           "empty = select('#', toparams({}))\n"
                           "listed = table.concat({toparams({1, 2, 3})}, ',')\n"
                           "function DebugOut(t) dumped = t end\n"
                           "DumpTable({k = 'v', sub = {x = 1}})"),
        0);
    // The four nil entries are math, io, os and debug: scripts get the first five libraries and
    // none of these.
    EXPECT_EQ(Global(script, "libs"), "table,table,table,table,table,nil,nil,nil,nil");
    EXPECT_EQ(script.GetGlobalNumber("empty"), 0);
    EXPECT_EQ(Global(script, "listed"), "1,2,3");
    std::string dumped = Global(script, "dumped");
    // rfind with start 0 can match at the beginning alone, which makes this a test for a prefix.
    EXPECT_EQ(dumped.rfind("Dump Table: \n", 0), 0u);
    // Lua walks a table in no fixed order, so the two entries are looked for separately. The
    // nested one is indented by two more spaces.
    EXPECT_NE(dumped.find("  k -> v\n\n"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("  sub -> {\n    x -> 1\n\n  }\n"), std::string::npos) << dumped;
}

struct Bound {
    std::vector<std::string> texts;
    // Borrowed from the script, which releases it; Bound must neither delete it nor read it after
    // FlushReleases().
    TLuaTable* kept = nullptr;
    void Text(const str& s) { texts.push_back(s.CStr()); }
    // Returns its argument untouched: any rounding or limiting has happened on the way from the
    // Lua number to int.
    int Truncate(int n) { return n; }
    // Lies above the largest int, so a result passed through a signed type would arrive as
    // -1879048192 and not as 2415919104.
    unsigned Big() { return 0x90000000u; }
    bool Not(bool b) { return !b; }
    str Join(const str& a, double b) { return a + str::FromInt(static_cast<int>(b)); }
    void Keep(TLuaTable* t) { kept = t; }
};

TEST_F(TScriptTest, BoundFunctionsConvertArgumentsAndResults) {
    TScript script;
    Bound bound;
    script.RegisterFunction("Text", &bound, &Bound::Text);
    script.RegisterFunction("Truncate", &bound, &Bound::Truncate);
    script.RegisterFunction("Big", &bound, &Bound::Big);
    script.RegisterFunction("Not", &bound, &Bound::Not);
    script.RegisterFunction("Join", &bound, &Bound::Join);
    script.RegisterFunction("Keep", &bound, &Bound::Keep);
    ASSERT_EQ(script.DoLuaString("Text(nil) Text(true) Text({}) Text(12) Text('a\\0b') Text()\n"
                                 "t1, t2, t3 = Truncate(2.9), Truncate(-2.9), Truncate(1e300)\n"
                                 "big = Big()\n"
                                 "n1, n2 = Not(nil), Not(0)\n"
                                 "joined = Join('x', 7)\n"
                                 "Keep({ name = 'kept' })"),
              0);
    // nil, true, a table and a missing argument all become the empty text. The number 12 is
    // converted, and 'a\0b' ends at its zero byte.
    EXPECT_EQ(bound.texts, (std::vector<std::string>{"", "", "", "12", "a", ""}));
    EXPECT_EQ(script.GetGlobalNumber("t1"), 2);
    EXPECT_EQ(script.GetGlobalNumber("t2"), -2);
    // 1e300 does not fit an int and is held at the largest one.
    EXPECT_EQ(script.GetGlobalNumber("t3"), 2147483647);
    EXPECT_EQ(script.GetGlobalNumber("big"), 2415919104.0);
    EXPECT_EQ(Global(script, "n1"), "");
    lua_State* L = script.GetLuaState();
    lua_getglobal(L, "n1");
    lua_getglobal(L, "n2");
    // Not(nil) is true because nil counts as false; Not(0) is false because in Lua the number 0
    // counts as true.
    EXPECT_TRUE(lua_toboolean(L, -2));
    EXPECT_FALSE(lua_toboolean(L, -1));
    lua_pop(L, 2);
    EXPECT_EQ(Global(script, "joined"), "x7");
    // The table argument lives until the script's next safe point.
    ASSERT_NE(bound.kept, nullptr);
    EXPECT_EQ(std::string(bound.kept->GetString("name", str()).CStr()), "kept");
    // The safe point itself: bound.kept must not be used from here on.
    script.FlushReleases();
}

TEST_F(TScriptTest, TableReadsFallBackToDefaults) {
    TScript script;
    ASSERT_EQ(script.DoLuaString("t = { name = 'n', num = 5, text = '7', { 1, 2 }, 'x' }"), 0);
    // GetGlobalTable and GetTableAt hand over a new object that the caller has to delete, hence
    // the unique_ptrs.
    std::unique_ptr<TLuaTable> t(script.GetGlobalTable("t"));
    ASSERT_NE(t, nullptr);
    lua_State* L = script.GetLuaState();
    int top = lua_gettop(L);
    EXPECT_STREQ(t->GetString("missing", str("d")).CStr(), "d");
    EXPECT_STREQ(t->GetString("num", str("d")).CStr(), "5");
    EXPECT_EQ(t->GetNumber("text", 0), 7);
    // The default stands in for a missing value, not for an unsuitable one: 'n' is present but is
    // no number, so the answer is 0 and not 9.
    EXPECT_EQ(t->GetNumber("name", 9), 0);
    EXPECT_EQ(t->GetNumberAt(5, 3), 3);
    EXPECT_STREQ(t->GetStringAt(2, str()).CStr(), "x");
    std::unique_ptr<TLuaTable> inner(t->GetTableAt(1));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(t->GetTableAt(2), nullptr);
    const float def[4] = {9, 9, 9, 9};
    float out[4];
    // Defaults fill in element by element: { 1, 2 } supplies the first two and def the rest. Index
    // 2 holds the text 'x', no table, so all four come from def.
    t->GetFloat4At(1, out, def);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{1, 2, 9, 9}));
    t->GetFloat4At(2, out, def);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{9, 9, 9, 9}));
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(script.GetGlobalTable("nothing"), nullptr);

    // A copy is a second reference: it survives the first.
    auto copy = std::make_unique<TLuaTable>(*t);
    // Dropping the first reference must leave the Lua table alive for the copy.
    t.reset();
    EXPECT_STREQ(copy->GetString("name", str()).CStr(), "n");
}

TEST_F(TScriptTest, ResumeWithoutACoroutineAnswersFinished) {
    TScript script;
    // The main state is never resumed: code after this point still runs normally.
    EXPECT_EQ(script.Resume(0), 0);
    lua_State* L = script.GetLuaState();
    lua_pushnumber(L, 1);
    EXPECT_EQ(script.Resume(1), 0);
    // Cleared by hand, so this case leaves open whether Resume(1) takes its argument off the
    // stack.
    lua_settop(L, 0);
    EXPECT_EQ(script.DoLuaString("ok = 1"), 0);
    EXPECT_EQ(script.GetGlobalNumber("ok"), 1);
    EXPECT_EQ(lua_status(L), 0);
}

TEST_F(TScriptTest, CallsWhileSuspendedRunOnTheMainState) {
    TScript script;
    ASSERT_EQ(script.DoLuaString("return function() while true do coroutine.yield() end end"), 0);
    ASSERT_TRUE(script.IsYielded());
    lua_State* L = script.GetLuaState();
    // While the coroutine waits, GetLuaState() must still answer the main state; values pushed on
    // the coroutine's stack would get mixed up with what it holds.
    EXPECT_EQ(L, script.GetOwnState());
    lua_getglobal(L, "tostring");
    lua_pushnumber(L, 5);
    // The function goes on the stack first and its argument after it; the counts are one argument
    // and one result.
    EXPECT_EQ(script.RunFunction(1, 1), 0);
    EXPECT_STREQ(script.PopString().CStr(), "5");
    // In Lua 5.1 coroutine.running() answers nil on the main state, which is how the chunk learns
    // where it runs.
    EXPECT_EQ(script.DoLuaString("where = coroutine.running() == nil and 'main' or 'coroutine'"), 0);
    EXPECT_EQ(Global(script, "where"), "main");
    EXPECT_TRUE(script.IsYielded());
}

TEST_F(TScriptTest, NonFunctionResultStartsNothing) {
    TScript script;
    // The final 1 asks for one result to be left on the stack, which PopNumber() then takes. A
    // number, unlike a function, starts no coroutine.
    ASSERT_EQ(script.DoLuaString("return 42", -1, 1), 0);
    EXPECT_EQ(script.PopNumber(), 42);
    EXPECT_FALSE(script.HasCoroutine());
    EXPECT_FALSE(script.IsScheduled());
}

TEST_F(TScriptTest, ThreadDoesNotNestCoroutines) {
    TScript script;
    std::unique_ptr<TLuaThread> thread(script.CreateThread(-1));
    lua_State* T = thread->GetOwnState();
    luaL_loadstring(T, "return function() end");
    // The same chunk run by a TScript would start the returned function as a coroutine. A thread
    // leaves it on its stack as an ordinary result, so the caller has to pop it.
    ASSERT_EQ(thread->RunFunction(0, 1), 0);
    EXPECT_TRUE(lua_isfunction(T, -1));
    EXPECT_FALSE(thread->HasCoroutine());
    lua_pop(T, 1);
}

TEST_F(TScriptTest, GlobalsAndJit) {
    TScript script;
    script.SetGlobalString("s", str("text"));
    script.SetGlobalNumber("n", 2.5);
    EXPECT_EQ(Global(script, "s"), "text");
    EXPECT_EQ(script.GetGlobalNumber("n"), 2.5);
    // Unset globals read as "" and 0, so these getters cannot tell a missing global from an empty
    // or zero one.
    EXPECT_EQ(Global(script, "nothing"), "");
    EXPECT_EQ(script.GetGlobalNumber("nothing"), 0);
    EXPECT_EQ(script.DoLuaString("jitType = type(jit)"), 0);
    EXPECT_EQ(Global(script, "jitType"), "table");
    EXPECT_EQ(TScript::FromState(script.GetLuaState()), &script);
}

// Values reach Lua as values: texts that would end a literal or start code arrive unchanged.
TEST_F(TScriptTest, FunctionsAreCalledWithPushedValues) {
    TScript script;
    const int top = lua_gettop(script.GetLuaState());
    ASSERT_EQ(
        script.DoLuaString("function Join(...) local t = {} for i = 1, select('#', ...) do "
                           "local v = select(i, ...) t[i] = type(v) == 'table' and table.concat(v, '+') "
                           "or tostring(v) end got = table.concat(t, '|') end "
                           "lib = { inner = { Set = function(v) got = 'field ' .. v end } } "
                           "function Pair(n) return n, n * 2 end "
                           "function Fail() error('inside') end"),
        0);
    const str hostile = "It's \"done\" ]] \n'); os.exit(1) --";
    // The vector arrives as a Lua table, which Join glues together as "a+b"; the other values are
    // turned into text by tostring.
    EXPECT_EQ(script.CallFunction("Join", hostile, 12, true, std::vector<str>{"a", "b"}), 0);
    EXPECT_EQ(Global(script, "got"), std::string(hostile.CStr()) + "|12|true|a+b");
    // A dotted name is followed table by table, from the global lib through inner to Set.
    EXPECT_EQ(script.CallFunction("lib.inner.Set", "x"), 0);
    EXPECT_EQ(Global(script, "got"), "field x");

    ASSERT_EQ(script.CallFunctionFor(2, "Pair", 21), 0);
    // Results are popped last first: Pair(21) returns 21 and 42, so 42 comes off before 21.
    EXPECT_EQ(script.PopNumber(), 42);
    EXPECT_EQ(script.PopNumber(), 21);

    // Failures are reported through _ALERT and leave the stack as it was.
    EXPECT_NE(script.CallFunction("Missing", 1), 0);
    // Here the path breaks off halfway, at lib.none. That has to be reported under the full name,
    // as a missing function is, and not raise an error about indexing nil.
    EXPECT_NE(script.CallFunction("lib.none.Set", 1), 0);
    EXPECT_NE(script.CallFunction("Fail"), 0);
    EXPECT_NE(script.CallFunctionFor(1, "Fail"), 0);
    EXPECT_EQ(lua_gettop(script.GetLuaState()), top);
    const std::string log = ReadLog();
    EXPECT_NE(log.find("Lua error: Missing is not a function"), std::string::npos) << log;
    EXPECT_NE(log.find("Lua error: lib.none.Set is not a function"), std::string::npos) << log;
    EXPECT_NE(log.find("inside"), std::string::npos) << log;
}

// A function with results runs at once even while the coroutine waits, so its results come back.
TEST_F(TScriptTest, ResultsComeBackWhileTheCoroutineWaits) {
    TScript script;
    ASSERT_EQ(
        script.DoLuaString("function Answer() return 'now' end return function() coroutine.yield() end"), 0);
    ASSERT_TRUE(script.IsYielded());
    // Sent into the waiting coroutine, the call could not deliver before the next frame; it has to
    // run on the main state.
    ASSERT_EQ(script.CallFunctionFor(1, "Answer"), 0);
    EXPECT_STREQ(script.PopString().CStr(), "now");
}

// A command looks its function up when it runs, with the values it was queued with.
TEST_F(TScriptTest, QueuedCommandsFindTheirFunctionWhenTheyRun) {
    TScript script;
    // The queue is a Lua table that scripts must create. Without it the command is dropped, with a
    // false answer and a line in the log.
    EXPECT_FALSE(script.QueueCommand("Later", 1)) << "no queue yet";
    EXPECT_NE(ReadLog().find("gCommandQueue is not a table"), std::string::npos);
    ASSERT_EQ(script.DoLuaString("gCommandQueue = {}"), 0);
    // Later does not exist yet, and queueing it succeeds all the same.
    EXPECT_TRUE(script.QueueCommand("Later", "a'b", 2, std::vector<str>{"x"}));
    EXPECT_TRUE(script.QueueCommand("Gone"));
    // Entries are functions in the order they were queued. The second is run under pcall, because
    // looking up Gone raises an error at that moment.
    ASSERT_EQ(script.DoLuaString("function Later(s, n, t) got = s .. n .. t[1] end "
                                 "ok, message = pcall(gCommandQueue[2]) gCommandQueue[1]()"),
              0);
    EXPECT_EQ(Global(script, "got"), "a'b2x");
    // A false ok reads as "", but so would a true one; the message below is what proves the
    // failure.
    EXPECT_EQ(Global(script, "ok"), "");
    EXPECT_NE(Global(script, "message").find("Gone is not a function"), std::string::npos);
}

// A text that runs again and again is compiled once: later runs allocate nothing.
TEST_F(TScriptTest, CachedTextsAreCompiledOnce) {
    TScript script;
    lua_State* L = script.GetLuaState();
    // The JIT compiler is switched off because its traces use memory too, which would upset the
    // byte counts below.
    ASSERT_EQ(script.DoLuaString("if jit then jit.off() end n = 0"), 0);
    const str text = "n = n + 1";
    // The first run compiles the text and fills the cache, so it has to come before the count is
    // taken.
    ASSERT_EQ(script.DoCachedLuaString(text), 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // With the collector stopped after a full collection the count can only grow, so even garbage
    // from a single run would show.
    lua_gc(L, LUA_GCSTOP, 0);
    // Lua reports whole kilobytes and the remaining bytes separately: 3 and 100 stand for 3 * 1024
    // + 100 = 3172 bytes.
    auto bytes = [L] { return lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0); };
    const int before = bytes();
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(script.DoCachedLuaString(text), 0);
    EXPECT_EQ(bytes(), before);
    // One run to fill the cache and 50 in the loop: a cached chunk still runs in full each time.
    EXPECT_EQ(script.GetGlobalNumber("n"), 51);
    // The same text through DoLuaString compiles every time.
    script.DoLuaString(text);
    EXPECT_GT(bytes(), before);
    lua_gc(L, LUA_GCRESTART, 0);

    // A text that does not compile is reported on every run, as DoLuaString reports it.
    EXPECT_NE(script.DoCachedLuaString("n = = 1"), 0);
    EXPECT_NE(script.DoCachedLuaString("n = = 1"), 0);
    const std::string log = ReadLog();
    const size_t first = log.find("when parsing n = = 1");
    ASSERT_NE(first, std::string::npos) << log;
    // Searching from one past the first match finds the second run's report and not the first
    // again.
    EXPECT_NE(log.find("when parsing n = = 1", first + 1), std::string::npos) << log;
}

} // namespace
} // namespace TS50::test
