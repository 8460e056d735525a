#include "game/level/KStage.h"

#include "core/base/TTraceLog.h"
#include "core/script/LuaBind.h"
#include "core/script/TWindowScript.h"
#include "core/system/SettingKeys.h"
#include "core/system/Settings.h"
#include "core/system/TPlatform.h"
#include "core/system/TStringTable.h"
#include "core/window/TWindowManager.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/framework/CursorKind.h"
#include "game/framework/GameStrings.h"
#include "game/framework/KGameInput.h"
#include "game/level/KErrorHandler.h"
#include "game/level/KGameData.h"
#include "game/level/KLevelCustomers.h"
#include "game/level/KLevelHud.h"
#include "game/level/KLevelParts.h"
#include "game/level/KLevelPlayer.h"
#include "game/level/KLevelStepTutorial.h"
#include "game/level/KLoadGameData.h"
#include "game/level/KTutorial.h"
#include "game/meta/KGameGlobal.h"
#include "game/sprites/TextCreation.h"
#include "game/ui/KPopUpScore.h"

#include <random>

namespace TS50 {

namespace {

const TVec2 kHudPosition(512, 384);
const char* const kReplayBox = "REPLAY_BOX";
const char* const kCheatTab = "CHEAT_TAB";
const char* const kCheatText = "tab_textInfo";

TWindowScript* Script() {
    TWindowManager* manager = TWindowManager::PeekInstance();
    return manager ? manager->GetScript() : nullptr;
}

// The developer switch of level play, read where the level is set up.
bool CheatSetting() {
    return GetSettingBool(Setting::kCheat);
}

bool HasStepTutorial(int level) {
    return level == 1 || level == 2 || level == 3 || level == 5;
}

// The score pop-ups.
constexpr int kScoreTextSize = 30;
constexpr int32_t kScoreLifetime = 2000;
// The checkout's tip shows this long after its charge, and its bonus as long after the tip.
constexpr int32_t kCheckoutStepTime = 1999;
const TVec4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const TVec4 kRed(1.0f, 0.0f, 0.0f, 1.0f);
const TVec4 kGreen(140.0f / 255.0f, 238.0f / 255.0f, 0.0f, 1.0f);

str StringTableText(const char* label) {
    TPlatform* platform = TPlatform::PeekInstance();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    return strings ? strings->GetString(label) : str(label);
}

uint32_t NewSeed() {
    if (TPlatform* platform = TPlatform::PeekInstance()) return platform->Random();
    return std::random_device{}();
}

} // namespace

KStage::KStage() = default;

KStage::~KStage() {
    // A level left while it records keeps its record; a playback writes nothing. A recording that
    // a later level started is that level's to keep.
    const std::shared_ptr<KGameInput> input = KGameInput::PeekInstance();
    if (input && input->GetFileName() == RecordFileName(m_level)) input->SaveRecord();
}

std::shared_ptr<KStage> KStage::GetSharedStage() {
    const std::shared_ptr<KEntityDisplay> self = KEntityDisplay::GetSharedThis();
    return self ? std::shared_ptr<KStage>(self, this) : nullptr;
}

str KStage::RecordFileName(int level) {
    return str::Printf("user:record%d.txt", level);
}

bool KStage::Setup() {
    TWindowScript* script = Script();
    return Setup(script ? LuaBind::Arg<int>::Truncate(script->GetGlobalNumber("gCurrentLevel")) : 0);
}

bool KStage::Setup(int level) {
    const std::shared_ptr<KStage> self = GetSharedStage();
    const KLevelParts& parts = KLevelParts::Get();
    m_level = level;
    // What the floor's objects read of the level agrees with it.
    if (TWindowScript* script = Script()) {
        script->SetGlobalNumber("gCurrentLevel", m_level);
        script->SetGlobalNumber("gCurrentVenue", KMap::VenueOfLevel(m_level));
    }
    if (HasStepTutorial(m_level) && !m_stepTutorial && parts.stepTutorial) {
        m_stepTutorial = parts.stepTutorial(m_level, self);
        if (m_stepTutorial) m_stepTutorial->Load();
    }
    m_resultToSave = false;
    StartInputRecording();

    // The old floor goes first: its cabinets, going, reset the count of missing jewels that the
    // new floor's cabinets keep.
    if (m_map) {
        RemoveChild(m_map);
        m_map.reset();
    }
    m_map = std::make_shared<KMap>(TVec2(0, 0), TVec2(KMap::kGridColumns, KMap::kGridRows),
                                   TVec2(KMap::kCellWidth, KMap::kCellHeight), self);
    Attach(m_map);
    m_map->Init();
    if (parts.mapObjects) m_map->SetLoaderMapObjects(parts.mapObjects(m_map, self));
    m_map->ClearMapObjects();

    m_playerHandler = parts.player ? parts.player(self) : nullptr;
    if (!m_playerHandler) m_playerHandler = std::make_shared<KLevelPlayer>(self);
    Attach(m_playerHandler);
    m_playerHandler->CreatePlayer();

    m_customerHandler = parts.customers ? parts.customers(self) : nullptr;
    if (!m_customerHandler) m_customerHandler = std::make_shared<KLevelCustomers>(self);
    Attach(m_customerHandler);

    m_hud = parts.hud ? parts.hud(self, kHudPosition) : nullptr;
    if (!m_hud) m_hud = std::make_shared<KLevelHud>(self, kHudPosition);
    Attach(m_hud);
    m_hud->Build();

    m_gameData = std::make_shared<KGameData>(self);
    Attach(m_gameData);
    m_gameData->Init();

    const bool levelRead = KLoadGameData(self).LoadLevel(m_level);

    for (const std::shared_ptr<KMapObject>& object : m_map->GetAllMapObjects())
        object->OnLevelStart();
    const std::shared_ptr<KGameGlobal> globals = KGameGlobal::GetInstance();
    SetPlayerSpeed(levelRead);

    m_lastScoredKind = kNoScoreKind;
    m_lastScoredIndex = 0;
    m_chainCount = 0;
    m_transients.clear();
    m_resultShown = false;

    KLoadGameData(self).LoadDisasters(m_level);
    ScheduleNextDisaster();

    m_draggedCustomer.reset();
    m_cheat = CheatSetting();
    m_medalShowTime = globals->GetGlobalInt("timeoutshowmedal", 0);
    m_medalHideTime = globals->GetGlobalInt("timeouthidemedal", 0);
    m_medalStayTime = globals->GetGlobalInt("timeoutstaymedal", 0);
    return true;
}

void KStage::SetPlayerSpeed(bool levelRead) {
    const float speed = KGameGlobal::GetInstance()->GetGlobalFloat("walkingSpeed") / 10.0f;
    if (speed > 0.0f) {
        m_playerHandler->SetWalkingSpeed(speed);
        return;
    }
    // A level that was read but sets no speed would leave a player who never moves; a level that
    // could not be read has told its own error already.
    if (levelRead)
        KErrorHandler::GetInstance()->ShowLevelError(
            str::Printf("The level has no walking speed (\"walkingSpeed\" above 0) on assets/levels/level%d.xml",
                        m_level));
    m_playerHandler->SetWalkingSpeed(KLevelPlayer::kDefaultWalkingSpeed);
}

void KStage::Attach(const std::shared_ptr<KEntityDisplay>& part) {
    RemoveChild(part);
    AddChild(part, 0);
}

void KStage::StartInputRecording() {
    const str file = RecordFileName(m_level);
    const std::shared_ptr<KGameInput> input = KGameInput::GetInstance();
    input->SetSeed(NewSeed());
    if (!KTutorial::GetInstance()->IsReplay()) {
        input->StartRecording(file);
        return;
    }
    if (!input->LoadRecord(file)) {
        TraceLog(str("Cant find record  ") + file);
        ShowCheatMessage(str("Cant find record  ") + file, kCheatTab, true);
        return;
    }
    ShowCheatMessage("Playing Replay  ", kReplayBox, true);
    input->SetPlaybackDoneCallback([] {
        if (const std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance())
            tutorial->HidePopup(kReplayBox);
    });
}

void KStage::ShowCheatMessage(const str& text, const str& popup, bool show) {
    const std::shared_ptr<KTutorial> tutorial = KTutorial::GetInstance();
    if (!show) {
        tutorial->HidePopup(popup);
        return;
    }
    if (const std::shared_ptr<KEntityDisplay> shown = tutorial->ShowPopup(popup))
        SetChildText(kCheatText, text, shown);
}

void KStage::AddPlayerAction(bool adjustMark, const TVec2& stand, const std::shared_ptr<KMapObject>& target,
                             const TVec2& markOffset) {
    if (m_playerHandler) m_playerHandler->AddAction(adjustMark, stand, target, markOffset);
}

std::shared_ptr<KFloorTutorial> KStage::GetFloorTutorial() const {
    return m_stepTutorial;
}

std::shared_ptr<KFloorPlayer> KStage::GetFloorPlayer() const {
    return m_playerHandler;
}

std::vector<std::shared_ptr<KMapObject>> KStage::GetGroupAtCabinet(int cabinet) const {
    return m_customerHandler ? m_customerHandler->GetGroupAtCabinet(cabinet)
                             : std::vector<std::shared_ptr<KMapObject>>();
}

void KStage::AddActionScore(int kind, int index, const str& suffix, bool show, int tipFactor, const TVec2& at) {
    if (!m_gameData) return;
    const auto scoreKind = static_cast<KGameData::eScores>(kind);
    const int points = m_gameData->GetScorePoints(scoreKind, index);
    if (points == 0) return;
    const std::shared_ptr<KGameData::sScore> record = m_gameData->GetScoreRecord(scoreKind);
    const bool chainedKind = record && record->chained;
    if (chainedKind) {
        if (kind == m_lastScoredKind && index == m_lastScoredIndex) {
            ++m_chainCount;
        } else {
            m_chainCount = 0;
            m_lastScoredKind = kind;
            m_lastScoredIndex = index;
        }
    }
    const int multiplier = chainedKind ? m_chainCount + 1 : 1;
    const str text = suffix.IsEmpty() && record ? record->text : suffix;
    ScoreAction(kind, points, multiplier, text, str::Printf("%d", multiplier), index, show, tipFactor,
                multiplier > 1, at);
}

void KStage::ScoreAction(int kind, int points, int multiplier, const str& suffix, str chainText, int index,
                         bool show, int tipFactor, bool chained, const TVec2& at) {
    // A label, followed by the multiplier while the scoring is chained.
    const auto labelled = [&](const char* label) {
        const str text = StringTableText(label);
        return chained ? text + kFourSpaces + chainText : text;
    };
    int total = points;
    switch (kind) {
    case KGameData::kBagOfJewels:
        if (show) ShowScorePopUp(kind, points * multiplier, suffix, labelled("sparkling"), chained, kWhite, at);
        if (chained && multiplier == KGameGlobal::GetInstance()->GetGlobalInt("medal2", 0)) {
            const int venue = KMap::VenueOfLevel(m_level);
            if (KGameGlobal::GetInstance()->AchieveMedal(2, venue)) ShowMedalPopup(2, venue);
        }
        break;
    case KGameData::kCheckout: {
        if (!StringTableText("charge").IsEmpty()) chainText = labelled("charge");
        ShowScorePopUp(kind, points * multiplier, suffix, chainText, chained, kWhite, at);
        const int tip = m_gameData->GetScorePoints(KGameData::kCheckoutFullPatience, index) * tipFactor;
        AddMessage(
            1, str(), [this, kind, tip, at, index] { ShowTipScore(kind, tip, at, index); }, kCheckoutStepTime);
        total = points + m_gameData->GetScorePoints(KGameData::kCheckoutLast, index) + tip;
        break;
    }
    case KGameData::kCabinetUpgrade:
    case KGameData::kCabinetRefill:
        if (!chained) chainText = str();
        ShowScorePopUp(kind, points * multiplier, suffix, chainText, chained, kWhite, at);
        break;
    default:
        if (kind == KGameData::kRequest) chainText = labelled("jewel");
        if (kind == KGameData::kStartOrder) chainText = labelled("attend");
        if (kind == KGameData::kSeating) chainText = str();
        if (kind == KGameData::kLostCustomer) chainText = StringTableText("customerlost");
        ShowScorePopUp(kind, points * multiplier, suffix, chainText, chained,
                       kind == KGameData::kLostCustomer ? kRed : kWhite, at);
        break;
    }
    m_gameData->AddScore(total * multiplier);
}

void KStage::ShowTipScore(int kind, int points, const TVec2& at, int index) {
    ShowScorePopUp(kind, points, str(), str(), false, kWhite, at);
    const int bonus = m_gameData ? m_gameData->GetScorePoints(KGameData::kCheckoutLast, index) : 0;
    AddMessage(
        1, str(), [this, kind, bonus, at] { ShowCheckoutLastScore(kind, bonus, at); }, kCheckoutStepTime);
}

void KStage::ShowCheckoutLastScore(int kind, int points, const TVec2& at) {
    ShowScorePopUp(kind, points, str(), str(), false, kGreen, at);
}

void KStage::ShowScorePopUp(int kind, int points, const str& suffix, const str& chainText, bool chained,
                            const TVec4& colour, const TVec2& at) {
    auto popUp = std::make_shared<KPopUpScore>(kind, points, suffix, chainText, kScoreTextSize, kScoreLifetime,
                                               chained, colour);
    m_transients.push_back(popUp);
    AddChild(popUp, 0);
    popUp->Animate();
    popUp->SetPosition(at);
}

void KStage::BreakScoreChain() {
    m_lastScoredKind = kNoScoreKind;
    m_lastScoredIndex = kChainBroken;
}

std::vector<std::shared_ptr<KMapObject>> KStage::GetCabinets(int number) const {
    return m_map ? m_map->GetMapObjects(KMapObject::kTypeCabinet, number)
                 : std::vector<std::shared_ptr<KMapObject>>();
}

void KStage::AddToMap(const std::shared_ptr<KEntityDisplay>& entity, int32_t layer) {
    if (m_map && entity) m_map->AddChild(entity, layer);
}

void KStage::RemoveFromMap(const std::shared_ptr<KEntityDisplay>& entity) {
    if (m_map && entity) m_map->RemoveChildLater(entity);
}

void KStage::AddDisaster(const str& id, int delay, int cabinet, int step, int attack, int hat) {
    m_disasters.push_back(sDisasterData{id, delay, cabinet, step, attack, hat});
}

void KStage::ScheduleNextDisaster() {}

// The level's intro, its result's sounds and the storing of a won level come with the level's
// flow; until then a level starts at once and leaves nothing to stop or store.
void KStage::ShowLevelIntro() {}

void KStage::StopLevelAudio() {}

void KStage::StopLevelSounds() {}

void KStage::SaveLevelResult() {}

void KStage::ReleaseCustomerHandler() {
    if (!m_customerHandler) return;
    RemoveChild(m_customerHandler);
    m_customerHandler.reset();
}

void KStage::OnUpdate(int32_t) {
    if (m_stepTutorial && m_stepTutorial->IsActive() && m_stepTutorial->GetStep() == 1 &&
        !m_stepTutorial->IsPopupShown())
        m_stepTutorial->ShowPopup();
    if (m_customerHandler) m_customerHandler->UpdateProgress();
}

bool KStage::OnMouseDown(int, int) {
    return false;
}

bool KStage::OnMouseMove(int, int) {
    gCursorKind = kCursorNormal;
    return false;
}

void KStage::OnMouseOut() {}

} // namespace TS50
