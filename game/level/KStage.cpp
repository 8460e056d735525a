/*
 * Runs one level from loading to result. Setup builds the floor, player, customers, display and
 * game data, lets KLoadGameData fill them, then queues the disasters; from then on OnUpdate drives
 * the customers and asks CheckLevelEnd whether play is over. Scoring enters through
 * AddActionScore, which works out the chain multiplier, and ends in the game data, whose score
 * EvaluateResult compares with the goals to call WinLevel or LoseLevel. Delayed steps travel as
 * messages on the stage's own clock, or on the tutorial's when they must run under a paused level.
 * m_resultShown makes the first result final.
 */
#include "game/level/KStage.h"

#include "core/base/TTraceLog.h"
#include "core/base/TVec4.h"
#include "core/files/TFile.h"
#include "core/render/TTexture.h"
#include "core/script/TWindowScript.h"
#include "core/sound/TSound.h"
#include "core/sprite/TSprite.h"
#include "core/system/SettingKeys.h"
#include "core/system/Settings.h"
#include "core/system/TKeyCode.h"
#include "core/system/TPlatform.h"
#include "core/system/TStringTable.h"
#include "core/window/TWindowManager.h"
#include "game/assets/GameSounds.h"
#include "game/assets/KGameAssetSound.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KDisaster.h"
#include "game/floor/KInterpolator.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/KTable.h"
#include "game/floor/Lesson.h"
#include "game/framework/CursorKind.h"
#include "game/framework/GameStrings.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KGameInput.h"
#include "game/framework/KGameLogic.h"
#include "game/fx/FxScript.h"
#include "game/fx/TFxSprite.h"
#include "game/level/KErrorHandler.h"
#include "game/level/KGameData.h"
#include "game/level/KLevelCustomers.h"
#include "game/level/KLevelHud.h"
#include "game/level/KLevelPanel.h"
#include "game/level/KLevelParts.h"
#include "game/level/KLevelPlayer.h"
#include "game/level/KLevelStepTutorial.h"
#include "game/level/KLoadGameData.h"
#include "game/level/KTutorial.h"
#include "game/level/LevelTexts.h"
#include "game/progress/KEconomyHandler.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/MedalKind.h"
#include "game/progress/ScriptGlobals.h"
#include "game/progress/Venue.h"
#include "game/sprites/FxCreation.h"
#include "game/sprites/KFxSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "game/sprites/TextCreation.h"
#include "game/ui/KButton.h"
#include "game/ui/KPopUpScore.h"

#include <algorithm>
#include <cmath>
#include <lua.hpp>
#include <random>

