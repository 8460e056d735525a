// A minimal game: it opens a small window, counts frames, and after "closeafter" frames (a
// setting, 3 by default; 0 never) asks its own window to close, as a user would. With "holdinit"
// its init waits 20 seconds first. With "slowframe" its first frame takes 1.5 s, long enough for
// several ticks of the frame timer, and then presses Enter; the second frame says "update 2".
// Every callback and every shutdown step it can see is printed on one line of standard output.
#include "core/system/Settings.h"
#include "core/system/TDeviceListener.h"
#include "core/system/TPlatform.h"
#include "core/system/TPlatformData.h"
#include "platform/posix/LibraryCollation.h"
#include "platform/posix/TPosixFileSystem.h"
#include "platform/sdl/RunEngine.h"
#include "tests/support/TFakeSubsystems.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

using namespace TS50;

// Mesa's driver keeps an allocation of its one-time set-up, made through EGL when SDL makes the
// window, and this program unloads the driver with its window: the leak check can then tell that
// allocation from ours only by the EGL frames under it (tests/lsan-suppressions.txt), which an
// allocation keeps only when its callers are unwound in full.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

namespace {
int gFrames = 0;
int gCloseAfter = 3;

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class TDeviceEcho : public TDeviceListener {
public:
    void OnDeviceEvent(int event) override { std::printf("device %d\n", event), std::fflush(stdout); }
} gDevices;

bool Init(const str& commandLine) {
    Say("init");
    // Whether a collation library beside the program decides string order, and whether the test
    // hook replaced the command line.
    Say(str("apple").Compare("banana") > 0 ? "collation by library" : "collation by bytes");
    if (GetSettingBool("hooked")) Say("hooked");
    if (GetSettingBool("failinit")) return false;
    if (GetSettingBool("holdinit")) { // a long start-up, for termination requests during it
        Say("holding");
        for (int i = 0; i < 400; ++i)
            SDL_Delay(50);
    }
    gCloseAfter = GetSetting("closeafter", "3").ToInt();
    TPlatform* platform = TPlatform::PeekInstance();
    platform->GetPlatformData()->SetDeviceListener(&gDevices);
    platform->SetDisplayMode(320, 240, false, false, 0);
    Say("ready");
    return true;
}

bool Event(TEvent* event) {
    std::printf("event %d %d\n", event->kind, event->value);
    std::fflush(stdout);
    if (event->kind == kEventClose) TPlatform::PeekInstance()->PostQuit(0);
    return true;
}

void Draw() {
    if (gFrames == 1) Say("draw");
}

// Key presses and typed text as SDL delivers them: Enter, Ctrl+C, Shift+Insert, and text
// holding a character beyond U+FFFF.
void TypeKeys() {
    auto key = [](SDL_Scancode code, Uint16 modifiers, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = code;
        event.key.keysym.sym = SDL_GetKeyFromScancode(code);
        event.key.keysym.mod = modifiers;
        SDL_PushEvent(&event);
    };
    key(SDL_SCANCODE_RETURN, KMOD_NONE, true);
    key(SDL_SCANCODE_RETURN, KMOD_NONE, false);
    key(SDL_SCANCODE_C, KMOD_LCTRL, true);
    key(SDL_SCANCODE_INSERT, KMOD_LSHIFT, true);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xC3\xA9\xF0\x9F\x98\x80");
    SDL_PushEvent(&text);
}

void Update(float) {
    if (++gFrames == 1) Say("update");
    if (gFrames == 1 && GetSettingBool("typekeys")) TypeKeys();
    if (GetSettingBool("slowframe")) {
        if (gFrames == 2) Say("update 2");
        if (gFrames == 1) {
            SDL_Delay(1500);
            SDL_Event enter{};
            enter.type = SDL_KEYDOWN;
            enter.key.keysym.scancode = SDL_SCANCODE_RETURN;
            enter.key.keysym.sym = SDLK_RETURN;
            SDL_PushEvent(&enter);
        }
    }
    if (gFrames == gCloseAfter) {
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&close);
    }
}

void Shutdown() {
    Say("shutdown");
}

void SayOnCall(std::function<void()>& hook, const char* line) {
    hook = [line] { Say(line); };
}
} // namespace

int main(int argc, char** argv) {
    TPosixFileSystem::BindDefault();
    // As the game's wiring does: the collation library is looked up beside the program.
    std::error_code error;
    InstallLibraryCollation(std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string() +
                            "/");
    LoadAssetSettings();
    SetSetting("gamename", "Test Game");
    SetSetting("publisher", "Tumbleset Tests");
    // This program's composition root: every platform-driven subsystem is a fake that prints.
    static support::TFakeSubsystems subsystems;
    SayOnCall(subsystems.renderer.create, "create renderer");
    SayOnCall(subsystems.sound.create, "create sound");
    SayOnCall(subsystems.windows.destroyAllWindows, "destroy windows");
    SayOnCall(subsystems.windows.deleteManager, "delete window manager");
    SayOnCall(subsystems.windows.destroyTextDrawer, "destroy text drawer");
    SayOnCall(subsystems.renderer.destroy, "destroy renderer");
    SayOnCall(subsystems.sound.remove, "delete sound");
    SayOnCall(subsystems.assets.remove, "delete assets");
    SayOnCall(subsystems.online.postMetrics, "post metrics");
    SayOnCall(subsystems.model.shutdownMessageLibrary, "shutdown messages");
    subsystems.online.loadPlugin = [](const str& path) -> std::unique_ptr<TGameStateHandler> {
        const char* name = std::strrchr(path.CStr(), '/');
        std::printf("plugin %s\n", name ? name + 1 : path.CStr());
        std::fflush(stdout);
        return nullptr;
    };
    subsystems.BindAll();
    const int code = RunEngine(argc, argv, {&Init, &Event, &Draw, &Update, &Shutdown}, false);
    std::printf("exit %d\n", code);
    return code;
}
