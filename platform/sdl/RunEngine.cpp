#include "platform/sdl/RunEngine.h"

#include "core/base/TEngineServices.h"
#include "core/base/TTraceLog.h"
#include "core/files/TFileSystem.h"
#include "core/system/Settings.h"
#include "core/system/TCommandLine.h"
#include "core/system/TGameState.h"
#include "core/system/THostSubsystem.h"
#include "core/system/TModelSubsystem.h"
#include "core/system/TOnlineSubsystem.h"
#include "core/system/TPlatform.h"
#include "core/system/TRenderSubsystem.h"
#include "core/system/TSoundSubsystem.h"
#include "core/system/TWindowSubsystem.h"
#include "platform/posix/PluginLibrary.h"
#include "platform/posix/TDynamicLibrary.h"
#include "platform/posix/TSingleInstance.h"
#include "platform/sdl/PluginScan.h"
#include "platform/sdl/TSdlPlatformData.h"

#include <SDL.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

namespace TS50 {

namespace {
bool Has(const str& commandLine, const char* name) {
    return TCommandLine::Has(commandLine, name);
}

// A test-hook library beside the program may replace the command line. It is loaded like every
// library beside the program (OpenProtectedLibrary); a refusal is logged once the log has a folder.
void RunTestHook(str& commandLine) {
    // Stays loaded: the hook may keep the text it returns.
    static std::unique_ptr<TLibraryModule> library;
    library = OpenProtectedLibrary(GetSetting(Setting::kProgramDir),
                                   TDynamicLibrary::NativeName("hvHarness.dll").c_str());
    if (!library) return;
    using THook = void (*)(const char** commandLine);
    auto hook = reinterpret_cast<THook>(library->GetSymbol("TestHook"));
    if (!hook) return;
    const char* text = commandLine.CStr();
    std::string copy = text;
    const char* pointer = copy.c_str();
    hook(&pointer);
    if (pointer && pointer != copy.c_str()) commandLine = str(pointer);
}

// Termination requests (SIGTERM, SIGINT). Before the main loop nothing would act on one, so it
// ends the program as the signal's default action does; in the loop it ends the loop as a quit
// does. It is not the window's close request: a game may ask the player about that one, while a
// session that ends cannot wait for an answer.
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
// after every second timer event in a row (the frame timer keeps at most one waiting).
class TMainLoop {
public:
    TMainLoop(TSdlPlatformData& data, TSingleInstance* instance) : m_data(data), m_instance(instance) {}

