#include "platform/sdl/RunEngine.h"

#include "core/base/TTraceLog.h"
#include "core/files/FilePaths.h"
#include "core/system/Settings.h"
#include "core/system/TCommandLine.h"
#include "core/system/TEngineServices.h"
#include "core/system/TGameState.h"
#include "core/system/TPlatform.h"
#include "platform/posix/TDynamicLibrary.h"
#include "platform/posix/TPosixFileSystem.h"
#include "platform/posix/TSingleInstance.h"
#include "platform/sdl/TSdlPlatformData.h"

#include <SDL.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

namespace TS50 {

namespace {
template <class F> void Call(const F& hook) {
    if (hook) hook();
}

bool Has(const str& commandLine, const char* name) {
    return TCommandLine::Has(commandLine, name);
}

// A test-hook library beside the program may replace the command line.
void RunTestHook(str& commandLine) {
    static TDynamicLibrary library; // stays loaded: the hook may keep the text it returns
    if (!library.OpenFromFolder(GetSetting("programdir").CStr(),
                                TDynamicLibrary::NativeName("hvHarness.dll")))
        return;
    using THook = void (*)(const char** commandLine);
    auto hook = reinterpret_cast<THook>(library.GetSymbol("TestHook"));
    if (!hook) return;
    const char* text = commandLine.CStr();
    std::string copy = text;
    const char* pointer = copy.c_str();
    hook(&pointer);
    if (pointer && pointer != copy.c_str()) commandLine = str(pointer);
}

// Plug-in modules: files of the assets folder whose names contain ".hvmod", loaded only when
// they really lie in the program folder (never from the user's or the shared data folders).
void LoadPlugins(TPlatformData& data) {
    auto& services = TEngineServices::Get();
    str cursor;
    while (FindFiles(str(""), cursor, false)) {
        const std::string name = cursor.CStr();
        if (name == "tallyline.hvmod" || name.find(".hvmod") == std::string::npos) continue;
        if (name.find(':') != std::string::npos || name.find('/') != std::string::npos) continue;
        const str location = ResolvePath(cursor, true);
        const std::string path = location.CStr();
        if (path.empty() || path[0] == '@' || path[0] == '&' ||
            !TDynamicLibrary::IsInsideFolder(path, data.GetProgramFolder().CStr())) {
            TraceLog(str::Printf("Plug-in %s is not in the program folder; not loaded.", name.c_str()));
            continue;
        }
        if (!services.loadPlugin) continue;
        if (auto handler = services.loadPlugin(str(path.c_str())))
            if (TGameState* state = TGameState::Instance()) state->AddHandler(std::move(handler));
    }
}

// Termination requests (SIGTERM, SIGINT). Before the main loop nothing would act on one, so it
// ends the program as the signal's default action does; in the loop it becomes the system's quit
// request, which the game answers.
// The requests are taken by one watching thread: every thread blocks them (threads inherit the
// mask, so it is set before any other thread starts) and the watcher waits for them. A handler
// would run on whichever thread the system picks, and under ThreadSanitizer only once that thread
// next calls the C library, which a thread asleep in a wait may never do. Programs started from
// here get the usual mask back (TProcessLauncher, TPosixFileSystem).
std::atomic<bool> gLoopRunning{false};
std::atomic<bool> gTerminationRequested{false};

void WatchTerminationSignals(sigset_t signals) {
    for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        if (gLoopRunning.load()) {
            gTerminationRequested.store(true);
            continue;
        }
        std::signal(signal, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
        std::raise(signal);
    }
}

// Started before any other thread, and before SDL, which then leaves the signals alone.
void StartTerminationWatcher() {
    static std::once_flag once;
    std::call_once(once, [] {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGTERM);
        sigaddset(&signals, SIGINT);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        std::thread(WatchTerminationSignals, signals).detach();
    });
}

// The main loop: deferred events first on every turn; a frame whenever the queue is empty and
// after every second timer event in a row.
class TMainLoop {
public:
    TMainLoop(TSdlPlatformData& data, TSingleInstance* instance) : m_data(data), m_instance(instance) {}

