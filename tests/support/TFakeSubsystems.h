/*
 * Turns calls on the engine's subsystem interfaces into calls of std::function members that a test
 * fills in. Each nested struct implements one interface: overrides without arguments or result go
 * through Run, while the others test their hook themselves and choose the fallback answer. A hook
 * is looked up at the moment of the call, so it may be set or replaced before or after binding.
 * The services are given the addresses of the member objects, so the fakes have to stay where they
 * are while bound.
 */
#pragma once

#include "core/system/TAssetSubsystem.h"
#include "core/system/THostSubsystem.h"
#include "core/system/TModelSubsystem.h"
#include "core/system/TMovieSubsystem.h"
#include "core/system/TOnlineSubsystem.h"
#include "core/system/TRenderSubsystem.h"
#include "core/system/TSoundSubsystem.h"
#include "core/system/TWindowSubsystem.h"

#include <functional>

namespace TS50::support {

// The platform-driven subsystems of the engine's services as fakes. A test binds all of them
// (BindAll) or only those it drives (TEngineServices::Get().sound.Bind(&fakes.sound)); every slot
// still bound to one of them is emptied when the object goes. Each call runs the hook the test gave
// for it, if any, and otherwise does nothing (answers false, null or 0).
class TFakeSubsystems {
public:
    TFakeSubsystems() = default;
    ~TFakeSubsystems();
    // A copy would hold fakes at other addresses than the bound ones, so hooks set on it would not
    // be reached through the services.
    TFakeSubsystems(const TFakeSubsystems&) = delete;
    TFakeSubsystems& operator=(const TFakeSubsystems&) = delete;

