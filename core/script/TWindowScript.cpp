/*
 * Connects the window scripts' Lua state to the engine: it registers native functions, runs the
 * embedded libraries and drives the main coroutine. The coroutine parks itself in
 * HandleGetMessage; DeferCall and Deliver then resume it directly with a message or command, or
 * append to global Lua queues when it is not parked there. m_coroutineState and m_waitingState
 * together decide which of the two happens, so each yield and resume must keep them current. The
 * rest holds the window class registry, the stack of creation parents and small services that have
 * fallbacks for a missing platform, string table or movie subsystem.
 */
#include "core/script/TWindowScript.h"

#include "core/base/TEngineServices.h"
#include "core/base/TTraceLog.h"
#include "core/script/EmbeddedScripts.h"
#include "core/script/GameStateLua.h"
#include "core/script/TAssetLoader.h"
#include "core/script/TGameStateLuaBinder.h"
#include "core/script/TLuaFunction.h"
#include "core/script/TWindowScriptTimelines.h"
#include "core/system/Settings.h"
#include "core/system/TGameState.h"
#include "core/system/TMovieSubsystem.h"
#include "core/system/TPlatform.h"
#include "core/system/TStringTable.h"
#include "core/system/TTimeSource.h"

#include <cmath>
#include <cstring>
#include <random>

