#pragma once

#include "game/framework/KEntityDisplay.h"

#include <memory>

namespace TS50 {

class KGameSprite;
class KGameTextSprite;

// The picture of an item in the player character's hand, with what it is: its kind (the
// eRequestKind it serves: a jewel, the safe's delivery, a bag, the keys), the subtype of its
// source, how many there are (-1: not counted) with the count shown beside it, and the flags the
// givers and the player character set.
class KCarryingItem : public KEntityDisplay {
public:
    KCarryingItem(int type, int subtype, int count, std::shared_ptr<KGameSprite> image);
    ~KCarryingItem() override;

    // Attaches the picture 50 pixels higher and shows the count.
    void ShiftUp();
    // Shows the count (1 or more; anything less changes nothing).
    void SetCount(int count);

    int GetType() const { return m_type; }
    int GetSubtype() const { return m_subtype; }
    // The player character hands back the subtype of the item it took from its hand.
    void SetSubtype(int subtype) { m_subtype = subtype; }
    int GetCount() const { return m_count; }
    int GetSourceStand() const { return m_sourceStand; }
    void SetSourceStand(int stand) { m_sourceStand = stand; }
    int GetGrade() const { return m_grade; }
    void SetGrade(int grade) { m_grade = grade; }
    bool GetKeepWhileWanted() const { return m_keepWhileWanted; }
    void SetKeepWhileWanted(bool keep) { m_keepWhileWanted = keep; }
    bool GetLeaveOnNextTake() const { return m_leaveOnNextTake; }
    void SetLeaveOnNextTake(bool leave) { m_leaveOnNextTake = leave; }
    const std::shared_ptr<KGameSprite>& GetImage() const { return m_image; }
    // Empty until a count has been shown.
    const std::shared_ptr<KGameTextSprite>& GetCountText() const { return m_countText; }

private:
    std::shared_ptr<KGameSprite> m_image;
    std::shared_ptr<KGameTextSprite> m_countText;
    int m_type;
    int m_subtype;
    int m_sourceStand = -1;
    int m_count;
    int m_grade = 0;
    bool m_keepWhileWanted = true;
    bool m_leaveOnNextTake = false;
};

} // namespace TS50
