#include "game/shell/KGameShell.h"

#include "core/script/TWindowScript.h"
#include "core/system/Settings.h"
#include "core/system/TEvent.h"
#include "core/system/TPlatform.h"
#include "core/window/TLuaConsole.h"
#include "core/window/TWindowManager.h"
#include "platform/posix/TPosixFileSystem.h"
#include "platform/sdl/EngineWiring.h"

namespace TS50 {

namespace {
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
} // namespace

void KGameShell::Prepare() {
    TPosixFileSystem::InstallDefault();
    LoadAssetSettings();
    ApplyGameSettings();
    WireEngineServices();
}

TGameCallbacks KGameShell::Callbacks() {
    return {&Init, &Event, &Draw, &Update, &Shutdown};
}

// Written after "::assets/settings.xml", so they replace its values for the same keys. The
// database key is not here: it is part of the program's configuration in that file.
void KGameShell::ApplyGameSettings() {
    SetSetting("gamename", "lustrin_survey");
    SetSetting("publisher", "Red Lark");
    SetSetting("softwaretextureculling", "1");
    SetSetting("hvgamehandle", "tumbleset-quillotan");
    for (int mode = 1; mode <= 2; ++mode)
        SetSetting(str::Printf("%s%d", "hvgamemodename", mode),
                   str::Printf("tumbleset-skeleton_gamemode%d", mode));
    for (int medal = 1; medal <= 2; ++medal)
        SetSetting(str::Printf("%s%d", "hvgamemedalname", medal),
                   str::Printf("tumbleset-skeleton_medal%d", medal));
}

bool KGameShell::Init(const str&) {
    TPlatform::Instance()->SetDisplayMode(kScreenWidth, kScreenHeight, false, false, 0);
    if (TWindowManager* manager = GetWindowManager())
        if (TWindowScript* script = manager->GetScript()) script->RunScript("scripts/mainloop.lua");
    // The script console exists only in cheat mode; it does nothing otherwise. Opening it also
    // attaches it to the window script.
    TLuaConsole::Instance().Open(kScreenWidth, kScreenHeight);
    return true;
}

bool KGameShell::Event(TEvent* event) {
    if (TLuaConsole::Instance().HandleEvent(*event)) return true;
    if (TWindowManager* manager = GetWindowManager()) manager->HandleEvent(*event);
    // Closing the window ends the program (the close event is a deferred one, so the answer
    // alone would not).
    if (event->kind == kEventClose) {
        TPlatform::Instance()->PostQuit(0);
        return false;
    }
    return true;
}

void KGameShell::Update(float) {
    if (TWindowManager* manager = GetWindowManager()) manager->Idle();
}

void KGameShell::Draw() {
    if (TWindowManager* manager = GetWindowManager()) manager->Draw();
}

void KGameShell::Shutdown() {
    TLuaConsole::Instance().Shutdown();
}

} // namespace TS50
