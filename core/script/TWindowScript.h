#pragma once

#include "core/base/str.h"
#include "core/script/TScript.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace TS50 {

class TAssetLoader;
class TLuaFunction;
class TStringTable;
class TWindow;
class TGameStateLuaBinder;
class TWindowScriptTimelines;

// The script that drives the windows. Its main coroutine ("scripts/mainloop.lua") waits in
// "HandleGetMessage" for messages and commands from the C++ side; calls that arrive while it
// waits are queued in "gCommandQueue" or handed to it directly; "gDeferredCommand" runs a
// function outside the coroutine and hands its result back.
//
// The functions that need windows are registered by the window manager when it is given this
// script (TWindowManager::SetScript); everything else is registered here.
class TWindowScript : public TScript {
public:
    // Coroutine states.
    static constexpr int kEnded = 0;
    static constexpr int kCreated = 1;
    static constexpr int kResumed = 2;
    static constexpr int kWaiting = 3;

    // Creates a window, or answers its own address for a class that cannot be created.
    using TWindowCreator = TWindow* (*)();
    // Replaces the platform's generator behind "RandRange" and "RandFloat": one 32-bit draw.
    using TRandomDraw = std::function<uint32_t()>;
    // Pushes a message's Lua value onto the given state.
    using TMessagePusher = std::function<void(lua_State*)>;

    TWindowScript();
    ~TWindowScript() override;

    bool DeferCall() override;
    int Resume(int nargs) override;

    // Delivers a message value (pushed by `pushMessage`, or nil when it is empty) and/or a
    // command. A coroutine waiting in "HandleGetMessage" is resumed with them; otherwise they
    // are appended to "gMessageQueue" and "gCommandQueue". The command stays the caller's.
    // The window layer's message delivery wraps this: it pushes the message's Lua value, and
    // for a command without a message a new command-only message (kind 8, empty text).
    bool Deliver(const TMessagePusher& pushMessage, TLuaFunction* command);

    int GetCoroutineStatus() const { return m_coroutineState; }

    // The window script that owns L's globals, or null (for functions bound as free functions).
    static TWindowScript* FromState(lua_State* L) {
        return dynamic_cast<TWindowScript*>(TScript::FromState(L));
    }

    // Sets the option and answers its previous value.
    bool SetLabelTranslation(bool translate);

    // Defines the Lua constructor of the class and maps the name to the creation function
    // (a second registration replaces the first).
    void RegisterWindowType(const str& name, TWindowCreator creator);
    // The creation function registered under the name, or null.
    TWindowCreator FindWindowCreator(const str& name) const;

    // The creation stack: its last window is the parent of the next window created.
    void ResetCreationStack(TWindow* window);
    void PushCreationParent(TWindow* window);
    // Pops unless a single window is left.
    void PopCreationParent();
    TWindow* GetCreationParent() const;
    const std::vector<TWindow*>& GetCreationStack() const { return m_creationStack; }

    void StopMovie();

    // Replaces the platform's string table behind "_GetString".
    void SetStringTable(const TStringTable* table) { m_stringTable = table; }
    void SetRandomDraw(TRandomDraw draw) { m_randomDraw = std::move(draw); }

private:
    // The functions that act on windows and the built-in window classes are registered by the
    // window manager when it takes the script (TWindowManager::SetScript), so that a script without
    // a manager runs without them and nothing is registered twice.
    void RegisterScriptFunctions();
    void RunLibrary();
    void RunLibraryText(const char* text, const char* chunkName);
    // One 32-bit draw: the installed draw, else the platform's generator.
    uint32_t Draw();

    // Lua functions.
    int HandleGetMessage(lua_State* L);
    int StripKeyFromLabel(lua_State* L);
    double RandRange(int lo, int hi);
    double RandFloat();
    void LoaderReset();
    void LoadAssetList(const str& file, const str& group);
    void UnloadAssetList(const str& file, const str& group);
    str TagHotKey(const str& key, const str& label, const str& unused);
    double GetTimer();
    bool StringToClipboard(const str& text);
    str GetConfig(const str& key, const str& def);
    bool IsEnabled(const str& key);
    str GetString(const str& id, const str& a1, const str& a2, const str& a3, const str& a4, const str& a5);
    void PopWindow();
    bool StartMovie(const str& movie, bool translate, bool allowInput);
    bool IsMoviePlaying();
    bool IsMovieReady();
    void StopMovieFromScript();
    str GetMovieVariable(const str& name, const str& def);
    bool SetMovieVariable(const str& name, const str& value);

    std::vector<TWindow*> m_creationStack;
    // The asset lists loaded ("_Load") by key (list file, ":", table name), and the keys of those
    // made since the last "LoaderReset".
    std::map<str, std::unique_ptr<TAssetLoader>> m_loaders;
    std::vector<str> m_startedLoaders;
    std::map<str, TWindowCreator> m_windowClasses;
    int m_coroutineState = kCreated;
    // The state that yielded in "HandleGetMessage", or null.
    lua_State* m_waitingState = nullptr;
    bool m_labelTranslation = false;
    const TStringTable* m_stringTable = nullptr;
    TRandomDraw m_randomDraw;
    std::unique_ptr<TWindowScriptTimelines> m_timelines;
    std::unique_ptr<TGameStateLuaBinder> m_gameStateBinder;
};

} // namespace TS50