namespace TS50 {

namespace {

// The middle of the 1024 by 768 screen.
const TVec2 kHudPosition(512, 384);
const char* const kReplayBox = "REPLAY_BOX";
const char* const kCheatTab = "CHEAT_TAB";
const char* const kCheatText = "tab_textInfo";
const char* const kShopName = "dynamicshop";
const char* const kWinPopup = "WIN";
const char* const kLosePopup = "LOSE";
const char* const kStarFillScript = "animations/fluidfx/star/starfill.lua";
const char* const kFireworksScript = "animations/fluidfx/customersit/fireworks.lua";
// Milliseconds before the intro card is tried, and again between tries while a lesson's note is in
// its way.
constexpr int32_t kIntroDelay = 100;
// The life of a result star's fill effect, which the win music's end also keeps clear of.
constexpr int32_t kStarFillMilliseconds = 2000;
// The level whose intro stands further left.
constexpr int kShiftedIntroLevel = 49;
// Added to both the picture and the Continue button, since the button is not a child of the card
// and would otherwise stay behind.
const TVec2 kShiftedIntroOffset(-30, 0);
// Where the result's stars stand from their own position.
const TVec2 kResultStarOffsets[] = {TVec2(-92, 40), TVec2(2, 68), TVec2(98, 40)};
// Bounds the index into kStarSoundNames, so it must not exceed that table's rows.
constexpr int kResultStars = 3;
const TVec4 kPlum(48 / 255.0f, 2 / 255.0f, 28 / 255.0f, 1.0f);
const TVec4 kDarkBrown(58 / 255.0f, 28 / 255.0f, 8 / 255.0f, 1.0f);
const TVec4 kDarkRed(65 / 255.0f, 16 / 255.0f, 20 / 255.0f, 1.0f);
// The screen: the medal banner slides in over it, score pop-ups stay inside it.
constexpr float kScreenWidth = 1024;
constexpr float kScreenHeight = 768;
// The fireworks start this many milliseconds before the medal banner begins to leave.
constexpr int32_t kFireworksLead = 1500;
constexpr int32_t kFireworksLife = 2000;
constexpr int kFireworksParticles = 400;
// One row per star index; the first column names a file under "audio/sfx/", the second one under
// "audio/music/", as PlayStarSound puts the path together.
const char* const kStarSoundNames[][2] = {{"star_reached", "sound_win1_2stars_tono"},
                                          {"star_reached2", "sound_win1_2stars_tono"},
                                          {"star_reached3", "sound_win3stars_tono"}};

// The developer switch of level play, read where the level is set up.
bool CheatSetting() {
    return GetSettingBool(Setting::kCheat);
}

// The disasters: level 7 teaches the thief with a step tutorial a second after he is scheduled;
// his warning shows 3 s before him and shimmers for 5 s; an empty cabinet is looked at again
// every half second.
constexpr int32_t kThiefLessonDelay = 1000;
constexpr int32_t kThiefAfterWarning = 3000;
constexpr int32_t kWarningLife = 5000;
constexpr int32_t kDisasterRetry = 500;

// The levels whose lesson Setup makes at once. The thief's level is not among them: its lesson
// waits for the thief and comes from StartThiefTutorial.
bool HasStepTutorial(int level) {
    return level == kLessonServing || level == kLessonSafe || level == kLessonShop || level == kLessonSwap;
}

// The score pop-ups.
constexpr int kScoreTextSize = 30;
// Handed to each score pop-up as its lifetime; kCheckoutStepTime is one millisecond shorter, so
// the next checkout amount is due just as the one before it runs out.
constexpr int32_t kScoreLifetime = 2000;
// The checkout's tip shows this long after its charge, and its bonus as long after the tip.
constexpr int32_t kCheckoutStepTime = 1999;
const TVec4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const TVec4 kRed(1.0f, 0.0f, 0.0f, 1.0f);
const TVec4 kGreen(140.0f / 255.0f, 238.0f / 255.0f, 0.0f, 1.0f);

// Without a platform or a string table the label itself is returned, so a text is still shown.
str StringTableText(const char* label) {
    TPlatform* platform = TPlatform::PeekInstance();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    return strings ? strings->GetString(label) : str(label);
}

// The platform's generator comes first; the standard library's random device serves when no
// platform exists.
uint32_t NewSeed() {
    if (TPlatform* platform = TPlatform::PeekInstance()) return platform->Random();
    return std::random_device{}();
}

// A picture of the library, or a blank one when the library has none.
std::shared_ptr<KGameSprite> SpriteOrBlank(const str& name) {
    std::shared_ptr<KGameSprite> sprite = CreateSprite(name);
    return sprite ? sprite : std::make_shared<KGameSprite>();
}

// Venue 2 gives "audio/music/venue2".
str VenueMusic(int venue) {
    return str::Printf("audio/music/venue%d", venue);
}

// Takes a null asset, or one without a sound, and then does nothing; the callers reset their
// members without checking them first.
void StopSound(const std::shared_ptr<KGameAssetSound>& asset) {
    if (const std::shared_ptr<TSound> sound = asset ? asset->GetSound() : nullptr) sound->Stop();
}

// Silent for a null asset, which PlayStarSound passes when its star index has no sound.
void PlayOnce(const std::shared_ptr<KGameAssetSound>& asset) {
    if (const std::shared_ptr<TSound> sound = asset ? asset->GetSound() : nullptr) sound->Play(false, 0.0f);
}

// The particle count of a running effect, through the effect's own functions.
void SetParticleCount(const std::shared_ptr<KFxSprite>& effect, int count) {
    const std::shared_ptr<TFxSprite> fx = effect ? effect->GetFx() : nullptr;
    lua_State* L = fx ? fx->GetSystem().GetLuaState() : nullptr;
    if (!L) return;
    // The count goes in as a global first, so that script code reading gNumParticles agrees with
    // the argument passed to the function below.
    lua_pushinteger(L, count);
    lua_setglobal(L, "gNumParticles");
    lua_getglobal(L, "SetNumParticles");
    // The lookup has pushed a value even when the script defines no such function; it is popped so
    // that the effect's Lua stack keeps its height.
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getglobal(L, "gNumParticles");
    // lua_pcall takes the function and its argument off the stack. On failure it leaves one error
    // value there, which is logged and popped, so each path leaves the stack as it found it.
    if (lua_pcall(L, 1, 0, 0) != 0) {
        TraceLog(str("SetNumParticles: ") + str(lua_tostring(L, -1)));
        lua_pop(L, 1);
    }
}

} // namespace

KStage::KStage() = default;

KStage::~KStage() {
    // A level left while it records keeps its record; a playback writes nothing. A recording that
    // a later level started is that level's to keep.
    const std::shared_ptr<KGameInput> input = KGameInput::PeekInstance();
    // The file name tells whose recording it is: if the input already records under another
    // level's name, this stage leaves it alone.
    if (input && input->GetFileName() == RecordFileName(m_level)) input->SaveRecord();
}

// The returned pointer shares ownership with the entity's own shared pointer but points to the
// KStage. It is null when the entity has no shared owner, so a stage must be held by a shared_ptr
// before Setup passes it to its parts.
std::shared_ptr<KStage> KStage::GetSharedStage() {
    const std::shared_ptr<KEntityDisplay> self = KEntityDisplay::GetSharedThis();
    return self ? std::shared_ptr<KStage>(self, this) : nullptr;
}

// Level 7 gives "user:record7.txt". Recording, playback and the destructor's check all build the
// name here and must go on agreeing.
str KStage::RecordFileName(int level) {
    return str::Printf("user:record%d.txt", level);
}

// Takes the level from the script's current level instead of from an argument.
bool KStage::Setup() {
    return Setup(CurrentLevel());
}

// Builds the level in a fixed order: floor, player, customers, display, game data, then the files
// that fill them, then what depends on the filled parts. It can run again on the same stage, so it
// resets the state of the previous run. It returns true even when a level file could not be read;
// the error has been shown by then.
bool KStage::Setup(int level) {
    const std::shared_ptr<KStage> self = GetSharedStage();
    const KLevelParts& parts = KLevelParts::Get();
    // Set before anything else, because the record's file name, the lesson and the loader all take
    // the level from this member.
    m_level = level;
    // What the floor's objects read of the level agrees with it.
    if (TWindowScript* script = TWindowManager::PeekScript()) {
        script->SetGlobalNumber("gCurrentLevel", m_level);
        script->SetGlobalNumber("gCurrentVenue", VenueOfLevel(m_level));
    }
    // A lesson already made is kept when the level is set up again.
    if (HasStepTutorial(m_level) && !m_stepTutorial && parts.stepTutorial) {
        m_stepTutorial = parts.stepTutorial(m_level, self);
        if (m_stepTutorial) m_stepTutorial->Load();
    }
    // Set by a win alone; it tells the developer key that leaves the level whether there is a
    // result to store.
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
    // The object factory must be in place before LoadLevel runs, since the loader hands the placed
    // objects to it.
    if (parts.mapObjects) m_map->SetLoaderMapObjects(parts.mapObjects(m_map, self));
    m_map->ClearMapObjects();

    // The factories in KLevelParts are optional: where one is unset or returns null, the plain
    // class takes its place. The handler is therefore not null after this point. The customers and
    // the display follow the same pattern.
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

    // Must exist before the loader runs, which fills in the score points and goals.
    m_gameData = std::make_shared<KGameData>(self);
    Attach(m_gameData);
    m_gameData->Init();

    // The loader hands its values to the parts made above, so this call cannot move up. Its result
    // is kept so that SetPlayerSpeed does not report a second error over the first.
    const bool levelRead = KLoadGameData(self).LoadLevel(m_level);

    // Told in a pass of its own, after loading, so that each object finds the others already on
    // the floor.
    for (const std::shared_ptr<KMapObject>& object : m_map->GetAllMapObjects())
        object->OnLevelStart();
    const std::shared_ptr<KGameGlobal> globals = KGameGlobal::GetInstance();
    SetPlayerSpeed(levelRead);

    // No scoring matches this pair, so the first chained scoring of the level starts at multiplier
    // 1.
    m_lastScoredKind = kNoScoreKind;
    m_lastScoredIndex = 0;
    m_chainCount = 0;
    m_transients.clear();
    m_resultShown = false;

    // A level set up again starts its disasters afresh.
    if (m_disaster) RemoveChild(m_disaster);
    m_disaster.reset();
    m_disasters.clear();
    // Comes after the floor is filled: AddDisaster looks its cabinet up on the map and drops a
    // disaster whose cabinet it does not find.
    KLoadGameData(self).LoadDisasters(m_level);
    ScheduleNextDisaster();

    m_draggedCustomer.reset();
    // Read once per setup; OnKeyDown looks at the member, so changing the setting during a level
    // has no effect until the next setup.
    m_cheat = CheatSetting();
    // Milliseconds for the medal banner to slide in, to slide out and to stay; each is 0 when the
    // global is not set.
    m_medalShowTime = globals->GetGlobalInt("timeoutshowmedal", 0);
    m_medalHideTime = globals->GetGlobalInt("timeouthidemedal", 0);
    m_medalStayTime = globals->GetGlobalInt("timeoutstaymedal", 0);
    return true;
}

// Tries the global first, then the speed from the level's file, then the default, and takes the
// first one above 0. It runs after loading, because the second source is filled by the loader.
void KStage::SetPlayerSpeed(bool levelRead) {
    // The global counts in tenths: 25 becomes a speed of 2.5.
    float speed = KGameGlobal::GetInstance()->GetGlobalFloat("walkingSpeed") / 10.0f;
    // Without the global, the speed the level's "playerdata" gave.
    if (!(speed > 0.0f)) speed = m_playerHandler->GetWalkingSpeed();
    if (speed > 0.0f) {
        m_playerHandler->SetWalkingSpeed(speed);
        return;
    }
    // A level that was read but sets no speed would leave a player who never moves; a level that
    // could not be read has told its own error already.
    if (levelRead)
        KErrorHandler::GetInstance()->ShowLevelError(str::Printf(
            "The level has no walking speed (\"walkingSpeed\" above 0) on assets/levels/level%d.xml",
            m_level));
    // Set after the error too, so the player can still walk.
    m_playerHandler->SetWalkingSpeed(KLevelPlayer::kDefaultWalkingSpeed);
}

// Removes before adding, so a part that is already a child does not end up in the list twice. The
// parts go to layer 0, where the order of the calls in Setup decides their order.
void KStage::Attach(const std::shared_ptr<KEntityDisplay>& part) {
    RemoveChild(part);
    AddChild(part, 0);
}

// Gives the input a new seed, then either records this level or, with the replay setting, plays
// its record back. When the record cannot be loaded, neither starts: the level is played live and
// a message says so.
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
        // The text is stored as well as logged, because the pop-up may not exist yet;
        // ShowRecordMessage can then be called again later.
        m_recordMessage = str("Cant find record  ") + file;
        m_recordMessagePopup = kCheatTab;
        ShowRecordMessage();
        return;
    }
    m_recordMessage = "Playing Replay  ";
    m_recordMessagePopup = kReplayBox;
    ShowRecordMessage();
    // The callback captures nothing and only peeks at the tutorial, so it neither keeps this stage
    // alive nor creates a tutorial entity when playback ends after the level is gone.
    input->SetPlaybackDoneCallback([] {
        if (const std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance())
            tutorial->HidePopup(kReplayBox);
    });
}

