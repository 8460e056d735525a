#pragma once

#include "game/level/KLevelPlayer.h"

#include <memory>

namespace TS50 {

class KActionsQueue;
class KPlayerMarla;

// The level screen's player handler with the real player character: it puts her on the floor
// with her action queue, passes her the level's walking speed and the clicks on the floor's
// objects, and answers the floor's questions about her hands.
class KPlayerHandler : public KLevelPlayer {
public:
    // On the floor of the velvet parlour she is layered among the furniture; elsewhere in front of it until
    // her first step sorts her.
    static constexpr int kFirstVenueLayer = 120;
    static constexpr int kOtherVenuesLayer = 9500;

    explicit KPlayerHandler(std::weak_ptr<KStage> stage);
    ~KPlayerHandler() override;

    // She goes onto the stage's floor, placed by "marla<venue>", and the queue under the handler.
    void CreatePlayer() override;
    void SetWalkingSpeed(float speed) override;
    void AddAction(bool adjustMark, const TVec2& stand, const std::shared_ptr<KMapObject>& target,
                   const TVec2& markOffset) override;
    std::shared_ptr<KEntityDisplay> GetPlayerEntity() const override;
    bool HoldsBag() const override;
    std::shared_ptr<KEntityInput> GetCharacter() const override;
    bool HitTestCharacter(int x, int y) const override;
    void ShowUpgradeHighlight() override;
    void HideUpgradeHighlight() override;

    // KFloorPlayer
    bool HoldsItemOfType(int type) const override;
    int CountFreeHands() const override;
    void SetSkipTake(bool skip) override;
    void ReserveRequest(int key, int value) override;
    void ReleaseReservation(int key, int value) override;
    void DropKeys() override;
    bool PutInHand(const std::shared_ptr<KCarryingItem>& item) override;

    const std::shared_ptr<KPlayerMarla>& GetPlayer() const { return m_player; }
    const std::shared_ptr<KActionsQueue>& GetActionsQueue() const { return m_queue; }

private:
    std::shared_ptr<KPlayerMarla> m_player;
    std::shared_ptr<KActionsQueue> m_queue;
};

} // namespace TS50