namespace TS50 {

namespace {

const char* const kLibraryName = "engine/windowlib.lua";
const char* const kLibraryChunkName = "gScreenInit";
const char* const kTimelineChunkName = "gTimelineInit";

// Makes the constructor of a window class; the class name arrives as a value.
const char* const kConstructorMaker = "local name = ...\n"
                                      "return function( t )\n"
                                      "  Creating( name, t )\n"
                                      "  t.typename = name\n"
                                      "  return function() DoWindow( t ) end\n"
                                      "end\n";

// Settings scripts may not read.
bool IsHiddenSetting(const str& key) {
    return key == str(Setting::kEncryptionKey.name);
}

} // namespace

TWindowScript::TWindowScript() {
    // The native functions are registered before the library text runs, so they already exist for
    // it.
    RegisterScriptFunctions();
    RunLibrary();
    // Animation timelines run their Lua key frames here.
    m_timelines = std::make_unique<TWindowScriptTimelines>(*this);
    TTimelineScript::Install(m_timelines.get());
    // The game-state table binds its functions here when it is created (at once when the
    // platform already exists).
    m_gameStateBinder = std::make_unique<TGameStateLuaBinder>(*this);
    TEngineServices::Get().gameStateBinder.Bind(m_gameStateBinder.get());
    // Binding the hook covers a game state created later; one that exists already has to be bound
    // by hand here.
    if (TGameState* state = TGameState::GetInstance()) BindGameStateFunctions(*this, *state);
}

TWindowScript::~TWindowScript() {
    // The timeline and game-state hooks hold raw pointers to objects this script owns, so both are
    // withdrawn before the members are destroyed.
    TTimelineScript::Uninstall(m_timelines.get());
    TEngineServices::Get().gameStateBinder.Unbind(m_gameStateBinder.get());
    StopMovie();
    // The collection runs while m_L is open and the members still exist, ahead of releasing the
    // loaders.
    lua_gc(m_L, LUA_GCCOLLECT, 0);
    m_loaders.clear();
    m_startedLoaders.clear();
    m_windowClasses.clear();
    m_creationStack.clear();
}

void TWindowScript::RegisterScriptFunctions() {
    // The functions are bound to this object and must not be called after it is gone. Those taking
    // a lua_State work on the Lua stack themselves and return their number of results; the others
    // take and return plain C++ values.
    RegisterFunction("RandRange", this, &TWindowScript::RandRange);
    RegisterFunction("RandFloat", this, &TWindowScript::RandFloat);
    RegisterFunction("LoaderReset", this, &TWindowScript::LoaderReset);
    RegisterFunction("_Load", this, &TWindowScript::LoadAssetList);
    RegisterFunction("_Unload", this, &TWindowScript::UnloadAssetList);
    RegisterFunction("TagHotKey", this, &TWindowScript::TagHotKey);
    RegisterFunction("StripKeyFromLabel", this, &TWindowScript::StripKeyFromLabel);
    RegisterFunction("GetTimer", this, &TWindowScript::GetTimer);
    RegisterFunction("StringToClipboard", this, &TWindowScript::StringToClipboard);
    RegisterFunction("GetConfig", this, &TWindowScript::GetConfig);
    RegisterFunction("IsEnabled", this, &TWindowScript::IsEnabled);
    RegisterFunction("PopWindow", this, &TWindowScript::PopWindow);
    RegisterFunction("HandleGetMessage", this, &TWindowScript::HandleGetMessage);
    RegisterFunction("_GetString", this, &TWindowScript::GetString);
    RegisterFunction("_StartMovie", this, &TWindowScript::StartMovie);
    RegisterFunction("_IsMoviePlaying", this, &TWindowScript::IsMoviePlaying);
    RegisterFunction("IsMovieReady", this, &TWindowScript::IsMovieReady);
    RegisterFunction("StopMovie", this, &TWindowScript::StopMovieFromScript);
    RegisterFunction("_GetMovieVariable", this, &TWindowScript::GetMovieVariable);
    RegisterFunction("_SetMovieVariable", this, &TWindowScript::SetMovieVariable);
}

void TWindowScript::RunLibrary() {
    RunLibraryText(FindEmbeddedScript(kLibraryName), kLibraryChunkName);
    RunLibraryText(TTimelineScript::GetLibrary(), kTimelineChunkName);
}

void TWindowScript::RunLibraryText(const char* text, const char* chunkName) {
    if (!text) return;
    int top = lua_gettop(m_L);
    if (luaL_loadbuffer(m_L, text, std::strlen(text), chunkName) == 0) {
        lua_getfield(m_L, LUA_GLOBALSINDEX, "_ALERT");
        // Moves the handler below the chunk, where index -2 finds it during the call.
        lua_insert(m_L, -2);
        lua_pcall(m_L, 0, 0, -2);
    } else {
        TraceLog(str::Printf("Lua error: %s", lua_tostring(m_L, -1)));
    }
    // Drops whatever is left, be it the handler or an error message, so the stack is balanced on
    // both paths.
    lua_settop(m_L, top);
}

// ------------------------------------------------------------------------------------------
// The coroutine protocol

int TWindowScript::HandleGetMessage(lua_State* L) {
    // With exactly one argument the wait is timed, in milliseconds, and a value that is not a
    // number counts as 0. Any other argument count suspends without a time.
    if (lua_gettop(L) == 1) {
        int ms = lua_isnumber(L, 1) ? LuaBind::Arg<int>(L, 1).Get() : 0;
        Schedule(ms, kFromNow);
    } else {
        Suspend();
    }
    // Recording both the state and L lets DeferCall and Deliver tell this wait from a yield made
    // elsewhere or by another coroutine.
    m_coroutineState = kWaiting;
    m_waitingState = L;
    lua_settop(L, 0);
    lua_getfield(L, LUA_GLOBALSINDEX, "gYieldResult");
    // The yield must be the returned expression; the values given to the next resume become the
    // results of HandleGetMessage in the script.
    return lua_yield(L, 1);
}

int TWindowScript::Resume(int nargs) {
    // The wait is over before Lua runs again. If the script calls HandleGetMessage once more
    // during this resume, that call sets both fields anew, while kEnded is left as it is.
    if (m_coroutineState != kEnded) m_coroutineState = kResumed;
    m_waitingState = nullptr;
    int status = TScript::Resume(nargs);
    if (status != LUA_YIELD) return status;
    // A deferred command runs on the main state, outside the coroutine; its result is what
    // "Yield" answers inside.
    lua_getfield(m_L, LUA_GLOBALSINDEX, "gDeferredCommand");
    if (!lua_isfunction(m_L, -1)) {
        lua_pop(m_L, 1);
        return LUA_YIELD;
    }
    // The global is cleared before the call, so the same command is not found again after the next
    // yield, and a command that sets a new one does not lose it.
    lua_pushnil(m_L);
    lua_setfield(m_L, LUA_GLOBALSINDEX, "gDeferredCommand");
    lua_getfield(m_L, LUA_GLOBALSINDEX, "_ALERT");
    lua_insert(m_L, -2);
    // A failing command answers nil: the error value is popped and replaced, so that one result
    // lies above the handler in either case.
    if (lua_pcall(m_L, 0, 1, -2) != 0) {
        lua_pop(m_L, 1);
        lua_pushnil(m_L);
    }
    lua_remove(m_L, -2);
    // The recursion repeats the check, so a chain of deferred commands runs until a yield leaves
    // none pending or the coroutine stops yielding.
    return Resume(1);
}

bool TWindowScript::DeferCall() {
    // Expects the closure to call on top of this state's stack.
    lua_State* L = GetLuaState();
    if (m_coroutineState == kWaiting && IsYielded() && m_waitingState == GetCoroutineState()) {
        // The coroutine waits in "HandleGetMessage": it receives (nil, closure) and runs it now.
        lua_pushnil(L);
        // Puts nil under the closure, giving the order (message, command) that Deliver uses too.
        lua_insert(L, -2);
        if (Resume(2) != LUA_YIELD) m_coroutineState = kEnded;
        // The call was handed over in either case; it must not run a second time.
        return true;
    }
    AppendToQueue(L, "gCommandQueue");
    return true;
}

bool TWindowScript::Deliver(const TMessagePusher& pushMessage, TLuaFunction* command) {
    lua_State* L = GetLuaState();
    // All three conditions are needed: a coroutine that yielded for another reason would take
    // these values as the answer to something else.
    if (IsYielded() && m_coroutineState == kWaiting && m_waitingState == GetCoroutineState()) {
        if (pushMessage)
            pushMessage(L);
        else
            lua_pushnil(L);
        // The first value is the message, or nil in its place, so a command is always the second
        // one.
        int nargs = 1;
        if (command) {
            command->Push(L);
            nargs = 2;
        }
        if (Resume(nargs) != LUA_YIELD) m_coroutineState = kEnded;
        return true;
    }
    // Without a waiting coroutine each part goes to its own queue, and an absent part adds
    // nothing.
    if (pushMessage) {
        pushMessage(L);
        AppendToQueue(L, "gMessageQueue");
    }
    if (command) {
        command->Push(L);
        AppendToQueue(L, "gCommandQueue");
    }
    return true;
}

// ------------------------------------------------------------------------------------------
// Window classes and the creation stack

void TWindowScript::RegisterWindowType(const str& name, TWindowCreator creator) {
    int top = lua_gettop(m_L);
    if (luaL_loadbuffer(m_L, kConstructorMaker, std::strlen(kConstructorMaker), "RegisterWindowType") == 0) {
        // The name is passed as an argument and kept by the returned closure, so it is never
        // spliced into Lua source and needs no quoting.
        LuaPush(m_L, name);
        if (lua_pcall(m_L, 1, 1, 0) == 0) {
            LuaPush(m_L, name);
            // lua_settable wants the key below the value, so the name slides under the
            // constructor.
            lua_insert(m_L, -2);
            lua_settable(m_L, LUA_GLOBALSINDEX);
        }
    }
    lua_settop(m_L, top);
    m_windowClasses[name] = creator;
}

TWindowScript::TWindowCreator TWindowScript::FindWindowCreator(const str& name) const {
    auto found = m_windowClasses.find(name);
    return found == m_windowClasses.end() ? nullptr : found->second;
}

void TWindowScript::ResetCreationStack(TWindow* window) {
    // Leaves exactly one entry, the root that PopCreationParent will not remove.
    m_creationStack.assign(1, window);
}

void TWindowScript::PushCreationParent(TWindow* window) {
    m_creationStack.push_back(window);
}

void TWindowScript::PopCreationParent() {
    // Surplus pops are harmless: the last entry stays as parent until the next reset.
    if (m_creationStack.size() > 1) m_creationStack.pop_back();
}

TWindow* TWindowScript::GetCreationParent() const {
    return m_creationStack.empty() ? nullptr : m_creationStack.back();
}

void TWindowScript::PopWindow() {
    PopCreationParent();
}

bool TWindowScript::SetLabelTranslation(bool translate) {
    // The old value is returned so that a caller can change the option for a while and then
    // restore it.
    bool previous = m_labelTranslation;
    m_labelTranslation = translate;
    return previous;
}

// ------------------------------------------------------------------------------------------
// Script functions that need no window

uint32_t TWindowScript::Draw() {
    // An installed draw wins over the platform. The last resort is one generator, seeded once and
    // shared by all scripts in the process.
    if (m_randomDraw) return m_randomDraw();
    if (TPlatform* platform = TPlatform::PeekInstance()) return platform->Random();
    static std::mt19937 fallback{std::random_device{}()};
    return static_cast<uint32_t>(fallback());
}

double TWindowScript::RandRange(int lo, int hi) {
    // Each call uses up two draws, taken in this order, which matters to an installed draw that
    // replays a sequence.
    uint32_t a = Draw();
    uint32_t b = Draw();
    // Joins the top 27 bits of a and the top 26 bits of b into a 53-bit fraction, at least 0 and
    // below 1; 67108864 is 2^26 and the divisor is 2^53.
    double real53 = ((a >> 5) * 67108864.0 + (b >> 6)) / 9007199254740992.0;
    // Computed in double, as hi - lo could overflow an int. For lo 1 and hi 6 the span is 6, and a
    // fraction of 0.5 gives 1 + 3 = 4.
    double span = static_cast<double>(hi) - static_cast<double>(lo) + 1.0;
    int64_t value = static_cast<int64_t>(lo) + static_cast<int64_t>(std::trunc(real53 * span));
    // Scripts see the value as an unsigned 32-bit number.
    return static_cast<double>(static_cast<uint32_t>(value));
}

double TWindowScript::RandFloat() {
    // The factor lies slightly below 2^-32. The largest draw gives about 0.99999997, which the
    // float cast rounds to 0.99999994; with exactly 2^-32 the cast would round up to 1.0.
    return static_cast<double>(static_cast<float>(Draw() * 2.3283063671497593e-10));
}

void TWindowScript::LoaderReset() {
    // Forgets the keys alone; the loaders stay in m_loaders and keep their assets.
    m_startedLoaders.clear();
}

// Each load runs the list again: files already loaded come from the asset cache, and the loader
// holds them once more.
void TWindowScript::LoadAssetList(const str& file, const str& group) {
    const str key = file + ":" + group;
    // Indexing creates an empty slot for a new key, and the reference lets the new loader be
    // stored straight into it.
    std::unique_ptr<TAssetLoader>& loader = m_loaders[key];
    if (!loader) {
        loader = std::make_unique<TAssetLoader>();
        m_startedLoaders.push_back(key);
    }
    loader->RunScript(file, group);
    loader->Start();
}

void TWindowScript::UnloadAssetList(const str& file, const str& group) {
    // Destroys the loader, and with it its hold on the assets; an unknown key does nothing.
    m_loaders.erase(file + ":" + group);
}

str TWindowScript::TagHotKey(const str& key, const str& label, const str&) {
    if (key.IsEmpty()) return label;
    unsigned hotKey = key.CharAt(-1);
    // The match ignores case and the label keeps its own: key "X" with "Exit" gives "E<u>x</u>it".
    // A label without the character comes back unchanged.
    int at = label.FindChar(hotKey, str::kIgnoreCase);
    if (at < 0) return label;
    return label.Substr(0, at) + str("<u>") + label.Substr(at, 1) + str("</u>") + label.Substr(at + 1);
}

int TWindowScript::StripKeyFromLabel(lua_State* L) {
    str label = LuaToStr(L, 1);
    int at = label.FindChar('&');
    if (at < 0) {
        LuaPush(L, label);
        lua_pushstring(L, "");
        return 2;
    }
    // Read before the erase, which shifts the following characters. "&Save" yields "Save" and
    // "@S"; a character above 127 yields an empty key.
    unsigned next = label.CharAt(at + 1);
    label.Erase(at, 1);
    LuaPush(L, label);
    if (next != 0 && next <= 127)
        LuaPush(L, str("@") + next);
    else
        lua_pushstring(L, "");
    return 2;
}

double TWindowScript::GetTimer() {
    TPlatform* platform = TPlatform::PeekInstance();
    return platform ? platform->GetTime() : TTimeSource::Now();
}

bool TWindowScript::StringToClipboard(const str& text) {
    TPlatform* platform = TPlatform::PeekInstance();
    return platform && platform->SetClipboardText(text);
}

str TWindowScript::GetConfig(const str& key, const str& def) {
    // Answers with the caller's default without consulting the settings.
    if (IsHiddenSetting(key)) return def;
    return GetSetting(key, def);
}

bool TWindowScript::IsEnabled(const str& key) {
    return GetSettingBool(key);
}

str TWindowScript::GetString(const str& id, const str& a1, const str& a2, const str& a3, const str& a4,
                             const str& a5) {
    // A leading "#" marks literal text: "#Quit" gives "Quit" with no table lookup.
    if (id.CharAt(0) == '#') return id.Substr(1);
    const TStringTable* table = m_stringTable;
    if (!table && TPlatform::PeekInstance()) table = TPlatform::PeekInstance()->GetStringTable();
    // Without a table every label reads as missing.
    if (!table) return str("#####");
    return table->GetString(id, a1, a2, a3, a4, a5);
}

// The movie functions act on the movie subsystem's one movie; without it no movie ever starts and
// callers take their fallbacks (a splash shows its image instead).
namespace {
TMovieSubsystem* Movies() {
    // Looked up afresh on each call, so no pointer is kept to a subsystem that may come or go.
    return TEngineServices::Get().movie.Peek();
}
} // namespace

bool TWindowScript::StartMovie(const str& movie, bool translate, bool allowInput) {
    TMovieSubsystem* movies = Movies();
    return movies && movies->StartMovie(movie, translate, allowInput);
}
bool TWindowScript::IsMoviePlaying() {
    TMovieSubsystem* movies = Movies();
    return movies && movies->IsMoviePlaying();
}
bool TWindowScript::IsMovieReady() {
    TMovieSubsystem* movies = Movies();
    return movies && movies->IsMovieReady();
}
void TWindowScript::StopMovie() {
    if (TMovieSubsystem* movies = Movies()) movies->Stop();
}
void TWindowScript::StopMovieFromScript() {
    StopMovie();
}
str TWindowScript::GetMovieVariable(const str& name, const str& def) {
    TMovieSubsystem* movies = Movies();
    return movies ? movies->GetMovieVariable(name, def) : def;
}
bool TWindowScript::SetMovieVariable(const str& name, const str& value) {
    TMovieSubsystem* movies = Movies();
    return movies && movies->SetMovieVariable(name, value);
}

} // namespace TS50
