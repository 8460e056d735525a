/*
 * Shows a level's clock, goal, score, stars and closed sign from values that others push in. Build
 * makes the sprites, and the setters check for them, so a value that arrives earlier reaches only
 * the base class. SetScore reads the thresholds from the stage's game data to choose the next goal
 * and the stars. SetDayProgress moves the clock and, near the end of the day, places the closed
 * sign and keeps its layer in step with the player character.
 */
#include "game/level/KHud.h"

#include "core/base/TVec4.h"
#include "core/sprite/TSprite.h"
#include "game/floor/KMap.h"
#include "game/framework/GameStrings.h"
#include "game/fx/FxScript.h"
#include "game/level/KGameData.h"
#include "game/level/KLevelPlayer.h"
#include "game/level/KStage.h"
#include "game/level/LevelTexts.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/Venue.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "game/sprites/TextCreation.h"
#include "game/ui/KProgressAnim.h"

#include <vector>

namespace TS50 {

namespace {

const TVec4 kTextColour(50 / 255.0f, 3 / 255.0f, 25 / 255.0f, 1.0f);
const TVec4 kOutlineColour(1.0f, 1.0f, 57 / 255.0f, 1.0f);
constexpr int kStars = 3;
// Over everything on the floor.
constexpr int32_t kTopLayer = 99999;
const char* const kClosedText = "Closed";

// A picture of the library, or a blank one when the library has none.
std::shared_ptr<KGameSprite> SpriteOrBlank(const str& name) {
    // The result is never null, so callers add and place it without a check.
    std::shared_ptr<KGameSprite> sprite = CreateSprite(name);
    return sprite ? sprite : std::make_shared<KGameSprite>();
}

} // namespace

KHud::KHud(std::weak_ptr<KStage> stage, const TVec2& position) : KLevelHud(std::move(stage), position) {}

KHud::~KHud() = default;

void KHud::Build() {
    m_clock = std::make_shared<KProgressAnim>(kClockAnimation, -1);
    AddChild(m_clock, 0);
    m_clock->Refresh();
    m_clock->ApplyDrawSpec("hud_bar_time");

    // The panel must exist before the first AddText, which hangs every text on it.
    m_panel = SpriteOrBlank(kPanelImage);
    AddChild(m_panel, 0);

    AddText("goal", ": ", 20, "hud_goal");
    m_goalText = AddText("", nullptr, 22, "hud_goal_text");
    const std::shared_ptr<KStage> stage = GetStage();
    const std::shared_ptr<KGameTextSprite> level = AddText("level", nullptr, 25, "hud_level");
    // For level 7 this appends ": 7" to whatever text the key gave.
    level->SetText(level->GetText() + str::Printf(": %d", stage ? stage->GetLevelNumber() : 0));
    AddText("earnedscore", ": ", 20, "hud_score");
    m_scoreText = AddText("0", nullptr, 22, "hud_score_text");
    m_timeText = AddText("open", nullptr, 20, "hud_time");
}

std::shared_ptr<KGameTextSprite> KHud::AddText(const char* key, const char* suffix, int size,
                                               const char* spec) {
    const std::shared_ptr<KGameTextSprite> text =
        CreateTextSprite(key, FontTitle, size, 0, true, 1, 0, 0, 100, 50, kTextColour, kOutlineColour);
    if (suffix) text->SetText(text->GetText() + suffix);
    text->ApplyDrawSpec(spec);
    m_panel->AddChild(text, 0);
    return text;
}

void KHud::SetGoal(int goal) {
    KLevelHud::SetGoal(goal);
    if (m_goalText) m_goalText->SetText(str::Printf("%d", goal));
}

void KHud::SetScore(int score, bool sounds) {
    KLevelHud::SetScore(score, sounds);
    // The number is updated before the checks below, so it shows even when there is no game data.
    if (m_scoreText) m_scoreText->SetText(str::Printf("%d", score));
    const std::shared_ptr<KStage> stage = GetStage();
    const std::shared_ptr<KGameData> data = stage ? stage->GetGameData() : nullptr;
    if (!data || !m_panel) return;
    const std::vector<int>& goals = data->GetGoals();
    // A threshold missing from the list reads as 0, which keeps the index in range.
    const auto threshold = [&goals](size_t i) { return i < goals.size() ? goals[i] : 0; };
    if (score < threshold(0)) return;
    // With thresholds 100, 200 and 300, a score of 250 gives two stars and 300 as the next goal.
    // From 300 on there are three stars and the goal stays at 300. Below 100 the method has
    // already returned with the goal text unchanged.
    int stars = 1;
    int next = threshold(1);
    if (score >= threshold(1)) {
        stars = 2;
        next = threshold(2);
        if (score >= threshold(2)) stars = 3;
    }
    if (m_goalText) m_goalText->SetText(str::Printf("%d", next));
    // Stars are found by the name AddStar gives them, so each is added once; with another name,
    // every score change would add one more. A jump from 0 to 250 adds both missing stars in one
    // call.
    for (int i = 1; i <= stars && i <= kStars; ++i)
        if (!m_panel->FindChild(str::Printf("star%d", i), -1)) AddStar(i, sounds);
}

void KHud::AddStar(int index, bool sounds) {
    const std::shared_ptr<KGameSprite> star = SpriteOrBlank(kStarImage);
    star->SetName(str::Printf("star%d", index));
    m_panel->AddChild(star, 0);
    star->ApplyOwnDrawSpec();
    const std::shared_ptr<TSprite> engine = star->GetSprite();
    if (engine) {
        // The delayed message below removes the effect from under the star's engine sprite. It
        // holds that sprite by shared pointer, so the sprite still exists when the message runs,
        // even if the panel has dropped the star.
        RunFxScript(kStarFillScript, engine);
        // The fill effect ends and leaves the plain star.
        AddMessage(
            1, str(), [engine] { engine->RemoveAllChildren(); }, kStarFillMilliseconds);
    }
    if (!sounds) return;
    // Stars are numbered from 1 but their sounds from 0, so star1 asks for sound 0.
    if (const std::shared_ptr<KStage> stage = GetStage()) stage->PlayStarSound(index - 1, true);
}

void KHud::SetDayProgress(float fraction) {
    KLevelHud::SetDayProgress(fraction);
    if (m_clock) m_clock->SetProgress(fraction);
    // Past this point the sign is handled on every call, not just the first, which is how it
    // follows the player character.
    if (fraction < kClosingProgress) return;
    PlaceClosedSign();
}

void KHud::PlaceClosedSign() {
    const std::shared_ptr<KStage> stage = GetStage();
    if (!stage) return;
    const int venue = VenueOfLevel(stage->GetLevelNumber());
    const std::shared_ptr<KLevelPlayer> handler = stage->GetPlayerHandler();
    const std::shared_ptr<KEntityDisplay> player = handler ? handler->GetPlayerEntity() : nullptr;
    // Without a player character the sign stands on the floor at its lowest layer.
    const std::shared_ptr<KEntityDisplay> floor = player ? player->GetParent() : stage->GetMap();
    // A player on layer 40 puts the sign on layer 39, just behind.
    const int32_t layer = player ? player->GetLayer() - 1 : 0;
    // In the palace hall, or without a floor, no sign is made, so this branch runs again on each
    // call and just sets the same text.
    if (!m_closedSign) {
        if (m_timeText) m_timeText->SetText(kClosedText);
        if (venue != kPalaceHall && floor) {
            m_closedSign = SpriteOrBlank(kClosedSignImage);
            floor->AddChild(m_closedSign, layer);
            m_closedSign->ApplyDrawSpec(str::Printf("pos_closedsign_venue%d", venue));
        }
    }
    // The layer is changed through the floor, so the sign must be its child. If the player has
    // since moved to another parent, the sign stays as it is.
    if (!m_closedSign || venue == kPalaceHall || !player || m_closedSign->GetParent() != floor) return;
    int32_t wanted = layer;
    // In this venue a player above the configured height brings the sign to the front of
    // everything. Once the player is lower again, wanted falls back to the layer behind the
    // player.
    if (venue == kSapphireSalon &&
        player->GetPosition().y <
            static_cast<float>(KGameGlobal::GetInstance()->GetGlobalInt("fix_y_marla_v4", 0)))
        wanted = kTopLayer;
    // The floor is asked only when the layer really changes, since this runs with every progress
    // update.
    if (m_closedSign->GetLayer() != wanted) floor->SetChildLayer(m_closedSign, wanted);
}

} // namespace TS50