    int Run() {
        int timerCount = 0;
        for (;;) {
            if (gTerminationRequested.exchange(false)) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
            m_data.DrainEvents();
            SDL_Event event;
            if (SDL_PollEvent(&event)) {
                if (event.type == m_data.GetQuitEventType()) return event.user.code;
                if (event.type == m_data.GetTimerEventType()) {
                    if (++timerCount == 2) {
                        timerCount = 0;
                        RenderFrame();
                    }
                    if (m_instance && m_instance->PollRaiseRequest()) m_data.RaiseWindow();
                } else {
                    timerCount = 0;
                    m_data.HandleEvent(event);
                }
            } else {
                RenderFrame();
                timerCount = 0;
            }
            m_data.CheckHover();
        }
    }

private:
    void RenderFrame() {
        const bool paused = m_data.IsRenderingPaused();
        if (paused || !m_data.IsActive() || !m_data.HasDevice()) m_data.Sleep(50);
        if (!m_data.HasDevice()) return;

        auto& services = TEngineServices::Get();
        const auto now = std::chrono::steady_clock::now();
        const float elapsed =
            m_haveLastFrame ? std::chrono::duration<float>(now - m_lastFrame).count() : 0.0f;
        m_lastFrame = now;
        m_haveLastFrame = true;
        m_data.DrainEvents();
        if (m_data.GetCallbacks().update) m_data.GetCallbacks().update(elapsed);
        Call(services.pumpSoundCallbacks);
        if (paused) return;
        // A GL back buffer holds nothing defined after a swap, so every frame starts black.
        m_data.ClearFrame();
        if (m_data.GetCallbacks().draw) m_data.GetCallbacks().draw();
        m_data.PresentFrame();
    }

    TSdlPlatformData& m_data;
    TSingleInstance* m_instance;
    std::chrono::steady_clock::time_point m_lastFrame;
    bool m_haveLastFrame = false;
};

uint32_t Milliseconds() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}
} // namespace

int RunEngine(int argc, const char* const* argv, const TGameCallbacks& callbacks, bool allowMultiple) {
    StartTerminationWatcher();
    TPosixFileSystem::InstallDefault();
    str commandLine = TCommandLine::Join(argc, argv);
    RunTestHook(commandLine);

    const bool multiple = allowMultiple || Has(commandLine, "-wnd=") || Has(commandLine, "--multiple");
    std::srand(static_cast<unsigned>((Milliseconds() * 8627u) % 104729u));

    // No host window exists on this platform, so "-wnd=" never names one.
    if (Has(commandLine, "-wnd=")) return -1;

    str executable = GetSetting("exepath");
    if (executable.IsEmpty() && TFileSystem::Get())
        executable = str(TFileSystem::Get()->ExecutablePath().c_str());
    std::unique_ptr<TSingleInstance> instance;
    if (!multiple) {
        instance = std::make_unique<TSingleInstance>(TPlatformData::MakeInstanceName(executable).CStr());
        if (!instance->Acquire()) {
            instance->AskFirstToRaise();
            return 0;
        }
    }

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Cannot start SDL: %s", SDL_GetError());
        return -1;
    }

    auto data = std::make_unique<TSdlPlatformData>(commandLine, multiple);
    TSdlPlatformData& sdl = *data;
    TGameCallbacks& stored = sdl.GetCallbacks();
    stored.draw = callbacks.draw;
    stored.update = callbacks.update;
    stored.event = callbacks.event;
    stored.shutdown = callbacks.shutdown;

    auto& services = TEngineServices::Get();
    if (Has(commandLine, "-ixo")) Call(services.enableIxoMode);
    if (Has(commandLine, "-quorv")) Call(services.enableQuorvMode);
    if (Has(commandLine, "-yat")) Call(services.enableYatMode);
    if (Has(commandLine, "--axtest")) sdl.SetHosted(true, true);

    sdl.ResolveDataFolders();
    if (!sdl.IsHosted() || Has(commandLine, "-pq=")) SetLogFolder(sdl.GetUserFolder().CStr());

    TPlatform platform;
    platform.Initialise(std::move(data));

    if (sdl.IsTestHosting()) {
        sdl.SetHostWindow(0); // the window does not exist yet
        SetSetting("activex", "1");
    }
    Call(services.createRenderer);
    Call(services.createSoundManager);
    SetSetting("installkey", sdl.GetProgramFolder());
    SetSetting("startupdir", sdl.GetStartupFolder());

    str cheatCode;
    if (TCommandLine::GetCheatCode(commandLine, cheatCode)) SetSetting("cheatcode", cheatCode);
    for (const auto& [key, value] : TCommandLine::ParseOptions(commandLine))
        SetSetting(key, value);
    if (Has(commandLine, "-pq=")) Call(services.enableIxoMode);

    LoadPlugins(sdl);
    if (TGameState* state = TGameState::Instance()) {
        state->SetState("cmdline", commandLine);
        state->SetState("commondatadir", sdl.GetCommonFolder());
        state->SetState("userdatadir", sdl.GetUserFolder());
    }

    int exitCode = 0;
    if (callbacks.init && callbacks.init(commandLine)) {
        Call(services.pushViewport);
        gLoopRunning = true;
        exitCode = TMainLoop(sdl, instance.get()).Run();
        gLoopRunning = false;
    } else {
        TraceLog("hvInit returned FALSE: going to immediate shutdown.");
    }

    if (callbacks.shutdown) callbacks.shutdown();
    Call(services.destroyAllWindows);
    TGameState::DestroyInstance();
    platform.Shutdown();
    Call(services.shutdownMessageLibrary);
    SDL_Quit();
    return exitCode;
}

} // namespace TS50