// Tries to show the stored message and keeps it until its pop-up exists. An empty text means there
// is nothing left to show.
void KStage::ShowRecordMessage() {
    if (m_recordMessage.IsEmpty()) return;
    // Once shown it stays until the playback's end hides it.
    if (KTutorial::GetInstance()->GetPopup(m_recordMessagePopup)) {
        ShowCheatMessage(m_recordMessage, m_recordMessagePopup, true);
        // Emptied once shown, so that a later call does not bring the pop-up back.
        m_recordMessage = str();
    }
}

// With show false the text is ignored and the pop-up is hidden. When the tutorial has no such
// pop-up, nothing is written.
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

// Null on a level without a lesson, and on the thief's level until StartThiefTutorial has made it.
std::shared_ptr<KFloorTutorial> KStage::GetFloorTutorial() const {
    return m_stepTutorial;
}

std::shared_ptr<KFloorPlayer> KStage::GetFloorPlayer() const {
    return m_playerHandler;
}

// Gives an empty list once the result has released the customer handler.
std::vector<std::shared_ptr<KMapObject>> KStage::GetGroupAtCabinet(int cabinet) const {
    return m_customerHandler ? m_customerHandler->GetGroupAtCabinet(cabinet)
                             : std::vector<std::shared_ptr<KMapObject>>();
}

// Looks up the points, works out the chain multiplier and passes both on to ScoreAction. With 10
// points for a chained kind, three scorings in a row of the same kind and index leave m_chainCount
// at 0, 1 and 2, so they count 10, 20 and 30.
void KStage::AddActionScore(int kind, int index, const str& suffix, bool show, int tipFactor,
                            const TVec2& at) {
    if (!m_gameData) return;
    const auto scoreKind = static_cast<eScoreKind>(kind);
    const int points = m_gameData->GetScorePoints(scoreKind, index);
    // Returns before the chain is looked at, so a scoring without points neither lengthens nor
    // breaks it.
    if (points == 0) return;
    const std::shared_ptr<KGameData::sScore> record = m_gameData->GetScoreRecord(scoreKind);
    const bool chainedKind = record && record->chained;
    if (chainedKind) {
        // Both kind and index must repeat: the same kind with another index begins a new chain.
        if (kind == m_lastScoredKind && index == m_lastScoredIndex) {
            ++m_chainCount;
        } else {
            m_chainCount = 0;
            m_lastScoredKind = kind;
            m_lastScoredIndex = index;
        }
    }
    // A kind that does not chain counts once and leaves the stored chain untouched, so it may come
    // between two links of a chain.
    const int multiplier = chainedKind ? m_chainCount + 1 : 1;
    // The record's own text is used only when the caller gave no suffix.
    const str text = suffix.IsEmpty() && record ? record->text : suffix;
    // Whether the pop-up is drawn as chained depends on the multiplier, not on the kind: the first
    // link of a chain looks like a plain scoring.
    ScoreAction(kind, points, multiplier, text, str::Printf("%d", multiplier), index, show, tipFactor,
                multiplier > 1, at);
}

// Chooses the pop-up's label and colour by kind and adds the score. The kinds share one rule:
// pop-ups show their own amount, while the total is collected in a local variable and added once
// at the end.
void KStage::ScoreAction(int kind, int points, int multiplier, const str& suffix, str chainText, int index,
                         bool show, int tipFactor, bool chained, const TVec2& at) {
    // A label, followed by the multiplier while the scoring is chained.
    const auto labelled = [&](const char* label) {
        // Reads chainText by reference, so a label has to be built while chainText still holds the
        // multiplier; the assignments below do so, as their right side is evaluated first.
        const str text = StringTableText(label);
        return chained ? text + kFourSpaces + chainText : text;
    };
    // Kept without the multiplier, which is applied once at the end.
    int total = points;
    switch (kind) {
    case kScoreBagOfJewels:
        // The flag hides the pop-up alone; the points and the medal count either way.
        if (show)
            ShowScorePopUp(kind, points * multiplier, suffix, labelled("sparkling"), chained, kWhite, at);
        // Compared for equality, so the medal is tried at one length of chain and not again at
        // each longer one. An unset global gives 0, which a chained multiplier, being at least 2,
        // cannot equal.
        if (chained && multiplier == KGameGlobal::GetInstance()->GetGlobalInt("medal2", 0)) {
            const int venue = VenueOfLevel(m_level);
            // The banner depends on what AchieveMedal returns, not on the chain alone.
            if (KGameGlobal::GetInstance()->AchieveMedal(kMedalBagChain, venue))
                ShowMedalPopup(kMedalBagChain, venue);
        }
        break;
    case kScoreCheckout: {
        // With an empty label in the string table the bare multiplier text stays.
        if (!StringTableText("charge").IsEmpty()) chainText = labelled("charge");
        ShowScorePopUp(kind, points * multiplier, suffix, chainText, chained, kWhite, at);
        // The tip is the full-patience points times the caller's factor; a factor of 0 gives no
        // tip.
        const int tip = m_gameData->GetScorePoints(kScoreCheckoutFullPatience, index) * tipFactor;
        // Starts a sequence of pop-ups: the charge now, the tip after 1999 ms and the last bonus
        // 1999 ms after that.
        AddMessage(
            1, str(), [this, kind, tip, at, index] { ShowTipScore(kind, tip, at, index); },
            kCheckoutStepTime);
        // The tip and the bonus are counted here, ahead of their pop-ups. With 100 for the charge,
        // 50 for the bonus and a tip of 20 times 2, the total is 190 at multiplier 1, the sum of
        // the three amounts shown.
        total = points + m_gameData->GetScorePoints(kScoreCheckoutLast, index) + tip;
        break;
    }
    case kScoreCabinetUpgrade:
    case kScoreCabinetRefill:
        // Without a chain the text would be a bare "1", so it is cleared.
        if (!chained) chainText = str();
        ShowScorePopUp(kind, points * multiplier, suffix, chainText, chained, kWhite, at);
        break;
    default:
        // Kinds not named in these lines keep the multiplier text they came with.
        if (kind == kScoreRequest) chainText = labelled("jewel");
        if (kind == kScoreStartOrder) chainText = labelled("attend");
        if (kind == kScoreSeating) chainText = str();
        // The lost customer's label carries no multiplier and its pop-up is red.
        if (kind == kScoreLostCustomer) chainText = StringTableText("customerlost");
        ShowScorePopUp(kind, points * multiplier, suffix, chainText, chained,
                       kind == kScoreLostCustomer ? kRed : kWhite, at);
        break;
    }
    // The one place in this method that changes the score. It runs at once, so a result decided
    // before the delayed pop-ups appear already includes their points.
    m_gameData->AddScore(total * multiplier);
}

// Only shows the tip and queues the last bonus; ScoreAction has added both to the score already,
// so adding them here would count them twice.
void KStage::ShowTipScore(int kind, int points, const TVec2& at, int index) {
    ShowScorePopUp(kind, points, str(), str(), false, kWhite, at);
    const int bonus = m_gameData ? m_gameData->GetScorePoints(kScoreCheckoutLast, index) : 0;
    AddMessage(
        1, str(), [this, kind, bonus, at] { ShowCheckoutLastScore(kind, bonus, at); }, kCheckoutStepTime);
}

// Ends the checkout's sequence, in green; like the tip, it changes no score.
void KStage::ShowCheckoutLastScore(int kind, int points, const TVec2& at) {
    ShowScorePopUp(kind, points, str(), str(), false, kGreen, at);
}

