#pragma once

#include "core/base/TVec2.h"
#include "game/floor/KFloorPlayer.h"
#include "game/framework/KEntityInput.h"

#include <memory>

namespace TS50 {

class KEntityDisplay;
class KMapObject;
class KStage;

// The player handler as the level screen holds it: it makes the player character, gives it the
// walking speed the level sets and sends it to the floor's objects. This base keeps the speed and
// sends nobody; the player character's own class derives from it and the level's parts
// (KLevelParts::player) make it. To the floor's objects it answers for the player character: this
// base holds nothing, with both hands free.
class KLevelPlayer : public KEntityInput, public KFloorPlayer {
public:
    // Pixels per millisecond, until the level sets the speed.
    static constexpr float kDefaultWalkingSpeed = 0.2f;

    explicit KLevelPlayer(std::weak_ptr<KStage> stage);
    ~KLevelPlayer() override;

    virtual void CreatePlayer();
    // Pixels per millisecond.
    virtual void SetWalkingSpeed(float speed);
    virtual float GetWalkingSpeed() const;
    // Queues the player character towards the target, to stand at `stand` (floor pixels).
    virtual void AddAction(bool adjustMark, const TVec2& stand, const std::shared_ptr<KMapObject>& target,
                           const TVec2& markOffset);
    // The player character on the floor (its layer and position place the closed sign); empty in
    // the base, which makes none.
    virtual std::shared_ptr<KEntityDisplay> GetPlayerEntity() const;
    // Whether a customer's bag is in either hand; the level cannot end while one is.
    virtual bool HoldsBag() const;

    // The player character itself (its layer, place and floor); empty in this base.
    virtual std::shared_ptr<KEntityInput> GetCharacter() const;
    // Whether the point (screen pixels) lies on the player character; never in this base.
    virtual bool HitTestCharacter(int x, int y) const;
    // The glow on the player character while a player upgrade (3, 4, 10) is dragged from the shop.
    virtual void ShowUpgradeHighlight();
    virtual void HideUpgradeHighlight();

    // KFloorPlayer
    bool HoldsItemOfType(int type) const override;
    int CountFreeHands() const override;
    void SetSkipTake(bool skip) override;

    std::shared_ptr<KStage> GetStage() const { return m_stage.lock(); }

private:
    std::weak_ptr<KStage> m_stage;
    float m_walkingSpeed = 0.0f;
};

} // namespace TS50