    // Hooks carry the name of the override they serve, in lower camel case, so a test can record
    // the order of window set-up and tear-down by filling several of them.
    struct Windows : TWindowSubsystem {
        std::function<void()> createManager, destroyAllWindows, deleteManager, createScript,
            enableLabelTranslation, createTextDrawer, recalibrateTextDrawer, destroyTextDrawer;
        std::function<void(int, int)> createScreen;
        void CreateManager() override { Run(createManager); }
        void DestroyAllWindows() override { Run(destroyAllWindows); }
        void DeleteManager() override { Run(deleteManager); }
        void CreateScript() override { Run(createScript); }
        void EnableLabelTranslation() override { Run(enableLabelTranslation); }
        void CreateScreen(int width, int height) override {
            // Run takes only hooks without arguments, so this one is tested here; calling an empty
            // std::function would throw std::bad_function_call.
            if (createScreen) createScreen(width, height);
        }
        void CreateTextDrawer() override { Run(createTextDrawer); }
        void RecalibrateTextDrawer() override { Run(recalibrateTextDrawer); }
        void DestroyTextDrawer() override { Run(destroyTextDrawer); }
    };
    struct Assets : TAssetSubsystem {
        // `remove` serves Delete, because `delete` is a keyword and cannot name a member.
        std::function<void()> create, remove, service, release, restore;
        void Create() override { Run(create); }
        void Delete() override { Run(remove); }
        void Service() override { Run(service); }
        void Release() override { Run(release); }
        void Restore() override { Run(restore); }
    };
    struct Renderer : TRenderSubsystem {
        std::function<void()> create, destroy, pushViewport, resetStates, toggleDebugOverlay, setNoFlipCenter,
            logResourceStats;
        std::function<void(bool)> collectResourceStats;
        std::function<void(int, int)> setScreenSize, setTopClip;
        std::function<void(const str&, const str&)> setOption;
        // The hook fills in the caps through the reference and its result tells the caller whether
        // they count.
        std::function<bool(THardwareReport::TCaps&)> deviceCaps;
        void Create() override { Run(create); }
        void Destroy() override { Run(destroy); }
        void PushViewport() override { Run(pushViewport); }
        void SetScreenSize(int width, int height) override {
            if (setScreenSize) setScreenSize(width, height);
        }
        void SetTopClip(int width, int height) override {
            if (setTopClip) setTopClip(width, height);
        }
        void ResetStates() override { Run(resetStates); }
        void ToggleDebugOverlay() override { Run(toggleDebugOverlay); }
        void SetOption(const str& key, const str& value) override {
            if (setOption) setOption(key, value);
        }
        void SetNoFlipCenter() override { Run(setNoFlipCenter); }
        // Without a hook the answer is false and `caps` stays as the caller passed it.
        bool GetDeviceCaps(THardwareReport::TCaps& caps) override { return deviceCaps && deviceCaps(caps); }
        void CollectResourceStats(bool on) override {
            if (collectResourceStats) collectResourceStats(on);
        }
        void LogResourceStats() override { Run(logResourceStats); }
    };
    // The pause and mute hooks receive the requested state, not a toggle, so a test sees repeated
    // calls with the same value as separate calls.
    struct Sound : TSoundSubsystem {
        std::function<void()> registerDataSources, create, remove, pumpCallbacks;
        std::function<void(bool)> setPaused, setMuted;
        void RegisterDataSources() override { Run(registerDataSources); }
        void Create() override { Run(create); }
        void Delete() override { Run(remove); }
        void SetPaused(bool paused) override {
            if (setPaused) setPaused(paused);
        }
        void SetMuted(bool muted) override {
            if (setMuted) setMuted(muted);
        }
        void PumpCallbacks() override { Run(pumpCallbacks); }
    };
    struct Online : TOnlineSubsystem {
        std::function<str()> makeComputerId;
        std::function<bool()> isMetricsPostEnabled;
        // The handler is handed over as a unique_ptr, so the caller owns it. The hook runs again
        // for each call and has to make a new handler or return null each time.
        std::function<std::unique_ptr<TGameStateHandler>()> createMetricsHandler;
        std::function<void()> postMetrics;
        std::function<std::unique_ptr<TGameStateHandler>(const str&)> loadPlugin;
        // With no hook the id is a default-constructed str.
        str MakeComputerId() override { return makeComputerId ? makeComputerId() : str(); }
        bool IsMetricsPostEnabled() override { return isMetricsPostEnabled && isMetricsPostEnabled(); }
        std::unique_ptr<TGameStateHandler> CreateMetricsHandler() override {
            return createMetricsHandler ? createMetricsHandler() : nullptr;
        }
        void PostMetrics() override { Run(postMetrics); }
        // The path reaches the hook unchanged, so one hook can answer differently for different
        // plugins.
        std::unique_ptr<TGameStateHandler> LoadPlugin(const str& path) override {
            return loadPlugin ? loadPlugin(path) : nullptr;
        }
    };
    struct Host : THostSubsystem {
        std::function<void()> enableIxoMode, enableQuorvMode, enableYatMode;
        // Asked anew at each call, so a hook that returns a captured variable lets a test move the
        // paused time forward between calls.
        std::function<uint32_t()> pausedTime;
        void EnableIxoMode() override { Run(enableIxoMode); }
        void EnableQuorvMode() override { Run(enableQuorvMode); }
        void EnableYatMode() override { Run(enableYatMode); }
        uint32_t GetPausedTime() override { return pausedTime ? pausedTime() : 0; }
    };
    struct Movie : TMovieSubsystem {
        // The two flags arrive in the order of StartMovie's parameters: useFlashVars first, then
        // exclusive.
        std::function<bool(const str&, bool, bool)> startMovie;
        std::function<bool()> isMoviePlaying, isMovieReady, mouseButtonsBlocked;
        std::function<bool(const str&, const str&)> setMovieVariable;
        std::function<str(const str&, const str&)> getMovieVariable;
        std::function<void()> stop;
        bool StartMovie(const str& movie, bool useFlashVars, bool exclusive) override {
            return startMovie && startMovie(movie, useFlashVars, exclusive);
        }
        // The playing, ready and blocked answers come from separate hooks and are not derived from
        // StartMovie or Stop; a test that wants them to agree has to keep that state itself.
        bool IsMoviePlaying() override { return isMoviePlaying && isMoviePlaying(); }
        bool IsMovieReady() override { return isMovieReady && isMovieReady(); }
        bool SetMovieVariable(const str& name, const str& value) override {
            return setMovieVariable && setMovieVariable(name, value);
        }
        str GetMovieVariable(const str& name, const str& defaultValue) override {
            // Without a hook the caller gets its own default back, not an empty string. A hook
            // receives that default too and decides itself whether to use it.
            return getMovieVariable ? getMovieVariable(name, defaultValue) : defaultValue;
        }
        bool AreMouseButtonsBlocked() override { return mouseButtonsBlocked && mouseButtonsBlocked(); }
        void Stop() override { Run(stop); }
    };
    struct Model : TModelSubsystem {
        std::function<void()> shutdownMessageLibrary;
        void ShutdownMessageLibrary() override { Run(shutdownMessageLibrary); }
    };

    // These objects are what the service slots point at. A test sets hooks on them directly, and
    // one set after BindAll takes effect at the next call.
    Windows windows;
    Assets assets;
    Renderer renderer;
    Sound sound;
    Online online;
    Host host;
    Movie movie;
    Model model;

    void BindAll();

private:
    // Gives the hooks without arguments their do-nothing default. It is static because the nested
    // structs hold no pointer to the enclosing object, and they may call it although it is
    // private, since nested types have access to the enclosing class's members.
    static void Run(const std::function<void()>& hook) {
        if (hook) hook();
    }
};

} // namespace TS50::support