void KStage::ShowScorePopUp(int kind, int points, const str& suffix, const str& chainText, bool chained,
                            const TVec4& colour, const TVec2& at) {
    auto popUp = std::make_shared<KPopUpScore>(kind, points, suffix, chainText, kScoreTextSize,
                                               kScoreLifetime, chained, colour);
    // Remembered as transient, so that RemoveTransientEntities clears it from the floor when the
    // result comes up.
    m_transients.push_back(popUp);
    AddChild(popUp, 0);
    popUp->Animate();
    // The position has to be set before KeepInside, which corrects it against the screen's
    // rectangle.
    popUp->SetPosition(at);
    // A score by the screen's edge moves in, whole.
    popUp->KeepInside(TRect(0, 0, static_cast<int32_t>(kScreenWidth), static_cast<int32_t>(kScreenHeight)));
}

// Stores a kind and index that no scoring has, so the next chained one fails the comparison in
// AddActionScore and starts again at multiplier 1.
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

// Removal is deferred, so an entity may ask for it while the map is still going through its
// children.
void KStage::RemoveFromMap(const std::shared_ptr<KEntityDisplay>& entity) {
    if (m_map && entity) m_map->RemoveChildLater(entity);
}

// Checks a disaster and puts it at the end of the queue that ScheduleNextDisaster empties from the
// front. One that fails a check is logged and left out, and the level goes on without it.
void KStage::AddDisaster(const str& id, int delay, int cabinet, int step, int attack, int hat) {
    std::shared_ptr<KCabinet> target;
    if (m_map)
        for (const std::shared_ptr<KMapObject>& object :
             m_map->GetMapObjects(KMapObject::kTypeCabinet, cabinet))
            if ((target = std::dynamic_pointer_cast<KCabinet>(object))) break;
    // A thief needs his cabinet from the start, and a step that takes him down and back up.
    if (!target) {
        TraceLog(str::Printf("Disaster \"%s\" left out: level %d places no cabinet %d", id.CStr(), m_level,
                             cabinet));
        return;
    }
    if (step <= 0) {
        TraceLog(str::Printf("Disaster \"%s\" left out: its step %d is not above 0", id.CStr(), step));
        return;
    }
    m_disasters.push_back(std::make_shared<KDisaster>(id, delay, step, attack, target, hat));
}

// Takes the next disaster from the queue and sets its start on the level's clock. It is called by
// Setup and again when a thief has gone, so one disaster runs at a time and each delay counts from
// the end of the one before. With an empty queue it does nothing.
void KStage::ScheduleNextDisaster() {
    if (m_disasters.empty()) return;
    m_disaster = m_disasters.front();
    m_disasters.erase(m_disasters.begin());
    // Last among the level's parts at its layer: the thief and his rope are drawn over the display.
    AddChild(m_disaster, 0);
    const int delay = m_disaster->GetAttribute("mDelay");
    // The messages hold the stage weakly, so a waiting disaster does not keep a finished level
    // alive.
    const std::weak_ptr<KStage> self = GetSharedStage();
    AddMessage(
        1, str(),
        [self] {
            if (const std::shared_ptr<KStage> stage = self.lock()) stage->StartDisaster();
        },
        delay);
    // The lesson is set only for a thief without delay. Its message comes 1000 ms after
    // scheduling, which is 2000 ms before the earliest moment the thief can start.
    if (m_level == kLessonThief && delay == 0) {
        m_tutorialPending = true;
        AddMessage(
            1, str(),
            [self] {
                if (const std::shared_ptr<KStage> stage = self.lock()) stage->StartThiefTutorial();
            },
            kThiefLessonDelay);
    }
}

// Waits for something to steal, then shows the warning and sets the thief's start. For a cabinet
// filled at time 0, the warning appears at 0, the thief starts at 3000 ms and the warning's effect
// is cleared at 5000 ms.
void KStage::StartDisaster() {
    // A local copy, which the last message below also captures: the thief that was announced is
    // the one that starts, even if m_disaster has changed by then.
    const std::shared_ptr<KDisaster> disaster = m_disaster;
    if (!disaster) return;
    const std::weak_ptr<KStage> self = GetSharedStage();
    const std::shared_ptr<KCabinet>& cabinet = disaster->GetCabinet();
    // The value -1 stands for a cabinet with no filled stand. The method then queues itself again
    // and shows no warning yet.
    if (!cabinet || cabinet->GetLastFilledStand() == -1) {
        AddMessage(
            1, str(),
            [self] {
                if (const std::shared_ptr<KStage> stage = self.lock()) stage->StartDisaster();
            },
            kDisasterRetry);
        return;
    }
    if (const std::shared_ptr<KGameSprite> warning = CreateSprite(str())) {
        disaster->AddChild(warning, 0);
        // The warning is a child of the disaster, so this position is relative to it.
        warning->SetPosition(TVec2(static_cast<float>(disaster->GetAttribute("mInitialX")),
                                   static_cast<float>(disaster->GetAttribute("mInitialY"))));
        RunFxScript("animations/fluidfx/disaster/disastercontainer.lua", warning->GetSprite());
        PlaySound("audio/sfx/thief_alarm", false);
        const std::weak_ptr<KGameSprite> weakWarning = warning;
        AddMessage(
            1, str(),
            [weakWarning] {
                const std::shared_ptr<KGameSprite> done = weakWarning.lock();
                // Removes the effect from under the warning's sprite; the sprite itself stays with
                // the disaster.
                if (done && done->GetSprite()) done->GetSprite()->RemoveAllChildren();
            },
            kWarningLife);
    }
    AddMessage(
        1, str(), [disaster] { disaster->Start(); }, kThiefAfterWarning);
}

void KStage::StartThiefTutorial() {
    // Cleared before the checks, so the flag does not stay set when no lesson is made.
    m_tutorialPending = false;
    const KLevelParts& parts = KLevelParts::Get();
    // A lesson from an earlier setup of this stage is not replaced.
    if (m_stepTutorial || !parts.stepTutorial) return;
    m_stepTutorial = parts.stepTutorial(m_level, GetSharedStage());
    if (m_stepTutorial) m_stepTutorial->Load();
}

// Does nothing between disasters, when m_disaster is null.
void KStage::LeaveDisaster() {
    if (m_disaster) m_disaster->Leave();
}

// Null while the thief is only scheduled or announced, and again once his attack has been
// cancelled; the cabinet is given only between those two moments.
std::shared_ptr<KMapObject> KStage::GetAttackedCabinet() const {
    if (!m_disaster || !m_disaster->GetFlag("mInitialized") || m_disaster->GetFlag("mCanceledAttack"))
        return nullptr;
    return m_disaster->GetCabinet();
}

// Takes the thief's messages: two of them switch the bubble on the floor, and "remove" ends him
// and brings on the next. Other texts are ignored.
void KStage::OnDisasterMessage(const str& message) {
    if (message == str("thief")) {
        if (m_map) m_map->ShowTobinDisasterBubble(true);
    } else if (message == str("hide_tobin_bubble")) {
        if (m_map) m_map->ShowTobinDisasterBubble(false);
    } else if (message == str("remove")) {
        // The thief's own update sends it: he goes at the end of this step.
        if (m_disaster) RemoveChildLater(m_disaster);
        // Reset before the next one is scheduled, because ScheduleNextDisaster stores the new
        // disaster in the same member; with an empty queue the member stays null.
        m_disaster.reset();
        ScheduleNextDisaster();
        // The thief's lesson praises his empty-handed flight once he is gone from sight.
        const std::shared_ptr<KFloorTutorial> lesson = GetFloorTutorial();
        // The step is checked as well, so a thief who leaves during another step of the lesson
        // does not push it forward.
        if (m_level == kLessonThief && lesson && lesson->IsActive() &&
            lesson->GetCurrentStepId() == str("click_cabinet"))
            lesson->AdvanceStep();
    }
}

