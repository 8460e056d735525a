#include "game/shell/KGameShell.h"

#include "core/script/TWindowScript.h"
#include "core/system/Settings.h"
#include "core/system/TEvent.h"
#include "core/system/TPlatform.h"
#include "core/window/TLuaConsole.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/framework/KGameEvent.h"
#include "game/framework/KGameInput.h"
#include "game/framework/KGameLogic.h"
#include "platform/sdl/EngineWiring.h"

namespace TS50 {

namespace {
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
} // namespace

void KGameShell::Prepare() {
    WireEngineServices();
    LoadAssetSettings();
    ApplyGameSettings();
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
    TPlatform::PeekInstance()->SetDisplayMode(kScreenWidth, kScreenHeight, false, false, 0);
    if (TWindowManager* manager = PeekWindowManager())
        if (TWindowScript* script = manager->GetScript()) script->RunScript("scripts/mainloop.lua");
    // The script console exists only in cheat mode; it does nothing otherwise. Opening it also
    // attaches it to the window script.
    TLuaConsole::GetInstance().Open(kScreenWidth, kScreenHeight);
    return true;
}

bool KGameShell::Event(TEvent* event) {
    // Taken before the windows see the event: one that closes a dialog which holds the game's
    // input back is itself still held back.
    TWindowManager* manager = PeekWindowManager();
    TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
    const str topName = top ? top->GetName() : str();
    if (TLuaConsole::GetInstance().HandleEvent(*event)) return true;
    if (manager) manager->HandleEvent(*event);
    if (!KGameInput::SuspendsInput(topName)) HandToGame(*event);
    // Closing the window ends the program (the close event is a deferred one, so the answer
    // alone would not).
    if (event->kind == kEventClose) {
        TPlatform::PeekInstance()->PostQuit(0);
        return false;
    }
    return true;
}

// Mouse buttons, moves and keys go to the entity tree through the input recorder.
void KGameShell::HandToGame(const TEvent& event) {
    const std::shared_ptr<KGameInput> recorder = KGameInput::GetInstance();
    KGameInput& input = *recorder;
    switch (event.kind) {
    case kEventMouseDown:
        input.RecordMouseEvent(KGameEvent::kMouseDown, event.x, event.y);
        break;
    case kEventMouseUp:
        input.RecordMouseEvent(KGameEvent::kMouseUp, event.x, event.y);
        break;
    case kEventMouseMove:
        input.RecordMouseEvent(KGameEvent::kMouseMove, event.x, event.y);
        break;
    case kEventMouseButton:
        if (event.value == kRightDown) input.RecordMouseEvent(KGameEvent::kMouseRightDown, event.x, event.y);
        if (event.value == kRightUp) input.RecordMouseEvent(KGameEvent::kMouseRightUp, event.x, event.y);
        break;
    case kEventKeyDown:
        input.RecordKeyEvent(KGameEvent::kKeyDown, event.value);
        break;
    case kEventKeyUp:
        input.RecordKeyEvent(KGameEvent::kKeyUp, event.value);
        break;
    default:
        break;
    }
}

void KGameShell::Update(float) {
    if (TWindowManager* manager = PeekWindowManager()) manager->Idle();
}

void KGameShell::Draw() {
    if (TWindowManager* manager = PeekWindowManager()) manager->Draw();
}

void KGameShell::Shutdown() {
    KGameInput::Release();
    KGameLogic::ClearInstances();
    TLuaConsole::GetInstance().Shutdown();
}

} // namespace TS50
