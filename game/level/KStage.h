#pragma once

#include "core/base/TVec4.h"
#include "core/base/str.h"
#include "game/floor/KFloorStage.h"
#include "game/floor/ScoreKind.h"
#include "game/framework/KEntityInput.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace TS50 {

class KButton;
class KDisaster;
class KEntityDisplay;
class KGameAssetSound;
class KGameData;
class KGameSprite;
class KGameTextSprite;
class KLevelCustomers;
class KLevelHud;
class KLevelPanel;
class KLevelPlayer;
class KLevelStepTutorial;
class KMap;
class KMapObject;

// The level screen: one entity per played level. Its set-up makes the level's parts (the floor,
// the player handler, the customer handler, the heads-up display and the game data, children at
// layer 0 in that order), has the level files read into them, starts recording the player's input
// (or plays a stored record back) and keeps the level's bookkeeping. It runs only while its state
// is 0; the tutorial entity pauses and resumes it. The floor and its objects reach it as their
// KFloorStage.
class KStage : public KEntityInput, public KFloorStage {
public:
    // The score kind that no scoring has (one past the last): the chain's start.
    static constexpr int kNoScoreKind = kScoreKinds;
    // The last scored index after a cabinet's refill broke the chain.
    static constexpr int kChainBroken = -3;

    KStage();
    ~KStage() override;

    // The level of the script global "gCurrentLevel" (truncated), then the set-up for it.
    bool Setup();
    // The set-up for a given level; always true (reading errors are the reader's to report).
    bool Setup(int level);

    // KFloorStage
    int GetLevelNumber() const override { return m_level; }
    void AddPlayerAction(bool adjustMark, const TVec2& stand, const std::shared_ptr<KMapObject>& target,
                         const TVec2& markOffset) override;
    std::shared_ptr<KMap> GetFloor() const override { return m_map; }
    std::shared_ptr<KFloorTutorial> GetFloorTutorial() const override;
    std::shared_ptr<KFloorPlayer> GetFloorPlayer() const override;
    std::shared_ptr<KMapObject> GetDraggedCustomer() const override { return m_draggedCustomer; }
    std::vector<std::shared_ptr<KMapObject>> GetGroupAtCabinet(int cabinet) const override;
    // Scores one action: its points from the score book (an action worth 0 changes nothing), the
    // chain multiplier (the same chained kind and index again scores x2, x3...), a score pop-up at
    // `at` and the points times the multiplier added to the level's score; a checkout adds its
    // bonus and tip at once and shows them over the next four seconds.
    void AddActionScore(int kind, int index, const str& suffix, bool show, int tipFactor,
                        const TVec2& at) override;
    // The next scoring starts a chain of its own.
    void BreakScoreChain() override;
    // The current thief gives up.
    void LeaveDisaster() override;
    // The current thief's cabinet from his start until he gives up.
    std::shared_ptr<KMapObject> GetAttackedCabinet() const override;
    // "thief" and "hide_tobin_bubble" show and hide the assistant's balloon; "remove" ends the
    // current disaster and schedules the next.
    void OnDisasterMessage(const str& message) override;

    const std::shared_ptr<KMap>& GetMap() const { return m_map; }
    const std::shared_ptr<KLevelPlayer>& GetPlayerHandler() const { return m_playerHandler; }
    const std::shared_ptr<KLevelCustomers>& GetCustomerHandler() const { return m_customerHandler; }
    const std::shared_ptr<KLevelHud>& GetHud() const { return m_hud; }
    const std::shared_ptr<KGameData>& GetGameData() const { return m_gameData; }
    const std::shared_ptr<KLevelStepTutorial>& GetTutorial() const { return m_stepTutorial; }
    void SetDraggedCustomer(std::shared_ptr<KMapObject> customer) { m_draggedCustomer = std::move(customer); }
    // Set while the level waits to start its step tutorial (a thief that comes at once).
    bool IsTutorialPending() const { return m_tutorialPending; }
    void SetTutorialPending(bool pending) { m_tutorialPending = pending; }

    // The floor's cabinets of that number (-1: all).
    std::vector<std::shared_ptr<KMapObject>> GetCabinets(int number) const;
    void AddToMap(const std::shared_ptr<KEntityDisplay>& entity, int32_t layer);
    // After the floor's current update pass.
    void RemoveFromMap(const std::shared_ptr<KEntityDisplay>& entity);

    // A disaster of the level file, after those before it. One whose cabinet number names no
    // cabinet of the floor, or whose step is not above 0, is left out with a log line.
    void AddDisaster(const str& id, int delay, int cabinet, int step, int attack, int hat);
    // The disasters still to come, in file order.
    const std::vector<std::shared_ptr<KDisaster>>& GetPendingDisasters() const { return m_disasters; }
    // The next disaster becomes current (a child of the level screen) and starts its warning after
    // its delay on the level's clock; nothing when none is left. On level 7 a first disaster that
    // comes at once brings the step tutorial a second later.
    void ScheduleNextDisaster();
    // The warning effect over the cabinet, and the thief 3 s later; tried again every 500 ms while
    // the cabinet holds no jewel.
    void StartDisaster();
    // Level 7's step tutorial, unless the level has one already.
    void StartThiefTutorial();
    // The disaster scheduled or running now; empty between disasters.
    const std::shared_ptr<KDisaster>& GetDisaster() const { return m_disaster; }

