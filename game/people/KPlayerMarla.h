#pragma once

#include "core/base/TVec2.h"
#include "game/framework/KEntityInput.h"

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace TS50 {

class KActionsQueue;
class KCarryingItem;
class KFxSprite;
class KGameAnimatedSprite;
class KGameSprite;
class KGameState;
class KGameTextSprite;
class KMap;
class KMapObject;
class KPlayerHandler;
class KRequest;
class KStage;

// The shop owner the player steers: a click on a floor object queues a walk to its stand point;
// she walks the walk grid waypoint by waypoint, turning and animating by direction and sorting
// herself in depth among the furniture, and on arrival serves the object: she hands over what its
// requests ask for (some after a hand-over time, busy meanwhile), takes what it offers and then
// completes the queued action. She carries at most two items, one per hand. A speed boost dragged
// from the shop onto her makes her faster for a while. She is a child of the floor; her position
// is her feet.
class KPlayerMarla : public KEntityInput {
public:
    enum eMainState { kIdle = 0, kWalking = 1, kBusy = 3, kMad = 4, kArrived = 5 };
    enum eEvent { kToIdle = 0, kStartWalk = 1, kReached = 2, kGetBusy = 3, kGetMad = 4, kCalmDown = 5 };
    enum eDirection {
        kLeft = 0,
        kRight = 1,
        kUp = 2,
        kDown = 3,
        kDownLeft = 4,
        kUpLeft = 5,
        kDownRight = 6,
        kUpRight = 7,
        kStanding = 8
    };
    static constexpr int kHands = 2;
    static constexpr float kStartSpeed = 0.2f;
    // A boost makes her this many per cent faster than the level's walking speed.
    static constexpr int kBoostPercent = 30;
    // Arrived at a showcase, she stands this many layers over it.
    static constexpr int kShowcaseDepthLift = 15;

    explicit KPlayerMarla(std::weak_ptr<KStage> stage);
    ~KPlayerMarla() override;

    // Her highlight, body and hit zone; called once by the handler.
    void CreateVisuals();
    // Where her hands hold items ("pos_carrying_items") and the widening of her hit zone (the level
    // globals "zonemrl_l", "_r", "_u", "_d"). She is made before the level's files are read, so the
    // handler reads them again once the level has set its walking speed.
    void ReadLevelSettings();
    // Queues a walk to the target's stand point, its mark at the target's place + markOffset.
    void AddAction(bool adjustMark, const TVec2& stand, const std::shared_ptr<KMapObject>& target,
                   const TVec2& markOffset);
    // Asks the floor for a way to the stand point and starts along it; with no way (the stand
    // cell is blocked, or she stands on it) she arrives at once.
    void WalkTo(const TVec2& stand, const std::shared_ptr<KMapObject>& target);

    // Hands. The start of an order and the checkout count as always carried.
    bool IsCarrying(int type, int subtype) const;
    int CountCarried(int type) const;
    std::shared_ptr<KCarryingItem> FindCarried(int type, int subtype) const;
    int CountFreeHands() const;
    int FirstFreeHand() const;
    bool PutInHand(const std::shared_ptr<KCarryingItem>& item);
    // Takes the first held item of the item's type (and subtype, unless any) out of her hand; the
    // given item takes the held one's subtype.
    bool RemoveFromHand(const std::shared_ptr<KCarryingItem>& item);
    void DropKeys();
    const std::shared_ptr<KCarryingItem>& GetHand(int hand) const {
        return m_hands.at(static_cast<size_t>(hand));
    }

    // Whether the point lies on her body, widened by the level's zone; right and bottom edges out.
    bool HitTest(int x, int y);
    using KEntityInput::HitTest;
    // Her drawing layer on the floor, changed at the floor's next update.
    void ChangeDepth(int layer);
    // The layer a position gives in a venue: in front of or behind the furniture where the floor
    // needs it, else sorted by her feet.
    static int DepthAt(int venue, const TVec2& position);
    void UpdateDepth();

    void ReserveRequest(int key, int value);
    void ReleaseReservation(int key, int value);
    const std::map<int, int>& GetReservations() const { return m_reservations; }

    // Service at the target.
    void OnArrived();
    bool ServeTarget();
    void GiveRequests(const std::vector<std::shared_ptr<KRequest>>& requests,
                      const std::shared_ptr<KMapObject>& target);
    void GiveRequest(const std::shared_ptr<KRequest>& request, const std::shared_ptr<KMapObject>& target,
                     bool last, int& longestTime, int& longestBusyTime);
    void GiveRequestOnTime(const std::shared_ptr<KRequest>& request, const std::weak_ptr<KMapObject>& target,
                           bool last);
    bool CanServe(const std::shared_ptr<KRequest>& request) const;
    void TakeFromTarget(const std::shared_ptr<KMapObject>& target);
    void PutReturnedItemsInHands(const std::vector<std::shared_ptr<KCarryingItem>>& items);
    // At the assistant: at most one item that nobody on the floor wants leaves her hands.
    void DropUnwantedItems();
    // The action is done: idle again, and the queue's next action starts.
    void FinishAction();
    void ShowWorkClock(int duration, const TVec2& position);

    // Speed, pixels per millisecond.
    void SetSpeed(float speed);
    float GetSpeed() const { return m_speed; }
    // The level's own speed, which she returns to when the last boost ends.
    void SetBaseSpeed(float speed);
    // A speed boost (shop items 3, 4, 10): faster at once, the speed clock a second later, and back
    // to the level's speed when the last boost running ends.
    void ApplySpeedBoost(int item);
    void ShowSpeedUpgradeEffect(int item, int duration, const TVec2& position);
    void ShowSpeedClock(int duration, const TVec2& position, int item);
    void ShowUpgradeHighlight();
    void HideUpgradeHighlight();

    void OnUpdate(int32_t milliseconds) override;
    bool OnMouseDown(int x, int y) override;
    bool OnMouseMove(int x, int y) override;
    bool OnKeyDown(int key) override;

    void SetSkipTake(bool skip) { m_skipTake = skip; }
    bool GetSkipTake() const { return m_skipTake; }
    bool IsHandsBusy() const { return m_handsBusy; }
    void SetHandsBusy(bool busy) { m_handsBusy = busy; }
    bool IsTutorialLocked() const { return m_tutorialLock; }
    void SetHandler(std::weak_ptr<KPlayerHandler> handler) { m_handler = std::move(handler); }
    int GetMainState() const;
    int GetDirection() const;
    std::shared_ptr<KMapObject> GetTarget() const { return m_target.lock(); }
    const std::deque<TVec2>& GetPath() const { return m_path; }
    const TVec2& GetVelocity() const { return m_velocity; }
    const std::shared_ptr<KGameAnimatedSprite>& GetBody() const { return m_body; }
    const TVec2& GetCarriedOffset() const { return m_carriedOffset; }
    const std::shared_ptr<KFxSprite>& GetUpgradeHighlight() const { return m_upgradeHighlight; }
    int Venue() const;

private:
    void SetUpStates();
    void PlayIdle();
    void PlayMad();
    void PlayBody(const str& timeline);
    void SetDirectionVelocity(const TVec2& velocity, const char* animation, int mirrored);
    void StepWalk(int32_t milliseconds);
    void ChooseDirection();
    void DropAutoItems();
    void LayoutCarriedItems();
    void OnBoostEnd();
    std::shared_ptr<KActionsQueue> Queue() const;
    std::shared_ptr<KMap> Map() const;

    std::weak_ptr<KStage> m_stage;
    std::weak_ptr<KPlayerHandler> m_handler;
    std::weak_ptr<KMapObject> m_target;
    std::shared_ptr<KGameState> m_state;
    std::shared_ptr<KGameState> m_direction;
    std::shared_ptr<KGameAnimatedSprite> m_body;
    std::shared_ptr<KGameTextSprite> m_priorityText;
    std::shared_ptr<KGameSprite> m_selection;
    std::shared_ptr<KFxSprite> m_upgradeHighlight;
    std::deque<TVec2> m_path;
    std::array<std::shared_ptr<KCarryingItem>, kHands> m_hands;
    std::map<int, int> m_reservations;
    float m_speed = kStartSpeed;
    float m_baseSpeed = kStartSpeed;
    int m_boostsRunning = 0;
    TVec2 m_velocity;
    TVec2 m_next;
    TVec2 m_last;
    TVec2 m_diagonal{1.0f, 0.0f};
    TVec2 m_carriedOffset;
    int m_heldCount = 0;
    bool m_skipTake = false;
    bool m_tutorialLock = false;
    bool m_handsBusy = false;
    int m_zoneLeft = 0;
    int m_zoneRight = 0;
    int m_zoneUp = 0;
    int m_zoneDown = 0;
    int m_bodyWidth = 0;
    int m_bodyHeight = 0;
};

} // namespace TS50
