#pragma once

#include "core/base/TRect.h"
#include "game/floor/KMapObject.h"

#include <array>
#include <memory>
#include <vector>

namespace TS50 {

class KChair;
class KGameSprite;

// A table with its chairs (1 to 4), placed by the factory from the map's "chair" entries. It draws
// the table picture for its number of chairs, blocks the walk cells under itself, counts its free
// seats, plays the seat effects when a group sits down on upgraded chairs, puts a customer's bag
// on a chair (and asks the assistant for it), and shows the chair highlights while the player
// drags a group or a chair upgrade. A click on it is a click on one of its chairs.
class KTable : public KMapObject {
public:
    static constexpr int kChairRow = -24;
    static constexpr int kSeatEffects = 3;
    static constexpr int kSeatEffectLayer = 9999;
    static constexpr int kSeatEffectTime = 2000;
    static constexpr int kBagLift = -140;

    // How a table blocks the walk grid: the corners and the extra columns and rows.
    struct sWalkBlock {
        int extraColumns = 0;
        int extraRows = 0;
        TVec2 topLeft;
        TVec2 bottomRight;
    };

    // Subtype: the number of chairs.
    KTable(int venue, int chairs, const TVec2& position);
    ~KTable() override;

    void SetMapAndStage(std::weak_ptr<KMap> map, std::weak_ptr<KFloorStage> stage);
    // The chairs, the picture, the stand points and the walk block; once, after SetMapAndStage.
    virtual void CreateGraphics();
    void GiveStageToChairs();
    // Chair i of n, at its place behind the table.
    void AddChair(int n, int i);
    // Seats the group (one free seat a member) with fireworks for the members on upgraded chairs;
    // false, changing nothing, when there are fewer free seats than members.
    bool PlaySitEffects(const std::vector<std::shared_ptr<KMapObject>>& group);
    void ClearSeatEffects();
    void ShowChairUpgradeTargets(int item);
    void HighlightFreeChairs();
    void ClearChairHighlights();
    // A customer's bag on the parent (its chair) at `position` (world pixels) lifted 140, and a bag
    // request to the assistant.
    void PlaceBag(const TVec2& position, const std::shared_ptr<KEntityDisplay>& parent);
    bool HasBagOnChair() const override;
    std::vector<std::shared_ptr<KChair>> GetChairs() const;
    // -1 without a picture.
    int GetImageWidth() const;
    TRect GetChairsBounds() const;
    int GetFreeSeats() const { return m_freeSeats; }
    // A seat comes back (a bag taken, a customer gone).
    void FreeSeat() { ++m_freeSeats; }
    int GetVenue() const { return m_venue; }
    const std::array<std::shared_ptr<KGameSprite>, kSeatEffects>& GetSeatEffectHolders() const {
        return m_seatEffects;
    }

    // A chair's place behind a table of n chairs (x = b + (i - 1) * a, y = -24).
    static TVec2 ChairOffset(int n, int i);
    // The rules keyed by a table's place: its walk block, or its stands (where the shopkeeper
    // serves its customers and where she takes its bags).
    enum eRules { kBlockRules, kStandRules };
    // The place whose rules a table at `at` (world pixels) in that venue follows. A table that
    // moved away from a place those rules name may keep that place's, moved with it by `at` minus
    // the answer; any other table follows its own place's.
    static TVec2 RulePlace(int venue, const TVec2& at, eRules rules);
    // False when a table of that venue at that place blocks nothing. `venue` is the current
    // level's, `ownVenue` the table's.
    static bool WalkBlockFor(int venue, int ownVenue, const TVec2& at, int chairs, const TVec2& size,
                             sWalkBlock& block);

    // Disabled tables are never hit; the chairs' rectangle, else any visible child under the point.
    bool HitTest(int x, int y) override;
    // The first chair under the point takes the press; the table sends nobody anywhere itself.
    bool OnMouseDown(int x, int y) override;

private:
    int m_venue;
    std::vector<std::vector<std::shared_ptr<KChair>>> m_chairBlocks;
    int m_chairsCreated = 0;
    int m_freeSeats = 0;
    std::array<std::shared_ptr<KGameSprite>, kSeatEffects> m_seatEffects;
};

} // namespace TS50