    // The level's intro: its pop-up opens 100 ms of running level time after the first call (a
    // level without an intro picture has none) and pauses the level until its button resumes it.
    void ShowLevelIntro();
    void ShowIntroPopup(const std::shared_ptr<KGameSprite>& image);
    // The intro once no lesson's note shows: while one does, it is asked again a moment later.
    void ShowIntroWhenFree(const std::shared_ptr<KGameSprite>& image);
    // Asks ShowIntroWhenFree a moment later, on the level's clock.
    void ShowIntroLater(const std::shared_ptr<KGameSprite>& image);
    void OnIntroContinue();

    // The level's end, looked for every running step until a result is shown: no customer left, no
    // bag on a chair, none in the player's hands.
    void CheckLevelEnd();
    // Win (with its star index) or loss by the score against the thresholds.
    void EvaluateResult();
    // The win: the next level in "gCurrentLevel", the win music, the "WIN" pop-up with its stars and
    // texts, the stored result, the next venue after a venue's last level. A forced win (developer
    // keys) scores the threshold of the star index. Only the first result shows.
    void WinLevel(int starIndex, bool forced);
    // The loss: the loss music and the "LOSE" pop-up; nothing stored.
    void LoseLevel();
    // Stores a won level: the next level unlocked, "lastLevel", the best score and stars, the money
    // spent, and "earned" for the scripts.
    void SaveLevelResult();
    // A star's chime (sound effect) or the win music of a star index (0 to 2); with the win music
    // the venue's music returns 2000 ms before its end, except after every third level.
    void PlayStarSound(int starIndex, bool soundEffect);
    void PlayLoseMusic();
    // Stops the result's sounds and music and the background music, then plays the venue's music.
    void StopLevelAudio();
    // Stops the result's sounds and music.
    void StopLevelSounds();
    // The score pop-ups go when the result shows.
    void AddTransientEntity(const std::shared_ptr<KEntityDisplay>& entity);
    void RemoveTransientEntities();
    // The upgrade shop closes and the customer handler goes.
    void CloseShopAndCustomers();
    // The glow on the player character while a player upgrade (3, 4, 10) is dragged from the shop.
    void ShowPlayerHighlight();
    void HidePlayerHighlight();
    // The glow on the cabinets that can take a dragged cabinet item: a new stand (refill false)
    // or a refill (true).
    void HighlightCabinets(bool refill);
    void UnhighlightCabinets();
    // The glow on the free chairs a dragged chair upgrade (5, 6, 7) still raises.
    void HighlightTables(int item);
    void UnhighlightTables();
    // Detaches and drops the customer handler.
    void ReleaseCustomerHandler();

    // The banner of a newly earned medal: it slides in from the right edge over the show time,
    // rests for the stay time with fireworks 1500 ms before it leaves, and slides out over the hide
    // time, all on the tutorial entity's clock (it runs while the level is paused).
    void ShowMedalPopup(int medal, int venue) override;
    static void ShowMedalFireworks(const TVec2& position, int32_t layer);
    static void HideMedalPopup(const std::shared_ptr<KGameSprite>& background, int hideTime);
    // Shows (or hides) a developer pop-up of the tutorial with the text in its "tab_textInfo".
    void ShowCheatMessage(const str& text, const str& popup, bool show);
    // The set-up's word on a record played back ("Playing Replay" or "Cant find record"): the
    // tutorial reads its pop-ups only after the level is set up, so the main entity shows it then.
    void ShowRecordMessage();

    // The developer keys, with the setting "cheat" on when the level was set up: overlays of the
    // floor (F1 help, F2 grid, F3 obstacles), forced results (F9 loss, F10 to F12 a win of one to
    // three stars, Q, W, E the same and on to the next level, F8 to the venue map), the game's
    // speed (*, +, -), 200 points (/), the medal pop-ups (1 to 5), the venue's scores (M), the
    // running clock (T) and F6's message. True for those keys; every other key goes on.
    bool OnKeyDown(int key) override;
    // Shows "TIME_BOX"; every running step then writes the level's clock into it as mm:ss.
    void ShowTimeBox();
    // The developer overlays while shown (F1, M).
    const std::shared_ptr<KGameTextSprite>& GetHelpText() const { return m_helpText; }
    const std::shared_ptr<KGameTextSprite>& GetScoresText() const { return m_scoresText; }
    // "[SCORE LEVELS]" and a line "Lvl L: score" for each of the venue's levels up to this one.
    str ScoreListText() const;

