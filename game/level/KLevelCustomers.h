#pragma once

#include "core/base/str.h"
#include "game/framework/KEntityInput.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace TS50 {

class KMapObject;
class KStage;

// The customer handler as the level screen and the level reader see it: the level file's customer
// types and its groups, in file order, and the day's progress. The reader hands over plain records;
// the handler makes the customers of a group from its record (a sit request, the start of the
// order, the jewel requests, each request's bubble style being the group's size) and brings the
// group in at its time. This base keeps the types and lets the groups go; the customers' own
// handler derives from it and the level's parts (KLevelParts::customers) make it.
class KLevelCustomers : public KEntityInput {
public:
    // One customer type of "customersData".
    struct sCustomerData {
        str id;
        // Milliseconds per half heart.
        int patience = 0;
        // The ids of its "individuals"; its own number when it has none.
        std::vector<int> looks;
        int spawnCabinet = 1;
        // happy, normal, sad
        std::array<int, 3> jewelScores{-1, -1, -1};
        std::array<int, 3> checkoutScores{-1, -1, -1};
    };
    // One jewel request of a customer.
    struct sJewelRequest {
        // The jewel's number: the group's cabinet.
        int jewel = 0;
        // Milliseconds, -1 without a time.
        int time = -1;
        int count = 1;
        int pref = 1;
    };
    // One customer of a group.
    struct sCustomer {
        // Index into the types, -1 for an id no type has.
        int type = -1;
        bool tutorialTrigger = false;
        int tutorialStep = 0;
        // Time of its start-of-order request, milliseconds.
        int startOrderTime = 0;
        std::vector<sJewelRequest> jewels;
        // 1 for the group's first member.
        int groupPosition = 0;
        // The group's time, milliseconds.
        int groupTime = 0;
    };
    // One group of "customers".
    struct sGroup {
        // Milliseconds.
        int time = 0;
        // The cabinet it waits at.
        int spawnCabinet = 0;
        std::vector<sCustomer> members;
    };

    explicit KLevelCustomers(std::weak_ptr<KStage> stage);
    ~KLevelCustomers() override;

    virtual void AddCustomerData(std::shared_ptr<sCustomerData> data);
    // The first type whose id equals the text byte for byte; -1 when none.
    virtual int FindCustomerDataIndex(const str& id) const;
    virtual void ScheduleGroup(const sGroup& group);
    // Tells the heads-up display how much of the day has gone.
    virtual void UpdateProgress();
    // The members of the group waiting at the cabinet of that number; this base has none.
    virtual std::vector<std::shared_ptr<KMapObject>> GetGroupAtCabinet(int cabinet) const;
    // Whether customers of the level are still to come or still on the floor; the level cannot end
    // while they are. The base brings nobody in, so none are left.
    virtual bool HasCustomersLeft() const;
    // The step tutorial has ended: the patience meters that the tutorial levels hold still count
    // down again. The base has no customers to let go.
    virtual void UnfreezePatience();
    // A customers' upgrade (a patience item of the shop) is carried over the floor: the waiting
    // customers that can take it glow until it is dropped or put back. The base has none.
    virtual void ShowUpgradeTargets();
    virtual void HideUpgradeTargets();

    const std::vector<std::shared_ptr<sCustomerData>>& GetCustomerTypes() const { return m_types; }
    std::shared_ptr<KStage> GetStage() const { return m_stage.lock(); }

private:
    std::weak_ptr<KStage> m_stage;
    std::vector<std::shared_ptr<sCustomerData>> m_types;
    // The first type of each id, by its bytes.
    struct TIdHash {
        using is_transparent = void;
        size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
    };
    std::unordered_map<std::string, int, TIdHash, std::equal_to<>> m_typeIndex;
};

} // namespace TS50
