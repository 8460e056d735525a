#pragma once

#include "game/floor/KMapObjectGrab.h"

#include <memory>

namespace TS50 {

class KTable;

// A customer's bag, left on its chair when the customer has paid. The player clicks the chair,
// walks to a stand point beside the table (by venue), takes the bag once (the table gets its seat
// back and the assistant lights up) and brings it to the assistant character.
class KBag : public KMapObjectGrab {
public:
    KBag();
    ~KBag() override;

    void SetTable(std::weak_ptr<KTable> table) { m_table = std::move(table); }
    std::shared_ptr<KTable> GetTable() const { return m_table.lock(); }
    bool IsUsed() const { return m_used; }

    // The base's pictures, then the hit margins from the level globals ("zonebag_l" ...).
    void CreateVisuals(const std::shared_ptr<KMap>& map) override;
    // The picture's rectangle widened by the margins, whatever the disabled flag says.
    bool HitTest(int x, int y) override;
    // The bag, once.
    std::shared_ptr<KCarryingItem> TakeItem() override;
    // Sends the player character to the stand point beside the bag's table; the chair holding the
    // bag calls it when it is clicked.
    void OnBagClick();
    // Where the player stands to take a bag from a table at `table` (world pixels) whose picture is
    // `width` wide, in that venue and level.
    static TVec2 StandPoint(int venue, int level, const TVec2& table, int width);

private:
    std::weak_ptr<KTable> m_table;
    bool m_used = false;
    int m_zoneLeft = 0;
    int m_zoneRight = 0;
    int m_zoneUp = 0;
    int m_zoneDown = 0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
};

} // namespace TS50
