#pragma once

#include "core/base/TVec2.h"
#include "core/base/str.h"
#include "game/floor/KFloorCustomer.h"
#include "game/floor/KMapObject.h"

#include <memory>
#include <vector>

namespace TS50 {

class KChair;
class KCustomerHandler;
class KCustomerPs;
class KFxSprite;
class KGameSprite;
class KGameState;
class KHearts;
class KPopCheckOut;
class KRequest;
class KTable;

// One shop customer on the floor (map object type 0, subtype its type's index in the level). It
// enters with its group at a cabinet and waits; the player drags the group onto a table, then
// serves what it asks for batch by batch (the start of its order, its jewels, the checkout), and
// it pays 2000 ms after the checkout, leaving its bag on the chair. Its patience meter loses half
// a heart at a time; when it empties the customer walks out angry. Its own state machine holds
// the TState of its floor face: waiting, picked up, walking back, seated, leaving.
class KCustomer : public KMapObject, public KFloorCustomer {
public:
    enum TEvent : int { kBackEvent = 0, kRefusedEvent = 1, kPickUpEvent = 2, kSeatEvent = 3 };
    static constexpr int kDragLayer = 10000;
    static constexpr int kSeatLayer = 128;
    static constexpr int kCheckoutPayDelay = 2000;
    static constexpr int kAngryLeaveDelay = 600;
    static constexpr int kWalkBackTime = 500;
    static constexpr float kFollowOffset = 60.0f;
    static constexpr float kMemberSpacing = 55.0f;
    static constexpr int kFastServiceHearts = 2;
    static constexpr int kStartHearts = 6;

    KCustomer(std::weak_ptr<KCustomerHandler> handler, int typeIndex);
    ~KCustomer() override;

    // Brings the customer's parts in as it enters the floor: its looks, its checkout request and
    // its first batch of requests.
    virtual void CreateGraphics();

    const std::shared_ptr<KGameState>& GetStateMachine() const { return m_state; }
    std::shared_ptr<KCustomer> GetSharedCustomer();

    // KFloorCustomer
    int GetCustomerState() const override;
    void RecordJewelGrade(int grade) override { m_lastJewelGrade = grade; }
    std::shared_ptr<KChair> GetChair() const override { return m_chair.lock(); }
    bool HasPatienceMeter() const override { return m_hearts != nullptr; }
    void ShowDisasterBubble() override;
    void HideDisasterBubble() override;

    void SetChair(std::weak_ptr<KChair> chair) { m_chair = std::move(chair); }
    std::shared_ptr<KTable> GetTable() const { return m_table.lock(); }
    void SetTable(std::weak_ptr<KTable> table) { m_table = std::move(table); }
    const std::shared_ptr<KHearts>& GetHearts() const { return m_hearts; }
    std::shared_ptr<KCustomerPs> GetLooks() const;
    const std::shared_ptr<KPopCheckOut>& GetCheckout() const { return m_checkout; }

    // Re-layers the whole group on the floor, through messages of the floor (never while it walks
    // its children).
    void SetDepth(int layer);
    void PlayMood(const str& label);
    // 0 standing, 1 seated.
    void SetLooksPose(int pose);
    void SetRequestBubblesVisible(bool visible);

    // Input and the map-object protocol.
    bool OnMouseUp(int x, int y) override;
    bool OnMouseMove(int x, int y) override;
    void OnMouseOut() override {}
    void OnClick() override;
    bool HitTest(int x, int y) override;
    using KMapObject::HitTest;
    bool GiveItem(const std::shared_ptr<KRequest>& request, bool last) override;
    std::vector<std::shared_ptr<KRequest>> GetWantedItems() override { return m_wanted; }
    TVec2 GetStandPosition() override;

    // Requests.
    std::shared_ptr<KRequest> AddSitRequest();
    std::shared_ptr<KRequest> AddStartOrderRequest(int time);
    std::shared_ptr<KRequest> AddJewelRequest(int jewel, int time, int count, int pref);
    std::shared_ptr<KRequest> AddCheckoutRequest();
    // Queues the next batch: the first request not yet shown and every following one without a
    // time (-1), all after the first one's time.
    void ScheduleRequests();
    void ShowRequest(const std::shared_ptr<KRequest>& request);
    void RemoveRequest(const std::shared_ptr<KRequest>& request);
    void OnRequestDone(const std::shared_ptr<KRequest>& request);
    const std::vector<std::shared_ptr<KRequest>>& GetPendingRequests() const { return m_requests; }
    // Where the player stands to serve a seated customer, and the offset of its mark.
    void ComputeServicePoint(TVec2& stand, TVec2& markOffset);
    // Where the player stands to serve the customers seated at the table in the venue (1 to 5) on
    // the level.
    static TVec2 TableServicePoint(int venue, int level, const KTable& table);

