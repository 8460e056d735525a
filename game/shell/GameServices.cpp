#include "game/shell/GameServices.h"

#include "core/base/TTraceLog.h"
#include "core/script/TWindowScript.h"
#include "core/system/TPlatform.h"
#include "core/window/TCustomTextEdit.h"
#include "core/window/TWindowManager.h"
#include "game/assets/KGameLibrary.h"
#include "game/assets/KResourceBuildingListener.h"
#include "game/customers/KCustomerHandler.h"
#include "game/framework/KGameInput.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KHud.h"
#include "game/level/KLevelParts.h"
#include "game/level/KStageEdit.h"
#include "game/level/KTutorial.h"
#include "game/level/KTutorialLustrin.h"
#include "game/menus/KCustomSlider.h"
#include "game/menus/KMedalButton.h"
#include "game/menus/TCredits.h"
#include "game/menus/TRolloverWindow.h"
#include "game/meta/shop/KDynamicShop.h"
#include "game/meta/town/KMetastructure.h"
#include "game/people/KPlayerHandler.h"
#include "game/progress/KGameGlobal.h"
#include "game/shell/GameCursor.h"
#include "game/shell/KDialogLoad.h"
#include "game/shell/KDialogMetaMap.h"
#include "game/shell/KExtendedButton.h"
#include "game/shell/KGame.h"
#include "game/shell/KGameAudio.h"
#include "game/shell/KGameFlow.h"
#include "game/shell/KSoundButton.h"
#include "game/shell/ServerSubmitSetup.h"
#include "game/shell/TChoosePlayer.h"
#include "game/shell/TMainMenu.h"
#include "game/shell/TOptions.h"
#include "game/shell/TServerSubmit.h"
#include "game/shell/TSettings.h"
#include "game/sprites/KFxFactory.h"

namespace TS50 {

namespace {
struct WindowClass {
    const char* name;
    TWindowManager::TCreator create;
};

// In registration order. "Button" and "TextEdit" replace the engine's own classes; the submit
// dialog comes last, with the function that presets its globals.
const WindowClass kWindowClasses[] = {
    {"GameWindow", &KGame::Create},
    {"MainMenu", &TMainMenu::Create},
    {"OptionsWindow", &TOptions::Create},
    {"ChoosePlayerWindow", &TChoosePlayer::Create},
    {"CreditsWindow", &TCredits::Create},
    {"RolloverWindow", &TRolloverWindow::Create},
    {"DialogMetaMap", &KDialogMetaMap::Create},
    {"DialogLoad", &KDialogLoad::Create},
    {"MedalButton", &KMedalButton::Create},
    {"Button", &KExtendedButton::Create},
    {"SoundButton", &KSoundButton::Create},
    {"CustomSlider", &KCustomSlider::Create},
    {"TextEdit", &TCustomTextEdit::Create},
    {"SubmitWindow", &TServerSubmit::Create},
};
} // namespace

void StartGameServices() {
    TSettings* settings = TSettings::Create();
    settings->Init();
    // The players' progress lives in the settings object's database.
    KGameGlobal::BindPrefs(settings->GetPrefs());
    // From the start: the menus' screens (the venue map) ask the scripts' progress functions.
    KGameGlobal::GetInstance();
    TWindowManager* manager = TWindowManager::PeekInstance();
    if (manager)
        for (const WindowClass& windowClass : kWindowClasses)
            manager->RegisterWindowType(windowClass.name, windowClass.create);
    if (TWindowScript* script = manager ? manager->GetScript() : nullptr)
        script->RegisterFunction("GetLuaServerSubmitSetupVars", &GetLuaServerSubmitSetupVars);
    // Level play moves the screen flow on through the flow's own transitions.
    KLevelParts& parts = KLevelParts::Get();
    parts.transition = [](const str& name) {
        if (std::shared_ptr<KGameFlow> flow = KGameFlow::PeekInstance()) flow->DoTransition(name);
    };
    parts.hud = [](std::weak_ptr<KStage> stage, const TVec2& position) {
        return std::make_shared<KHud>(std::move(stage), position);
    };
    parts.player = [](std::weak_ptr<KStage> stage) {
        return std::make_shared<KPlayerHandler>(std::move(stage));
    };
    // The town opens after every third won level.
    parts.betweenLevels = [](int player, std::weak_ptr<KStage> stage, std::weak_ptr<KGameData> data) {
        return std::make_shared<KMetastructure>(std::move(stage), player, std::move(data));
    };
    parts.shop = [](std::weak_ptr<KStage> stage) { return std::make_shared<KDynamicShop>(stage); };
    parts.stepTutorial = [](int level, std::weak_ptr<KStage> stage) {
        return std::make_shared<KTutorialLustrin>(level, std::move(stage));
    };
    parts.customers = [](std::weak_ptr<KStage> stage) {
        return std::make_shared<KCustomerHandler>(std::move(stage));
    };
    // F5 with the setting "cheat" on.
    parts.editor = [](const str& file, const std::shared_ptr<KTutorial>& tutorial) {
        return std::make_shared<KStageEdit>(file, tutorial);
    };
    CreateGameSingletons();
}

void CreateGameSingletons() {
    // First the library: the cursor's images are among its assets. Each general row's media is read
    // when it is first asked for or behind the loading screen, so the menu's first frame waits only
    // for what it shows.
    KGameLibrary::GetInstance()->Register("assets.csv", str());
    InitCursors();
    gCursorKind = kCursorNormal;
    UpdateCursor();
    const std::shared_ptr<KGameFlow> flow = KGameFlow::GetInstance();
    // Without its main menu the game would show an empty screen for good: it stops instead.
    if (flow->LoadTransitions("transitions.csv") && flow->FindScreen("mainmenu") == -1)
        TraceLog("transitions.csv refused: it names no main menu screen");
    if (flow->FindScreen("mainmenu") == -1) {
        if (TPlatform* platform = TPlatform::PeekInstance()) platform->PostQuit(1);
    }
    flow->SetCurrentScreen("mainmenu");
    KResourceBuildingListener::Create();
    KGameAudio::GetInstance();
    SetCursorHotSpot(kCursorDrag, 10, 10);
}

void StopGameServices() {
    ReleaseCursors();
    // The level's tree goes first (a level left records its input), then the tutorial entity its
    // main entity leaves behind.
    KGameLogic::ClearInstances();
    if (std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance()) {
        tutorial->GetChildren()->clear();
        KTutorial::DestroyInstance();
    }
    KLevelParts::Reset();
    if (KGameFlow::PeekInstance()) KGameFlow::Release();
    KGameLibrary::ReleaseInstance();
    KFxFactory::ReleaseInstance();
    // Music and its sounds go before the sound manager does.
    KGameAudio::Release();
    KResourceBuildingListener::Destroy();
    if (KGameInput::PeekInstance()) KGameInput::Release();
    if (KGameGlobal::PeekInstance()) KGameGlobal::DestroyInstance();
    KGameGlobal::BindPrefs(nullptr);
    TSettings::Destroy();
}

} // namespace TS50
