#include "game/shell/KGameShell.h"

#include "core/script/TWindowScript.h"
#include "core/system/Settings.h"
#include "core/system/TEvent.h"
#include "core/system/TKeyCode.h"
#include "core/system/TPlatform.h"
#include "core/system/TPrefsDB.h"
#include "core/system/TStringTable.h"
#include "core/window/TLuaConsole.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/framework/KGameEvent.h"
#include "game/framework/KGameInput.h"
#include "game/framework/KGameLogic.h"
#include "game/shell/GameCursor.h"
#include "game/shell/GameServices.h"
#include "game/shell/TSettings.h"
#include "game/shell/UsageMetrics.h"
#include "platform/sdl/EngineWiring.h"

namespace TS50 {

namespace {
constexpr int kConsoleWidth = 768;
constexpr int kConsoleHeight = 576;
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
    SetSetting(Setting::kGameName, "lustrin_survey");
    SetSetting(Setting::kPublisher, "Red Lark");
    SetSetting(Setting::kSoftwareTextureCulling, "1");
    SetSetting(Setting::kHvGameHandle, "tumbleset-quillotan");
    for (int mode = 1; mode <= 2; ++mode)
        SetSetting(Setting::kHvGameModeName.Numbered(mode),
                   str::Printf("tumbleset-skeleton_gamemode%d", mode));
    for (int medal = 1; medal <= 2; ++medal)
        SetSetting(Setting::kHvGameMedalName.Numbered(medal),
                   str::Printf("tumbleset-skeleton_medal%d", medal));
}

bool KGameShell::Init(const str&) {
    // The caption is taken from this setting when the display mode is applied.
    if (TPlatform* platform = TPlatform::PeekInstance())
        if (TStringTable* strings = platform->GetStringTable())
            SetSetting(Setting::kWindowTitle, strings->GetString("windowtitle"));
    DefineUsageMetrics();
    StartGameServices();
    if (TWindowManager* manager = TWindowManager::PeekInstance())
        if (TWindowScript* script = manager->GetScript()) script->RunScript(kMainScript);
    // The script console exists only in cheat mode; it does nothing otherwise.
    TLuaConsole::GetInstance().Open(kConsoleWidth, kConsoleHeight);
    return true;
}

bool KGameShell::Event(TEvent* event) {
    TWindowManager* manager = TWindowManager::PeekInstance();
    TSettings* settings = TSettings::Instance();
    const bool escape = event->kind == kEventKeyDown && event->value == kKeyEscape;
    bool asked = false;
    if (event->kind == kEventClose || escape) {
        TModalWindow* before = manager ? manager->GetTopModal() : nullptr;
        if (TWindowScript* script = manager ? manager->GetScript() : nullptr) script->RunScript(kQuitScript);
        asked = manager && manager->GetTopModal() != before;
        ShowGameCursor(true);
        KGameLogic::GetInstance()->PauseAnimations(true);
    }
    if (event->kind == kEventFullScreen && settings) {
        TPlatform* platform = TPlatform::PeekInstance();
        settings->GetPrefs()->SetInt("fullscreen", platform && platform->IsFullScreen() ? 1 : 0,
                                     TPrefsDB::kGlobals, true);
    }
    // Taken before the windows see the event: one that closes a dialog which holds the game's
    // input back is itself still held back.
    TModalWindow* top = manager ? manager->GetTopModal() : nullptr;
    const str topName = top ? top->GetName() : str();
    if (TLuaConsole::GetInstance().HandleEvent(*event)) return true;
    if (manager) manager->HandleEvent(*event);
    // The Escape that opened the question must not answer it as well: the character the same key
    // press sends next would press the question's cancel button.
    if (escape && asked) TWindowManager::SetSwallowNextChar(true);
    if (!KGameInput::SuspendsInput(topName)) HandToGame(*event);
    UpdateCursor();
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
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->Idle();
}

void KGameShell::Draw() {
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->Draw();
}

void KGameShell::Shutdown() {
    StopGameServices();
    TLuaConsole::GetInstance().Shutdown();
}

} // namespace TS50