    int Run() {
        int timerCount = 0;
        for (;;) {
            if (gTerminationRequested.exchange(false)) {
                m_data.PostQuit(0);
            }
            m_data.DrainEvents();
            SDL_Event event;
            if (SDL_PollEvent(&event)) {
                if (event.type == m_data.GetQuitEventType()) return event.user.code;
                if (event.type == m_data.GetTimerEventType()) {
                    m_data.TakeTimerTick();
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

        const auto now = std::chrono::steady_clock::now();
        const float elapsed =
            m_haveLastFrame ? std::chrono::duration<float>(now - m_lastFrame).count() : 0.0f;
        m_lastFrame = now;
        m_haveLastFrame = true;
        m_data.DrainEvents();
        if (m_data.GetCallbacks().update) m_data.GetCallbacks().update(elapsed);
        if (TSoundSubsystem* sound = TEngineServices::Get().sound.Peek()) sound->PumpCallbacks();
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
    str commandLine = TCommandLine::Join(argc, argv);
    RunTestHook(commandLine);

    const bool multiple = allowMultiple || Has(commandLine, "-wnd=") || Has(commandLine, "--multiple");
    std::srand(static_cast<unsigned>((Milliseconds() * 8627u) % 104729u));

    // No host window exists on this platform, so "-wnd=" never names one.
    if (Has(commandLine, "-wnd=")) return -1;

    str executable = GetSetting(Setting::kExePath);
    if (executable.IsEmpty() && TFileSystem::Peek())
        executable = str(TFileSystem::Peek()->ExecutablePath().c_str());
    std::unique_ptr<TSingleInstance> instance;
    if (!multiple) {
        instance = std::make_unique<TSingleInstance>(TPlatformData::MakeInstanceName(executable).CStr());
        if (!instance->Acquire()) {
            instance->AskFirstToRaise();
            return 0;
        }
    }

    // The sound device opens beside the video system's start, the window and the settings.
    TSoundSubsystem* sound = TEngineServices::Get().sound.Peek();
    if (sound) sound->OpenDeviceAhead();

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Cannot start SDL: %s", SDL_GetError());
        if (sound) sound->Delete();
        return -1;
    }

    auto data = std::make_unique<TSdlPlatformData>(commandLine, multiple);
    TSdlPlatformData& sdl = *data;
    TGameCallbacks& stored = sdl.GetCallbacks();
    stored.draw = callbacks.draw;
    stored.update = callbacks.update;
    stored.event = callbacks.event;
    stored.shutdown = callbacks.shutdown;

    TEngineServices& services = TEngineServices::Get();
    THostSubsystem* host = services.host.Peek();
    TRenderSubsystem* renderer = services.renderer.Peek();
    if (host && Has(commandLine, "-ixo")) host->EnableIxoMode();
    if (host && Has(commandLine, "-quorv")) host->EnableQuorvMode();
    if (host && Has(commandLine, "-yat")) host->EnableYatMode();
    if (Has(commandLine, "--axtest")) sdl.SetHosted(true, true);

    sdl.ResolveDataFolders();
    if (!sdl.IsHosted() || Has(commandLine, "-pq=")) SetLogFolder(sdl.GetUserFolder().CStr());
    // The test hook was refused, if at all, before the log had a folder.
    LogHeldLibraryRefusals();

    TPlatform platform;
    platform.Initialise(std::move(data));

    if (sdl.IsTestHosting()) {
        sdl.SetHostWindow(0); // the window does not exist yet
        SetSetting(Setting::kActiveX, "1");
    }
    if (renderer) renderer->Create();
    if (sound) sound->Create();
    SetSetting(Setting::kInstallKey, sdl.GetProgramFolder());
    SetSetting(Setting::kStartupDir, sdl.GetStartupFolder());

    str cheatCode;
    if (TCommandLine::GetCheatCode(commandLine, cheatCode)) SetSetting(Setting::kCheatCode, cheatCode);
    for (const auto& [key, value] : TCommandLine::ParseOptions(commandLine))
        SetSetting(key, value);
    if (host && Has(commandLine, "-pq=")) host->EnableIxoMode();

    TOnlineSubsystem* online = services.online.Peek();
    if (TGameState* state = TGameState::GetInstance(); state && online)
        LoadPluginModules(sdl.GetProgramFolder(), *online, *state);
    if (TGameState* state = TGameState::GetInstance()) {
        state->SetState("cmdline", commandLine);
        state->SetState("commondatadir", sdl.GetCommonFolder());
        state->SetState("userdatadir", sdl.GetUserFolder());
    }

    int exitCode = 0;
    if (callbacks.init && callbacks.init(commandLine)) {
        if (renderer) renderer->PushViewport();
        gLoopRunning = true;
        exitCode = TMainLoop(sdl, instance.get()).Run();
        gLoopRunning = false;
    } else {
        TraceLog("hvInit returned FALSE: going to immediate shutdown.");
    }

    if (callbacks.shutdown) callbacks.shutdown();
    if (TWindowSubsystem* windows = services.windows.Peek()) windows->DestroyAllWindows();
    TGameState::DestroyInstance();
    platform.Shutdown();
    if (TModelSubsystem* model = services.model.Peek()) model->ShutdownMessageLibrary();
    SDL_Quit();
    return exitCode;
}

} // namespace TS50
