#pragma once

#include "core/base/TRect.h"
#include "core/base/str.h"
#include "game/framework/KEntityInput.h"

#include <memory>
#include <vector>

namespace TS50 {

class KFloorStage;
class KFxSprite;
class KGameSprite;
class KMapObject;
class KTable;

// One chair of a table: an input entity under its table whose two pictures (the chair and its
// highlight behind it) sit on the floor itself, so that they sort with the other floor objects.
// It knows the customer sitting on it, answers where clicks and dropped groups land, shows its
// highlight while the player drags a group, and takes the chair upgrades the player drags from
// the upgrade shop (the levels of eLevel, each with its own pictures; a level is never lowered). A click
// on it reaches its customer, else the bag on it, else the shop's dragged item.
class KChair : public KEntityInput {
public:
    // A chair's upgrade level, by the number its pictures ("chair<level>", none for a plain one)
    // and the stored upgrades hold: the cushion's, the armchair's and the throne's raise it.
    enum eLevel : int { kPlain = 0, kCushioned = 1, kArmchair = 2, kThrone = 3 };
    static constexpr int kMaxUpgrade = kThrone;
    static constexpr int kEffectLayer = 9999;
    static constexpr int kFireworksParticles = 30;

    KChair(int index, int venue);
    ~KChair() override;

    void SetTable(std::weak_ptr<KTable> table) { m_table = std::move(table); }
    std::weak_ptr<KTable> GetTable() const { return m_table; }
    void SetStage(std::weak_ptr<KFloorStage> stage) { m_stage = std::move(stage); }
    // Both pictures on the floor at "chair_depth", the highlight hidden; a stored upgrade above
    // plain (at most the throne) starts the chair at that level.
    void LoadVisuals(int storedLevel);
    // The chair's picture at p (floor pixels), its highlight 5 lower below the throne.
    void SetSpritePositions(const TVec2& p);

    // The click rectangle: the picture's, widened by "chair_offset_x1" ... "chair_offset_y2".
    TRect GetClickRect() const;
    // The drop rectangle, by "chair_offset_sit_x1" ... "chair_offset_sit_y2".
    TRect GetSeatRect() const;
    bool HitTest(int x, int y) const;
    bool HitTestSeat(int x, int y) const;
    using KEntityInput::HitTest;
    // The table is there and has a free seat for every member.
    bool CanSeatGroup(const std::vector<std::shared_ptr<KMapObject>>& group) const;

    int GetUpgradeLevel() const { return m_upgradeLevel; }
    // The level a chair item raises a chair of that level to; kPlain when it raises nothing.
    static int LevelRaisedBy(int item, int level);
    const str& GetImagePath() const { return m_imagePath; }
    void SetCustomer(std::weak_ptr<KMapObject> customer) { m_customer = std::move(customer); }
    std::shared_ptr<KMapObject> GetCustomer() const { return m_customer.lock(); }
    bool IsOccupied() const { return !m_customer.expired(); }
    // A bag is on the chair.
    bool HasBag();
    void SetHighlightVisible(bool on);
    bool IsHighlightVisible() const;
    // The effect that marks the chair as a target of a dragged chair upgrade.
    void ShowUpgradeHighlight();
    void RemoveUpgradeHighlight();
    // The two effects of putting a chair upgrade to use.
    void PlayUpgradeEffects(int item);
    // Applies the dragged chair upgrade (cushion, armchair or throne) when it raises the chair's
    // level, else hands any other dragged item back to the shop.
    void ApplyShopItem();

    const std::shared_ptr<KGameSprite>& GetChairImage() const { return m_chairImage; }
    const std::shared_ptr<KGameSprite>& GetHighlightImage() const { return m_highlightImage; }
    const std::shared_ptr<KFxSprite>& GetFireworks() const { return m_fireworks; }
    const std::shared_ptr<KFxSprite>& GetUpgradeHighlight() const { return m_upgradeHighlight; }

    // With "draw_chairhit_on", first the click rectangle in red.
    void Draw(float interpolation) override;
    bool OnMouseDown(int x, int y) override;
    bool OnMouseMove(int x, int y) override;

private:
    TRect Rect(const char* x1, const char* x2, const char* y1, const char* y2) const;
    str ChairPath(int venue) const;

    int m_index;
    int m_venue;
    int m_upgradeLevel = kPlain;
    str m_imagePath;
    std::shared_ptr<KGameSprite> m_chairImage;
    std::shared_ptr<KGameSprite> m_highlightImage;
    std::weak_ptr<KMapObject> m_customer;
    std::weak_ptr<KTable> m_table;
    std::weak_ptr<KFloorStage> m_stage;
    std::shared_ptr<KFxSprite> m_fireworks;
    std::shared_ptr<KFxSprite> m_upgradeHighlight;
};

} // namespace TS50
