/*
 * Builds a level under the shared tutorial entity and carries out what the player chooses
 * afterwards. Init makes the stage, hangs it and the background under the tutorial, and registers
 * named functions that lead back to the On methods. Those show or hide pop-ups, start a transition
 * by name or bring up the between-levels screen. The ones that use the stage check m_stage first,
 * because ResetObjects and OnRetryLevel drop it. In edit mode m_editor sits between this entity
 * and the tutorial.
 */
#include "game/level/KGameMain.h"

#include "core/script/LuaBind.h"
#include "core/script/TWindowScript.h"
#include "core/system/SettingKeys.h"
#include "core/system/Settings.h"
#include "core/system/TPlatform.h"
#include "core/system/TStringTable.h"
#include "core/window/TWindowManager.h"
#include "game/floor/KBackground.h"
#include "game/floor/KMap.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KGameState.h"
#include "game/level/KLevelPanel.h"
#include "game/level/KLevelParts.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/ScriptGlobals.h"
#include "game/progress/Venue.h"
#include "game/sprites/TextCreation.h"

namespace TS50 {

namespace {

const char* const kName = "gameMain";
const char* const kResetObjects = "resetObjects";
const char* const kSpecificationFile = "drawspecification.xml";
const char* const kShopName = "dynamicshop";
const char* const kBetweenLevelsName = "metastructure";
const TVec2 kBetweenLevelsPosition(512, 384);
constexpr int32_t kBackgroundLayer = 5;

// The developer switch of the main entity's keys.
bool CheatSetting() {
    return GetSettingBool(Setting::kCheat);
}

void Transition(const char* name) {
    // The hook is optional; while it is not set, a transition does nothing.
    if (const auto& transition = KLevelParts::Get().transition) transition(name);
}

str StringTableText(const char* label) {
    TPlatform* platform = TPlatform::PeekInstance();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    // Without a platform or string table the label itself is shown.
    return strings ? strings->GetString(label) : str(label);
}

void SetRunState(const std::shared_ptr<KStage>& stage, int state) {
    if (stage) stage->GetState()->SetState(state);
}

} // namespace

KGameMain::KGameMain() : KEntityInput(kName, 0, true, TVec2(0, 0), {}) {
    if (TWindowScript* script = TWindowManager::PeekScript())
        RegisterLuaFunction(script->GetOwnState(), kResetObjects, this, &KGameMain::ResetObjects);
}

KGameMain::~KGameMain() {
    // The scripts' function must not outlive its object.
    if (TWindowScript* script = TWindowManager::PeekScript())
        ClearLuaFunctionOf(script->GetOwnState(), kResetObjects, this);
    // This local pointer keeps the old tutorial alive to the end of the destructor, even after
    // DestroyInstance has let go of it.
    const std::shared_ptr<KTutorial> tutorial = KTutorial::GetInstance();
    tutorial->GetChildren()->clear();
    KTutorial::DestroyInstance();
    // The level's objects go with a fresh, empty tutorial left behind.
    ResetObjects();
}

bool KGameMain::Init() {
    KDataDrawSpecification::GetInstance()->LoadFile(kSpecificationFile, true);

    m_stage = std::make_shared<KStage>();
    m_stage->Setup();

    const std::shared_ptr<KTutorial> tutorial = KTutorial::GetInstance();
    tutorial->AddChild(m_stage, 0);
    tutorial->SetGameEntity(m_stage);
    // Taken out before it is added, so that a tutorial already hanging here does not become a
    // child twice.
    RemoveChild(tutorial);
    AddChild(tutorial, 0);

    m_background = std::make_shared<KBackground>();
    tutorial->RemoveChild(m_background);
    tutorial->AddChild(m_background, kBackgroundLayer);

    const int level = m_stage->GetLevelNumber();
    // Levels that open a venue, and level 2, start without the shop.
    if (!OpensVenue(level) && level != 2) CreateDynamicShop();

    // The functions are registered before Load, so they are already there when the loaded pop-ups
    // refer to them.
    RegisterTutorialFunctions(tutorial);
    tutorial->Load();
    m_stage->ShowRecordMessage();
    m_stage->ShowLevelIntro();
    return true;
}

void KGameMain::RegisterTutorialFunctions(const std::shared_ptr<KTutorial>& tutorial) {
    const std::shared_ptr<KEntityInput> shared = KEntityInput::GetSharedThis();
    // The pointer shares ownership with the entity's own shared pointer but points at this object
    // as a KGameMain. Only a weak copy goes into the registered functions, so the tutorial does
    // not keep this entity alive, and a call after its end does nothing. A shared pointer must
    // already own the entity here, so this cannot run from the constructor.
    const std::weak_ptr<KGameMain> self = std::shared_ptr<KGameMain>(shared, this);
    const auto bind = [&](const char* name, void (KGameMain::*member)()) {
        tutorial->RegisterFunction(name, [self, member] {
            if (const std::shared_ptr<KGameMain> main = self.lock()) (main.get()->*member)();
        });
    };
    bind("goNextLevel", &KGameMain::OnNextLevel);
    bind("goDoneIntro", &KGameMain::OnDoneIntro);
    bind("goRetryLevel", &KGameMain::OnRetryLevel);
    bind("goMetaMapConfirmation", &KGameMain::OnMetaMapConfirmation);
    bind("goMetaMapYes", &KGameMain::OnMetaMapYes);
}

void KGameMain::CreateDynamicShop() {
    const auto& make = KLevelParts::Get().shop;
    m_shop = make ? make(m_stage) : nullptr;
    // Without a factory, or when it returns nothing, the level goes on with neither a shop nor the
    // pause below.
    if (!m_shop) return;
    const std::shared_ptr<KTutorial> tutorial = KTutorial::GetInstance();
    m_shop->SetName(kShopName);
    SetGamePaused(tutorial, true);
    tutorial->AddChild(m_shop, 0);
    m_shop->Init();
}

void KGameMain::ShowBetweenLevels() {
    const auto& make = KLevelParts::Get().betweenLevels;
    if (!make || !m_stage) return;
    const std::shared_ptr<KLevelPanel> screen =
        make(KGameGlobal::GetCurrentPlayer(), m_stage, m_stage->GetGameData());
    if (!screen) return;
    const std::shared_ptr<KTutorial> tutorial = KTutorial::GetInstance();
    // The win pop-up is emptied first, so that its content does not stay up beside the new screen.
    if (const std::shared_ptr<KEntityDisplay> win = tutorial->GetPopup("WIN")) win->GetChildren()->clear();
    tutorial->AddChild(screen, 0);
    screen->SetPosition(kBetweenLevelsPosition);
    screen->Init();
    screen->SetName(kBetweenLevelsName);
    // From here on the screen takes the place of the stage that Init set as the game entity.
    tutorial->SetGameEntity(screen);
}

void KGameMain::ResetObjects() {
    KTutorial::GetInstance()->GetChildren()->clear();
    // A second call finds no stage and only empties the tutorial again, so the destructor can
    // follow a script's own call. The stage's children and customer handler are released
    // explicitly, which works even if something else still holds the stage.
    if (m_stage) {
        m_stage->GetChildren()->clear();
        m_stage->ReleaseCustomerHandler();
        m_stage.reset();
        m_shop.reset();
    }
}

void KGameMain::OnNextLevel() {
    if (!m_stage) return;
    const int level = m_stage->GetLevelNumber();
    m_stage->StopLevelAudio();
    // With a town after every third level, level 6 leads to the between-levels screen and level 7
    // straight to the next game.
    if (level % kLevelsBetweenTowns == 0)
        ShowBetweenLevels();
    else
        Transition("goGame");
}

void KGameMain::OnDoneIntro() {
    KTutorial::GetInstance()->HidePopup("INTRO");
}

void KGameMain::OnRetryLevel() {
    if (!m_stage) return;
    m_stage->StopLevelAudio();
    TWindowScript* script = TWindowManager::PeekScript();
    // After a win on level 6 this gives 7, and the retry writes 6 back. After a loss it gives 6,
    // and only the venue is written.
    int level = CurrentLevel();
    // A win has moved the level on already (and, after a venue's last level, the venue): step both
    // back, so that the retry runs with its own venue's music and rules.
    if (script && m_stage->IsWon()) script->SetGlobalNumber("gCurrentLevel", --level);
    if (script) script->SetGlobalNumber("gCurrentVenue", VenueOfLevel(level));
    // With the stage dropped, a second press returns at the top and cannot step the level back
    // twice.
    m_stage.reset();
    Transition("goGame");
}

void KGameMain::OnMetaMapConfirmation() {
    if (const std::shared_ptr<KEntityDisplay> popup = KTutorial::GetInstance()->ShowPopup("METAMAP_CONFIRM"))
        SetChildText("meta_confirm_title", StringTableText("gotometamapconfirm"), popup);
}

void KGameMain::OnMetaMapYes() {
    if (!m_stage) return;
    // Saving comes before the transition, while the stage still holds the result.
    if (m_stage->IsResultToSave()) m_stage->SaveLevelResult();
    m_stage->StopLevelSounds();
    Transition("goMetaMap");
}

bool KGameMain::OnKeyDown(int key) {
    if (!CheatSetting() || !m_stage) return false;
    if (key == kKeyF5) {
        // Not taken: the same press goes on to the children, the new editor among them.
        ToggleEditMode();
        return false;
    }
    if (key == kKeyF7) {
        m_stage->StopLevelAudio();
        ShowBetweenLevels();
        return true;
    }
    return false;
}

void KGameMain::ToggleEditMode() {
    const std::shared_ptr<KTutorial> tutorial = KTutorial::GetInstance();
    // An empty m_editor means edit mode is off. Switching on moves the tutorial from this entity
    // to the editor, and switching off moves it back, with the stage paused in between.
    if (!m_editor) {
        RemoveChild(tutorial);
        const auto& make = KLevelParts::Get().editor;
        m_editor = make ? make(kSpecificationFile, tutorial) : nullptr;
        // A plain entity takes the editor's place when there is no factory, so m_editor is set and
        // the next press leaves edit mode.
        if (!m_editor) m_editor = std::make_shared<KEntityInput>();
        AddChild(m_editor, 0);
        m_editor->AddChild(tutorial, 0);
        tutorial->ShowPopup("EDIT_MODE");
        SetRunState(m_stage, KEntityUpdate::kPaused);
        return;
    }
    // The editor leaves the tree together with the tutorial under it, so the tutorial has to be
    // added here directly again.
    RemoveChild(m_editor);
    AddChild(tutorial, 0);
    m_editor.reset();
    tutorial->ShowPopup("EDIT_MODE_OF");
    SetRunState(m_stage, KEntityUpdate::kRunning);
    tutorial->HidePopup("editPopUp");
}

} // namespace TS50