    // Seating and drag.
    void PickUpGroup();
    void Drag(int x, int y);
    void FollowPointer(int x, int y);
    std::shared_ptr<KChair> FindChairAt(int x, int y) const;
    void PreviewSeats(const std::shared_ptr<KChair>& chair);
    void OnBackInQueue();
    void OnSeated();
    void LeaveSeat();
    // The list positions a member tries in turn on a table of n chairs, when the grabbed member
    // (group position g) is over the chair at list position c; p is the member's group position.
    static std::vector<int> PreviewCandidates(int c, int n, int g, int p);
    // Half hearts for sitting on a chair of that upgrade level.
    static int ChairReward(int upgradeLevel);
    // The layer of a customer back at its waiting place at `world` in the venue.
    static int WaitingLayer(int venue, const TVec2& world);

    // Patience, checkout and leaving.
    void CreateHearts(int value);
    void AddHearts(int n);
    TVec2 GetHeartsOffset() const;
    TVec2 GetSeatedHeartsOffset() const;
    void MoveHeartsToTable();
    void ShowUpgradeHighlight();
    void HideUpgradeHighlight();
    void ShowPatienceUpgradeEffect(int amount, int groupSize);
    void FinishService();
    void PayAndLeave();
    void Leave();
    void OnPatienceOut();
    void LeaveAngry();

    // Set by the level reader and the handler.
    int GetTypeIndex() const { return GetSubtype(); }
    int GetGroupPosition() const { return m_groupPosition; }
    void SetGroupPosition(int position) { m_groupPosition = position; }
    int GetGroupTime() const { return m_groupTime; }
    void SetGroupTime(int time) { m_groupTime = time; }
    int GetGroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index) { m_groupIndex = index; }
    int GetSpawnCabinet() const { return m_spawnCabinet; }
    void SetSpawnCabinet(int cabinet) { m_spawnCabinet = cabinet; }
    int GetQueueIndex() const { return m_queueIndex; }
    void SetQueueIndex(int index) { m_queueIndex = index; }
    int GetPatience() const { return m_patience; }
    int GetDepthLayer() const { return m_depth; }
    bool IsDisasterShown() const { return m_disaster; }
    bool IsBubbleRaised() const { return m_bubbleRaised; }
    bool IsPointerOver() const { return m_pointerOver; }
    bool IsClicked() const { return m_clicked; }
    bool IsSeatGranted() const { return m_seated; }
    bool IsBagTaken() const { return m_bagTaken; }
    // The grade of the jewel last handed over; 0 before any.
    int GetLastJewelGrade() const { return m_lastJewelGrade; }

private:
    std::shared_ptr<KCustomerHandler> Handler() const { return m_handler.lock(); }
    std::vector<std::shared_ptr<KCustomer>> Group() const;
    int Venue() const;
    int LevelClock() const;
    // The message on this customer's own queue, holding it weakly.
    void Later(int delay, void (KCustomer::*step)());
    void HandBagToPlayer();
    bool IsTutorialActive() const;
    int TutorialStepNumber() const;
    void AdvanceTutorial();
    void SetHighlightedTables(bool on);
    void ApplyShopUpgrade(int item);

    std::shared_ptr<KEntityUpdate> m_body;
    std::weak_ptr<KCustomerHandler> m_handler;
    std::weak_ptr<KChair> m_chair;
    std::weak_ptr<KTable> m_table;
    std::shared_ptr<KHearts> m_hearts;
    std::shared_ptr<KPopCheckOut> m_checkout;
    std::shared_ptr<KGameSprite> m_marker;
    std::shared_ptr<KGameSprite> m_disasterBubble;
    std::shared_ptr<KGameState> m_state;
    std::vector<std::shared_ptr<KRequest>> m_requests;
    std::vector<std::shared_ptr<KRequest>> m_wanted;
    std::vector<std::weak_ptr<KCustomerPs>> m_looks;
    std::shared_ptr<KFxSprite> m_upgradeHighlight;
    // The request a hand-over is serving, while it runs.
    std::shared_ptr<KRequest> m_servedRequest;
    bool m_markerMade = false;
    bool m_pointerOver = false;
    bool m_clicked = false;
    bool m_bagPending = false;
    bool m_bagTaken = false;
    bool m_bagSecondClick = false;
    bool m_seated = false;
    bool m_disaster = false;
    bool m_bubbleUp = false;
    bool m_bubbleRaised = false;
    int m_groupPosition = 0;
    int m_patience = 1000;
    int m_spawnCabinet = 0;
    int m_groupIndex = 0;
    int m_queueIndex = 0;
    int m_looksWidth = 0;
    int m_looksHeight = 0;
    int m_requestShownAt = 0;
    int m_groupTime = 0;
    int m_zoneLeft = 0;
    int m_zoneUp = 0;
    int m_zoneRight = 0;
    int m_zoneDown = 0;
    int m_checkoutClicks = 0;
    int m_depth = 0;
    int m_lastJewelGrade = 0;
};

} // namespace TS50