// Queues the level's intro card, at most once for a stage. The picture is looked up first, so a
// level without one does not mark its intro as scheduled.
void KStage::ShowLevelIntro() {
    const str picture = str::Printf("elements/intros/introlvl%d", m_level);
    const std::shared_ptr<KGameSprite> image = CreateSprite(picture);
    if (!image) {
        // The level opens without a card; a picture left out of the catalogue must not pass unseen.
        TraceLog(str::Printf("Intro card of level %d left out: the catalogue has no picture \"%s\"", m_level,
                             picture.CStr()));
        return;
    }
    if (m_introScheduled) return;
    m_introScheduled = true;
    // On the level's clock: a level held paused by the shop shows it once the shop lets go.
    ShowIntroLater(image);
}

// Puts one attempt on the level's clock. The message owns the picture but holds the stage weakly.
void KStage::ShowIntroLater(const std::shared_ptr<KGameSprite>& image) {
    const std::weak_ptr<KStage> self = GetSharedStage();
    AddMessage(
        1, str(),
        [self, image] {
            if (const std::shared_ptr<KStage> stage = self.lock()) stage->ShowIntroWhenFree(image);
        },
        kIntroDelay);
}

// Shows the card unless the lesson's pop-up is visible; in that case it queues itself again
// through ShowIntroLater and so looks every 100 ms until the pop-up is gone.
void KStage::ShowIntroWhenFree(const std::shared_ptr<KGameSprite>& image) {
    const std::shared_ptr<KEntityDisplay> note =
        m_stepTutorial && m_stepTutorial->IsActive() ? m_stepTutorial->GetPopup() : nullptr;
    if (!note || !note->IsVisible()) {
        ShowIntroPopup(image);
        return;
    }
    // Two cards over each other would show two Continue buttons and hide the intro's title.
    ShowIntroLater(image);
}

// Pauses the level and builds the card and its Continue button under the tutorial entity, which
// keeps running during the pause. OnIntroContinue undoes both.
void KStage::ShowIntroPopup(const std::shared_ptr<KGameSprite>& image) {
    const std::shared_ptr<KTutorial> tutorial = KTutorial::GetInstance();
    // The tutorial is given its level before the pause is asked of it.
    tutorial->SetGameEntity(GetSharedStage());
    SetGamePaused(tutorial, true);

    m_introBackground = SpriteOrBlank("backgrounds/popups/intros/popupintro");
    if (image) m_introBackground->AddChild(image, 0);
    // The specification is chosen by level: level 3 uses "intro_character3".
    m_introBackground->ApplyDrawSpec(str::Printf("intro_character%d", m_level));
    tutorial->AddChild(m_introBackground, 0);

    m_introButton =
        std::make_shared<KButton>("buttons/buttonup", "buttons/buttonrollover", "buttons/buttondown", str(),
                                  str(), false, true, true, true, true, TVec2(0, 0));
    tutorial->AddChild(m_introButton, 0);
    m_introButton->CreateGraphics();
    // The button stays the tutorial entity's child, over the card where the card's specification
    // places it: under the card, a plain picture, it would take no clicks.
    m_introButton->ApplyDrawSpec("center_btn_intro");
    // The specification's place is relative to the card, so the card's position is added. With the
    // card at (512, 384) and a specified place of (0, 200), the button stands at (512, 584).
    m_introButton->SetPosition(m_introBackground->GetPosition() + m_introButton->GetPosition());

    const std::shared_ptr<KGameTextSprite> label =
        CreateTextSprite("continue", FontTitle, 34, 1, false, 1, 0, 0, 200, 408, kPlum, kDarkBrown);
    label->ApplyDrawSpec("default_btn_txt");
    m_introButton->AddChild(label, 0);

    const std::weak_ptr<KStage> self = GetSharedStage();
    // The button must not own the stage, since the stage holds the button in m_introButton and the
    // two would keep each other alive.
    m_introButton->SetCallback(KButton::kClicked, [self] {
        if (const std::shared_ptr<KStage> stage = self.lock()) stage->OnIntroContinue();
    });
    if (m_level == kShiftedIntroLevel) {
        if (image) image->SetPosition(image->GetPosition() + kShiftedIntroOffset);
        m_introButton->SetPosition(m_introButton->GetPosition() + kShiftedIntroOffset);
    }
}

// Lets the level run again and takes the card away.
void KStage::OnIntroContinue() {
    const std::shared_ptr<KTutorial> tutorial = KTutorial::GetInstance();
    SetGamePaused(tutorial, false);
    // The button's own click is running: the card goes after the tutorial's pass.
    if (m_introBackground) tutorial->RemoveChildLater(m_introBackground);
    if (m_introButton) tutorial->RemoveChildLater(m_introButton);
    // The tutorial still holds both until its deferred removal; these lines give up the stage's
    // own references.
    m_introBackground.reset();
    m_introButton.reset();
}

// Ends the level when no customer is left, no bag lies on a chair and the player holds none, so
// that goods still on their way can be scored first. It runs on each update, and a released
// customer handler counts as having no customers.
void KStage::CheckLevelEnd() {
    // Decided once: a result stays.
    if (m_resultShown) return;
    if (m_customerHandler && m_customerHandler->HasCustomersLeft()) return;
    if (m_map)
        for (const std::shared_ptr<KMapObject>& table :
             m_map->GetMapObjects(KMapObject::kTypeTable, kAnySubtype))
            if (table->HasBagOnChair()) return;
    if (m_playerHandler && m_playerHandler->HoldsBag()) return;
    EvaluateResult();
}

// Index 0 is the goal, 1 the expert and 2 the super-expert score. A threshold the level does not
// give is 0, which a score of 0 already reaches.
int KStage::Threshold(size_t index) const {
    if (!m_gameData) return 0;
    const std::vector<int>& goals = m_gameData->GetGoals();
    return index < goals.size() ? goals[index] : 0;
}

// Only peeks at the tutorial, so looking for the shop does not create one. The result is null when
// the shop is absent or is not a KLevelPanel.
std::shared_ptr<KLevelPanel> KStage::FindShop() {
    const std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance();
    return tutorial ? std::dynamic_pointer_cast<KLevelPanel>(tutorial->FindChild(kShopName, -1)) : nullptr;
}

void KStage::EvaluateResult() {
    const int score = m_gameData ? m_gameData->GetScore() : 0;
    // Done before the decision, so the upgrades are kept after a loss as well as after a win.
    if (const std::shared_ptr<KLevelPanel> shop = FindShop()) shop->SaveLastLevelUpgrades();
    if (score < Threshold(0)) {
        LoseLevel();
        return;
    }
    // With goals of 100, 200 and 300, a score of 99 has already lost, 150 gives index 0, 250 gives
    // index 1 and 300 gives index 2. The index is one less than the number of stars.
    WinLevel(score < Threshold(1) ? 0 : score < Threshold(2) ? 1 : 2, false);
}

// Closes the lesson and leaves the level paused under the result.
void KStage::EndStepTutorial() {
    if (!m_stepTutorial) return;
    m_stepTutorial->End(false);
    SetGamePaused(KTutorial::GetInstance(), true);
}