    bool IsWon() const { return m_won; }
    bool IsResultToSave() const { return m_resultToSave; }
    bool IsResultShown() const { return m_resultShown; }
    bool IsIntroScheduled() const { return m_introScheduled; }
    const std::shared_ptr<KGameSprite>& GetIntroBackground() const { return m_introBackground; }
    const std::shared_ptr<KButton>& GetIntroButton() const { return m_introButton; }
    // The win music or star sound last started, and the loss music.
    const std::shared_ptr<KGameAssetSound>& GetLevelSound() const { return m_levelSound; }
    const std::shared_ptr<KGameAssetSound>& GetOtherScreensMusic() const { return m_otherScreensMusic; }
    bool IsCheat() const { return m_cheat; }
    int GetMedalShowTime() const { return m_medalShowTime; }
    int GetMedalHideTime() const { return m_medalHideTime; }
    int GetMedalStayTime() const { return m_medalStayTime; }
    int GetLastScoredKind() const { return m_lastScoredKind; }
    int GetLastScoredIndex() const { return m_lastScoredIndex; }
    // Repetitions after the first in the current chain.
    int GetChainCount() const { return m_chainCount; }
    // The score pop-ups shown so far (the result takes them away).
    const std::vector<std::weak_ptr<KEntityDisplay>>& GetTransientEntities() const { return m_transients; }
    // "user:record" + level + ".txt".
    static str RecordFileName(int level);

    void OnUpdate(int32_t milliseconds) override;
    // The level screen takes no press; a move sets the normal cursor before any child sees it.
    bool OnMouseDown(int x, int y) override;
    bool OnMouseMove(int x, int y) override;
    void OnMouseOut() override;

private:
    std::shared_ptr<KStage> GetSharedStage();
    // Attaches a part at layer 0, after taking it from this entity's children if it was there.
    void Attach(const std::shared_ptr<KEntityDisplay>& part);
    void StartInputRecording();
    // The level global "walkingSpeed" / 10 for the player; a level without a speed above 0 is
    // told in the level-error dialog and plays at the player's own speed.
    void SetPlayerSpeed(bool levelRead);
    // The per-kind part of AddActionScore.
    void ScoreAction(int kind, int points, int multiplier, const str& suffix, str chainText, int index,
                     bool show, int tipFactor, bool chained, const TVec2& at);
    // The checkout's tip, then its bonus, each 1999 ms after the one before.
    void ShowTipScore(int kind, int points, const TVec2& at, int index);
    void ShowCheckoutLastScore(int kind, int points, const TVec2& at);
    void ShowScorePopUp(int kind, int points, const str& suffix, const str& chainText, bool chained,
                        const TVec4& colour, const TVec2& at);
    // The level's score threshold of an index (goal, expert, super expert); 0 when missing.
    int Threshold(size_t index) const;
    // The upgrade shop under the tutorial entity, when one is open.
    static std::shared_ptr<KLevelPanel> FindShop();
    // Ends the step tutorial and pauses the level, as a result does.
    void EndStepTutorial();
    // The developer keys' parts.
    void ToggleDeveloperText(std::shared_ptr<KGameTextSprite>& text, const str& content, const str& spec);
    void ToggleScoreList();
    void ForceWin(int starIndex);
    void ChangeSpeed(float delta);
    void UpdateTimeBox();

    std::shared_ptr<KMap> m_map;
    std::shared_ptr<KLevelPlayer> m_playerHandler;
    std::shared_ptr<KLevelCustomers> m_customerHandler;
    std::shared_ptr<KLevelHud> m_hud;
    std::shared_ptr<KGameData> m_gameData;
    std::shared_ptr<KLevelStepTutorial> m_stepTutorial;
    std::shared_ptr<KMapObject> m_draggedCustomer;
    std::vector<std::shared_ptr<KDisaster>> m_disasters;
    std::shared_ptr<KDisaster> m_disaster;
    std::shared_ptr<KGameSprite> m_introBackground;
    std::shared_ptr<KButton> m_introButton;
    std::shared_ptr<KGameAssetSound> m_levelSound;
    std::shared_ptr<KGameAssetSound> m_otherScreensMusic;
    std::vector<std::weak_ptr<KEntityDisplay>> m_transients;
    // Left by StartInputRecording for ShowRecordMessage; empty when no record is played back.
    str m_recordMessage, m_recordMessagePopup;
    bool m_introScheduled = false;
    bool m_resultShown = false;
    bool m_won = false;
    bool m_resultToSave = false;
    bool m_cheat = false;
    bool m_tutorialPending = false;
    int m_lastScoredKind = kNoScoreKind;
    int m_lastScoredIndex = 0;
    int m_chainCount = 0;
    int m_level = 0;
    int m_medalShowTime = 0;
    int m_medalHideTime = 0;
    int m_medalStayTime = 0;
    std::shared_ptr<KGameTextSprite> m_helpText;
    std::shared_ptr<KGameTextSprite> m_scoresText;
    std::weak_ptr<KEntityDisplay> m_timeBox;
};

} // namespace TS50