// Moves the script to the next level, plays the music, fills the win pop-up, stores the result and
// opens the next venue where one begins. With forced set, the score is first made to fit the
// chosen stars.
void KStage::WinLevel(int starIndex, bool forced) {
    EndStepTutorial();
    // A second call must stop here: further down the current level is moved on and the result is
    // saved.
    if (m_resultShown) return;
    m_resultShown = true;
    m_resultToSave = true;
    RemoveTransientEntities();
    if (const std::shared_ptr<KLevelPanel> shop = FindShop()) shop->SaveLastLevelUpgrades();

    TWindowScript* script = TWindowManager::PeekScript();
    // Worked out before the global is overwritten in the next line; the test for a new venue below
    // uses this value.
    const int next = (script ? CurrentLevel() : m_level) + 1;
    if (script) script->SetGlobalNumber("gCurrentLevel", next);
    PlayStarSound(starIndex, false);

    const std::shared_ptr<KTutorial> tutorial = KTutorial::GetInstance();
    const std::shared_ptr<KEntityDisplay> popup = tutorial->ShowPopup(kWinPopup);
    int score = m_gameData ? m_gameData->GetScore() : 0;
    if (forced) {
        // Forcing index 1 sets the score to the expert threshold, so the stars counted below agree
        // with the choice. The index is clamped to the three thresholds.
        score = Threshold(static_cast<size_t>(std::clamp(starIndex, 0, 2)));
        // Has to come before SaveLevelResult, which reads the score from the game data and not
        // from the local variable.
        if (m_gameData) m_gameData->SetCurrentScore(score);
    }
    if (popup) {
        // A win has at least one star; with goals of 100, 200 and 300 a score of 250 shows two.
        // The count cannot exceed the three offsets it indexes.
        const int stars = 1 + (score >= Threshold(1) ? 1 : 0) + (score >= Threshold(2) ? 1 : 0);
        for (int i = 0; i < stars; ++i) {
            const std::shared_ptr<KGameSprite> star = SpriteOrBlank("elements/starwin");
            if (const std::shared_ptr<TSprite> engine = star->GetSprite()) {
                RunFxScript(kStarFillScript, engine);
                // The message owns the engine sprite, so the effect can be cleared even if the
                // pop-up has gone by then.
                AddMessage(
                    1, str(), [engine] { engine->RemoveAllChildren(); }, kStarFillMilliseconds);
            }
            popup->AddChild(star, 0);
            const TVec2 at = star->GetPosition();
            // Rounded towards zero, so that the star stands on whole pixels.
            star->SetPosition(TVec2(std::trunc(at.x) + kResultStarOffsets[i].x,
                                    std::trunc(at.y + kResultStarOffsets[i].y)));
        }
        SetChildText("win_title", LevelText("win_title_pop"), popup);
        SetChildText("win_subtitle", LevelText("win_subtitle_pop"), popup);
        SetChildText("win_body", LevelText("level_score") + "\n" + str::Printf("%d", score), popup);
        SetChildText("score_goal", str::Printf("%d", Threshold(0)), popup);
        SetChildText("score_expert", str::Printf("%d", Threshold(1)), popup);
        SetChildText("score_super_expert", str::Printf("%d", Threshold(2)), popup);
    }
    // Runs with or without a pop-up: the result is stored even if the tutorial could not show it.
    SaveLevelResult();
    m_won = true;
    if (m_hud) m_hud->SetScore(score, false);

    // A venue's last level opens the next venue. The last venue has none after it: its win still
    // stores the sixth as started, which marks the campaign done, but the game stays in the palace
    // hall.
    const int venue = VenueOfLevel(m_level);
    // The next level is compared with the first level of the following venue, so this branch is
    // taken only after a venue's last level.
    if (next == FirstLevelOfVenue(venue + 1)) {
        if (script && venue < kVenueCount) script->SetGlobalNumber("gCurrentVenue", venue + 1);
        KGameGlobal::GetInstance()->SetUserInt(str::Printf("%s%d", kProgressStartedVenue, venue + 1), 1);
    }
    // Comes last, since releasing the customers ends play for good; m_resultShown keeps
    // CheckLevelEnd from reading their absence as another end.
    CloseShopAndCustomers();
}

// The counterpart of WinLevel: it shows the score and the thresholds, but it stores no result and
// leaves the script's current level as it is, so the same level can be played again.
void KStage::LoseLevel() {
    EndStepTutorial();
    if (m_resultShown) return;
    m_resultShown = true;
    // Keeps the developer key that leaves the level from storing a lost result.
    m_resultToSave = false;
    RemoveTransientEntities();
    PlayLoseMusic();
    if (const std::shared_ptr<KEntityDisplay> popup = KTutorial::GetInstance()->ShowPopup(kLosePopup)) {
        // A loss shows its three empty stars whatever the score.
        for (const TVec2& offset : kResultStarOffsets) {
            const std::shared_ptr<KGameSprite> star = SpriteOrBlank("elements/starlose");
            popup->AddChild(star, 0);
            const TVec2 at = star->GetPosition();
            star->SetPosition(TVec2(std::trunc(at.x) + offset.x, std::trunc(at.y + offset.y)));
        }
        SetChildText("lose_title", LevelText("lose_title_pop"), popup);
        SetChildText("lose_subtitle", LevelText("lose_subtitle_pop"), popup);
        SetChildText("lose_body",
                     LevelText("level_score") + "\n" +
                         str::Printf("%d", m_gameData ? m_gameData->GetScore() : 0),
                     popup);
        SetChildText("score_goal", str::Printf("%d", Threshold(0)), popup);
        SetChildText("score_expert", str::Printf("%d", Threshold(1)), popup);
        SetChildText("score_super_expert", str::Printf("%d", Threshold(2)), popup);
    }
    m_won = false;
    CloseShopAndCustomers();
}

// Stores the level as unlocked and as the last one played, then its score, stars and spending
// through the economy. Without an economy the first two are still stored; without game data
// nothing is.
void KStage::SaveLevelResult() {
    if (!m_gameData) return;
    m_gameData->UnlockLevel(m_level);
    KGameGlobal::GetInstance()->SetUserInt("lastLevel", m_level);
    const int score = m_gameData->GetScore();
    const std::shared_ptr<KEconomyHandler> economy = m_gameData->GetEconomyHandler();
    if (economy) {
        economy->SaveLevelScore(score);
        // Counts the thresholds reached, from 0 to 3. Unlike the win pop-up it does not take the
        // first star for granted.
        economy->SaveLevelStars((score >= Threshold(0) ? 1 : 0) + (score >= Threshold(1) ? 1 : 0) +
                                (score >= Threshold(2) ? 1 : 0));
        economy->SaveSpentMoney();
    }
    if (TWindowScript* script = TWindowManager::PeekScript())
        script->SetGlobalNumber("earned", KEconomyHandler::SumVenueScores(m_level));
}

// Plays the sound for a star index, as a short effect or as the win music. Only the music stops
// what is playing and arranges for the venue's music to come back.
void KStage::PlayStarSound(int starIndex, bool soundEffect) {
    m_levelSound.reset();
    str name;
    // Index 1 gives "audio/sfx/star_reached2" as an effect and
    // "audio/music/sound_win1_2stars_tono" as music. An index outside 0 to 2 leaves the name empty
    // and nothing is played.
    if (starIndex >= 0 && starIndex < kResultStars)
        name = str("audio/") + (soundEffect ? "sfx/" : "music/") +
               kStarSoundNames[starIndex][soundEffect ? 0 : 1];
    m_levelSound = name.IsEmpty() ? nullptr : GetSoundAsset(name);
    if (!soundEffect) {
        const std::shared_ptr<TSound> sound = m_levelSound ? m_levelSound->GetSound() : nullptr;
        // The length is in seconds and the messages count milliseconds: 6.5 s becomes 6500, and
        // the venue's music is due 2000 ms before that, at 4500.
        const auto length = static_cast<int32_t>(sound ? sound->GetLength() * 1000.0f : 0.0f);
        StopMusic();
        // On the tutorial's clock, which runs while the level is paused under its result.
        if (m_level % kLevelsBetweenTowns != 0) {
            // Not reached when the level is a multiple of kLevelsBetweenTowns: after such a level
            // the venue's music is not started again from here.
            const str music = VenueMusic(VenueOfLevel(m_level));
            KTutorial::GetInstance()->AddMessage(
                1, str(), [music] { PlayMusic(music); }, length - kStarFillMilliseconds);
        }
    }
    PlayOnce(m_levelSound);
}

void KStage::PlayLoseMusic() {
    m_otherScreensMusic.reset();
    StopMusic();
    // Kept in a member, so that StopLevelAudio and StopLevelSounds can cut it short.
    m_otherScreensMusic = GetSoundAsset("audio/music/otherscreens");
    PlayOnce(m_otherScreensMusic);
}

// Silences the result's sounds and starts the venue's music afresh.
void KStage::StopLevelAudio() {
    StopSound(m_levelSound);
    m_levelSound.reset();
    StopSound(m_otherScreensMusic);
    m_otherScreensMusic.reset();
    StopMusic();
    PlayMusic(VenueMusic(VenueOfLevel(m_level)));
}

// Stops the same two sounds as StopLevelAudio but leaves the music player alone, for leaving the
// level.
void KStage::StopLevelSounds() {
    StopSound(m_otherScreensMusic);
    m_otherScreensMusic.reset();
    StopSound(m_levelSound);
    m_levelSound.reset();
}

void KStage::AddTransientEntity(const std::shared_ptr<KEntityDisplay>& entity) {
    if (entity) m_transients.push_back(entity);
}

void KStage::RemoveTransientEntities() {
    // An entity that has already gone cannot be locked and is passed over.
    for (const std::weak_ptr<KEntityDisplay>& transient : m_transients)
        if (const std::shared_ptr<KEntityDisplay> entity = transient.lock()) RemoveChild(entity);
    m_transients.clear();
}

void KStage::ShowPlayerHighlight() {
    if (m_playerHandler) m_playerHandler->ShowUpgradeHighlight();
}

void KStage::HidePlayerHighlight() {
    if (m_playerHandler) m_playerHandler->HideUpgradeHighlight();
}

// The flag goes on to each cabinet, which decides by it what to highlight. The undo is
// UnhighlightCabinets.
void KStage::HighlightCabinets(bool refill) {
    if (!m_map) return;
    for (const std::shared_ptr<KMapObject>& object :
         m_map->GetMapObjects(KMapObject::kTypeCabinet, kAnySubtype))
        if (auto* cabinet = dynamic_cast<KCabinet*>(object.get())) cabinet->ShowUpgradeHighlight(refill);
}

void KStage::UnhighlightCabinets() {
    if (!m_map) return;
    for (const std::shared_ptr<KMapObject>& object :
         m_map->GetMapObjects(KMapObject::kTypeCabinet, kAnySubtype))
        if (auto* cabinet = dynamic_cast<KCabinet*>(object.get())) cabinet->RemoveUpgradeHighlight();
}

// Each table is asked to mark its chairs for this item; UnhighlightTables clears the marks.
void KStage::HighlightTables(int item) {
    if (!m_map) return;
    for (const std::shared_ptr<KMapObject>& object :
         m_map->GetMapObjects(KMapObject::kTypeTable, kAnySubtype))
        if (auto* table = dynamic_cast<KTable*>(object.get())) table->ShowChairUpgradeTargets(item);
}

void KStage::UnhighlightTables() {
    if (!m_map) return;
    for (const std::shared_ptr<KMapObject>& object :
         m_map->GetMapObjects(KMapObject::kTypeTable, kAnySubtype))
        if (auto* table = dynamic_cast<KTable*>(object.get())) table->ClearChairHighlights();
}

void KStage::CloseShopAndCustomers() {
    // Peeks, so closing a level does not create a tutorial entity just to look for a shop.
    if (const std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance())
        if (const std::shared_ptr<KEntityDisplay> shop = tutorial->FindChild(kShopName, -1))
            tutorial->RemoveChild(shop);
    ReleaseCustomerHandler();
}

// Builds the banner, slides it in from the right, sets off fireworks near the end of its stay and
// slides it out again. Everything hangs on the tutorial entity and its clock, so the banner also
// moves while the level is paused.
void KStage::ShowMedalPopup(int medal, int venue) {
    const std::shared_ptr<KTutorial> tutorial = KTutorial::GetInstance();
    const std::shared_ptr<KGameSprite> background = SpriteOrBlank("backgrounds/popups/medals/medalachieve");
    // Looks for a picture shared by the venues first, then for the venue's own; medal 3 of venue 2
    // is then "buttons/medals/venue2/medal3active".
    std::shared_ptr<KGameSprite> icon = CreateSprite(str::Printf("buttons/medals/medal%dactive", medal));
    if (!icon) icon = SpriteOrBlank(str::Printf("buttons/medals/venue%d/medal%dactive", venue, medal));
    const std::shared_ptr<KGameTextSprite> text =
        CreateTextSpriteFull(LevelText(str::Printf("medal%d", medal)) + LevelText("achieved"), FontTitle, 25,
                             4, false, 1, 0, 0, 160, 400, kDarkRed, kDarkBrown);
    icon->ApplyDrawSpec("pos_medal");
    text->ApplyDrawSpec("pos_medal_txt");

    // The banner's height is the x of its medal's specification.
    const float y = static_cast<float>(KDataDrawSpecification::GetInstance()
                                           ->GetSpecification(str::Printf("pos_medal_%d", medal))
                                           .positionX);
    const std::shared_ptr<TSprite> engine = background->GetSprite();
    const std::shared_ptr<TTexture> texture = engine ? engine->GetTexture() : nullptr;
    const int halfWidth = (texture ? texture->GetWidth() : 0) / 2;
    // For a banner 400 wide, half is 200: it starts at x 1224, just past the right edge, and comes
    // to rest at x 824, touching that edge from inside.
    const TVec2 start(kScreenWidth + static_cast<float>(halfWidth), y);
    const TVec2 end(kScreenWidth - static_cast<float>(halfWidth), y);
    background->SetPosition(start);
    background->AddChild(icon, 0);
    background->AddChild(text, 0);
    tutorial->AddChild(background, 1);

    const std::weak_ptr<KGameSprite> banner = background;
    tutorial->AddChild(std::make_shared<KInterpolator<TVec2>>(
                           m_medalShowTime, [start, end](float t) { return EaseInOut(start, end, t); },
                           [banner](TVec2 at) {
                               if (const std::shared_ptr<KGameSprite> sprite = banner.lock())
                                   sprite->SetPosition(at);
                           },
                           nullptr),
                       0);
    // One layer above the banner, so that the fireworks are drawn over it.
    const int32_t layer = background->GetLayer() + 1;
    tutorial->AddMessage(
        1, str(), [end, layer] { ShowMedalFireworks(end, layer); },
        std::max<int32_t>(0, m_medalShowTime + m_medalStayTime - kFireworksLead));
    const int hideTime = m_medalHideTime;
    // The hide time is copied and the banner is owned by the message, so the banner can leave even
    // if the stage has been destroyed meanwhile.
    tutorial->AddMessage(
        1, str(), [background, hideTime] { HideMedalPopup(background, hideTime); },
        m_medalShowTime + m_medalStayTime);
}

void KStage::ShowMedalFireworks(const TVec2& position, int32_t layer) {
    const std::shared_ptr<KTutorial> tutorial = KTutorial::GetInstance();
    SetParticleCount(
        CreateFxSpriteTimed(kFireworksScript, kFireworksLife, true, layer, true, tutorial, position, nullptr),
        kFireworksParticles);
}

void KStage::HideMedalPopup(const std::shared_ptr<KGameSprite>& background, int hideTime) {
    if (!background) return;
    const std::shared_ptr<TSprite> engine = background->GetSprite();
    const std::shared_ptr<TTexture> texture = engine ? engine->GetTexture() : nullptr;
    const int halfWidth = (texture ? texture->GetWidth() : 0) / 2;
    const TVec2 start = background->GetPosition();
    // Moves right by the screen's width plus half the banner, which carries it off the screen from
    // any place on it.
    const TVec2 end = start + TVec2(kScreenWidth + static_cast<float>(halfWidth), 0);
    const std::weak_ptr<KGameSprite> banner = background;
    KTutorial::GetInstance()->AddChild(std::make_shared<KInterpolator<TVec2>>(
                                           hideTime,
                                           [start, end](float t) { return EaseInOut(start, end, t); },
                                           [banner](TVec2 at) {
                                               if (const std::shared_ptr<KGameSprite> sprite = banner.lock())
                                                   sprite->SetPosition(at);
                                           },
                                           nullptr),
                                       0);
}

// Can be called repeatedly. Afterwards the methods that use the handler find it null and skip it.
void KStage::ReleaseCustomerHandler() {
    if (!m_customerHandler) return;
    RemoveChild(m_customerHandler);
    m_customerHandler.reset();
}

// The order matters: the customers advance first and the end is checked last, so a customer who
// leaves in this update can end the level in the same one.
void KStage::OnUpdate(int32_t) {
    // Brings back the pop-up of the lesson's first step if it is not showing; later steps are left
    // to the lesson itself.
    if (m_stepTutorial && m_stepTutorial->IsActive() && m_stepTutorial->GetStep() == kLessonFirstStep &&
        !m_stepTutorial->IsPopupShown())
        m_stepTutorial->ShowPopup();
    if (m_customerHandler) m_customerHandler->UpdateProgress();
    UpdateTimeBox();
    CheckLevelEnd();
}

bool KStage::OnMouseDown(int, int) {
    return false;
}

// Puts the cursor back to normal on each move and does not claim the event.
bool KStage::OnMouseMove(int, int) {
    gCursorKind = kCursorNormal;
    return false;
}

void KStage::OnMouseOut() {}

// The developer keys. -----------------------------------------------------------------------------

namespace {

const char* const kTimeBox = "TIME_BOX";
const char* const kScoresFile = "desktop:scores.txt";
// Far above the floor's own layers, so the text is not covered.
constexpr int32_t kDeveloperTextLayer = 9999;
constexpr int kExtraScore = 200;
const char* const kLineEnd = "\r\n";

// The developers' overlay texts: white on the floor, in the title font.
std::shared_ptr<KGameTextSprite> CreateDeveloperText(const str& text) {
    return CreateTextSpriteFull(text, FontTitle, 15, 0, false, 1, 0, 0, 200, 408, kWhite, kDarkBrown);
}

// Does nothing when no transition function has been registered.
void LevelTransition(const char* name) {
    if (const auto& transition = KLevelParts::Get().transition) transition(name);
}

} // namespace

// Handles the developer keys and returns true for those it uses. With the cheat setting off, it
// lets each key through.
bool KStage::OnKeyDown(int key) {
    if (!m_cheat) return false;
    // The digit is the medal's number: key '3' shows medal 3. Only the banner is shown; the medal
    // is not awarded.
    if (key >= '0' + kMedalFineJewels && key <= '0' + kMedalKinds) {
        ShowMedalPopup(key - '0', VenueOfLevel(m_level));
        return true;
    }
    switch (key) {
    case kKeyF1:
        ToggleDeveloperText(m_helpText, StringTableText("help_cheat"), "pos_help_cheat");
        return true;
    case kKeyF1 + 1:
        if (m_map) m_map->ToggleGridOverlay();
        return true;
    case kKeyF1 + 2:
        if (m_map) m_map->ToggleObstacleOverlay();
        return true;
    case kKeyF1 + 5:
        ShowCheatMessage("Map objetcs saved.", kCheatTab, true);
        return true;
    case kKeyF1 + 7:
        // Stores the result once more after a win, so that changes since then, such as added
        // points, are kept.
        if (m_resultToSave) SaveLevelResult();
        StopLevelSounds();
        LevelTransition("goMetaMap");
        return true;
    case kKeyF1 + 8:
        LoseLevel();
        return true;
    case kKeyF1 + 9:
    case kKeyF1 + 10:
    case kKeyF12:
        // Gives star index 0, 1 or 2 for F10, F11 and F12. This needs the function keys' codes to
        // follow one another.
        ForceWin(key - (kKeyF1 + 9));
        return true;
    case 'Q':
    case 'W':
    case 'E':
        ForceWin(key == 'Q' ? 0 : key == 'W' ? 1 : 2);
        // The win moved "gCurrentLevel" on: that level opens as its door would open it, behind the
        // loading screen.
        if (TWindowScript* script = TWindowManager::PeekScript())
            script->CallFunction("playLevel", CurrentLevel());
        return true;
    case '*':
        ShowCheatMessage("speed normal", kCheatTab, true);
        KGameLogic::GetInstance()->SetSpeed(1.0f);
        return true;
    case '+':
        ChangeSpeed(1.0f);
        return true;
    case '-':
        ChangeSpeed(-1.0f);
        return true;
    case '/':
        // Added directly to the game data, so it gets no multiplier and does not touch the chain.
        if (m_gameData) m_gameData->AddScore(kExtraScore);
        return true;
    case 'M':
        ToggleScoreList();
        return true;
    case 'T':
        ShowTimeBox();
        return true;
    default:
        return false;
    }
}

void KStage::ForceWin(int starIndex) {
    // The lesson must be closed before the result, or its pop-up could stand beside the win's.
    if (m_stepTutorial && m_stepTutorial->IsActive()) m_stepTutorial->End(false);
    WinLevel(starIndex, true);
}

void KStage::ChangeSpeed(float delta) {
    const std::shared_ptr<KGameLogic> root = KGameLogic::GetInstance();
    // Stops at 0: from speed 1, two presses of '-' give 0 and 0, not a negative speed.
    const float speed = std::max(0.0f, root->GetSpeed() + delta);
    root->SetSpeed(speed);
    ShowCheatMessage(str::Printf("speed X%d", static_cast<int>(speed)), kCheatTab, true);
}

// The reference is the member that remembers the text: set means shown, so the call removes it;
// null means hidden, so the call creates it. Content and specification matter only when creating.
void KStage::ToggleDeveloperText(std::shared_ptr<KGameTextSprite>& text, const str& content,
                                 const str& spec) {
    if (text) {
        if (m_map) m_map->RemoveChild(text);
        text.reset();
        return;
    }
    text = CreateDeveloperText(content);
    if (!text) return;
    text->ApplyDrawSpec(spec);
    if (m_map) m_map->AddChild(text, kDeveloperTextLayer);
}

// Lists the stored scores from the first level of this venue up to the current one; a level
// without a stored score shows 0.
str KStage::ScoreListText() const {
    const int venue = VenueOfLevel(m_level);
    str list = str("[SCORE LEVELS]") + kLineEnd;
    const std::shared_ptr<KGameGlobal> globals = KGameGlobal::GetInstance();
    for (int level = FirstLevelOfVenue(venue); level <= m_level; ++level)
        list += str::Printf("Lvl %d: %d", level,
                            globals->GetUserInt(str::Printf("%s%d", kProgressScoreLevel, level), 0)) +
                kLineEnd;
    return list;
}

void KStage::ToggleScoreList() {
    if (m_scoresText) {
        // Empty arguments are enough, because the text exists and this call can only remove it.
        ToggleDeveloperText(m_scoresText, str(), str());
        return;
    }
    const str list = ScoreListText();
    ToggleDeveloperText(m_scoresText, list, "pos_scores");
    // Only a file the developer put on the desktop is written to.
    TFile file;
    if (!file.Open(kScoresFile, kFileUpdate)) return;
    // Counts bytes, not characters, since Write takes the size of the encoded text.
    const auto size = static_cast<uint32_t>(list.ByteLength());
    file.Write(list.CStr(), size);
    file.Close();
}

void KStage::ShowTimeBox() {
    // Held weakly by the stage: when the pop-up is destroyed, UpdateTimeBox stops writing to it.
    m_timeBox = KTutorial::GetInstance()->ShowPopup(kTimeBox);
}

void KStage::UpdateTimeBox() {
    const std::shared_ptr<KEntityDisplay> box = m_timeBox.lock();
    if (!box) return;
    // The level's clock counts milliseconds: 125000 gives 125 seconds and shows "02:05". Minutes
    // are not folded into hours, so one hour shows "60:00".
    const int seconds = GetClock() / 1000;
    SetChildText(kCheatText, str::Printf("%02d:%02d", seconds / 60, seconds % 60), box);
}

} // namespace TS50
