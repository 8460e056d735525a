#pragma once

#include "game/floor/KMapObject.h"

#include <memory>
#include <vector>

namespace TS50 {

class KFxSprite;
class KGameAnimatedSprite;
class KGameSprite;
class KJewel;

// A glass showcase of one kind of jewel on one to three stands. Its subtype is its number, an
// eJewelType: the jewel customers ask for and the waiting place their groups queue at. The player
// takes the jewel of the last filled stand; stands come back from the lowest empty one, by a
// delivery from the safe or a refill. A count shared by all cabinets holds the jewels that have
// left their stands and not come back; while it is above 0 every cabinet lights the safe's request
// highlight, and destroying any cabinet sets it to 0, so a level's floor must go before the next
// one is built. The cabinet's position is the bottom-right corner of its picture.
class KCabinet : public KMapObject {
public:
    static constexpr int kMaxStands = 3;

    // How a cabinet of a venue at a place blocks the walk grid.
    struct sWalkBlock {
        int extraColumns = 0;
        int extraRows = 0;
        TVec2 topLeft;
        TVec2 bottomRight;
    };

    // Size: the number of stands (1 to 3); number 0 becomes 1.
    KCabinet(int size, const TVec2& position, int number);
    ~KCabinet() override;

    // Pictures, thief balloon, tutorial marks, stand point and everything of the size; once,
    // after the cabinet is on its floor.
    virtual void CreateGraphics();
    void SetSize(int n);
    int GetSize() const { return m_size; }
    int GetNumber() const { return GetSubtype(); }
    // The picture, sign, walk block, stands and glass for n stands; `upgraded` when an upgrade
    // has just finished.
    void ApplySize(int n, bool upgraded);

    // Stand indices from 0; -1 when there is none.
    int GetLastFilledStand() const;
    int GetFirstEmptyStand() const;
    bool HasEmptyStand() const;
    // Empties the stand; one more jewel is missing.
    void HideJewel(int index);
    // Puts up to n jewels back, lowest empty stand first, with one effect, sound and medal step
    // for the call; nothing at all when no stand is empty.
    void Refill(int n);
    // Busy while a delivery is handed over (until the next step) and while an upgrade runs.
    bool IsBusy() const { return m_busy || m_upgrading; }
    void SetBusy(bool on) { m_busy = on; }
    // From the drop of a new-stand upgrade until it finishes; a delivery's busy mark in between
    // does not end it.
    bool IsUpgrading() const { return m_upgrading; }
    int GetPendingUpgrade() const { return m_pendingUpgrade; }
    // The two effects of an upgrade's start, then the upgrading effect 1000 ms later.
    void StartUpgradeEffect(int item);
    void ShowUpgradingEffect(const std::shared_ptr<KMap>& floor, const TVec2& at);
    // The end of an upgrade: n stands, all of them filled.
    void FinishUpgrade(int n, bool upgraded);
    void RemoveUpgradingEffect();
    // The glow while the shop drags a cabinet item: for a new stand (refill false) on a cabinet
    // with fewer than three, for a refill on one with an empty stand.
    void ShowUpgradeHighlight(bool refill);
    void RemoveUpgradeHighlight();
    const std::shared_ptr<KFxSprite>& GetUpgradeHighlight() const { return m_upgradeHighlight; }
    const std::shared_ptr<KFxSprite>& GetApplyEffect() const { return m_applyEffect; }
    // The thief balloons of the customers waiting here.
    void ShowThiefBubbles();
    void HideThiefBubbles();
    // The cabinet's own balloon asking for the keys.
    void SetThiefBalloonVisible(bool on);
    bool IsThiefBalloonVisible() const;
    void ShowLaser();
    // Where the player stands to use the cabinet, by venue and place.
    void UpdateStandOffset();

    const std::vector<std::shared_ptr<KJewel>>& GetJewels() const { return m_jewels; }
    const std::shared_ptr<KFxSprite>& GetUpgradingEffect() const { return m_upgradingEffect; }
    const std::shared_ptr<KGameSprite>& GetSign() const { return m_sign; }
    const std::shared_ptr<KGameSprite>& GetGlass() const { return m_glass; }
    const std::shared_ptr<KGameAnimatedSprite>& GetLaser() const { return m_laser; }

    // The jewels that have left their stands and not come back, over all cabinets.
    static int GetMissingJewels();
    // One more missing jewel (a theft, a finished upgrade).
    static void RaiseMissingJewels();
    // The level globals' suffixes of the stand point ("x_off_std_cab_" + x, "y_off_std_cab_" + y);
    // false in a venue that has none.
    static bool StandPointSuffixes(int venue, int level, const TVec2& at, int number, str& x, str& y);
    // False when a cabinet of that venue at that place blocks nothing (again).
    static bool WalkBlockFor(int venue, const TVec2& at, int width, int height, bool upgraded,
                             sWalkBlock& block);

    bool HitTest(int x, int y) override;
    bool OnMouseMove(int x, int y) override;
    bool OnMouseDown(int x, int y) override;
    // The jewel of the last filled stand.
    std::shared_ptr<KCarryingItem> TakeItem() override;
    // The keys while the balloon shows, else a delivery while a stand is empty.
    std::vector<std::shared_ptr<KRequest>> GetWantedItems() override;
    bool GiveItem(const std::shared_ptr<KRequest>& request, bool last) override;
    // Keeps the safe's highlight on while jewels are missing.
    void OnUpdate(int32_t milliseconds) override;

private:
    int Venue() const;
    int Level() const;
    void BuildStands(bool keepTaken);
    void BlockWalk(int width, int height, bool upgraded);
    // The upgrade shop's cabinet items dropped here: a new stand or a refill.
    void StartUpgrade(int item);
    void ApplyRefillBoost(int item);

    std::shared_ptr<KEntityUpdate> m_stands;
    std::shared_ptr<KGameSprite> m_sign;
    std::shared_ptr<KGameSprite> m_glass;
    std::shared_ptr<KGameSprite> m_balloon;
    std::shared_ptr<KGameSprite> m_balloonHighlight;
    std::shared_ptr<KGameAnimatedSprite> m_laser;
    std::shared_ptr<KFxSprite> m_upgradingEffect;
    std::shared_ptr<KFxSprite> m_applyEffect;
    std::shared_ptr<KFxSprite> m_upgradeHighlight;
    int m_size = 0;
    std::vector<std::shared_ptr<KJewel>> m_jewels;
    bool m_busy = false;
    bool m_upgrading = false;
    int m_pendingUpgrade = 0;
};

} // namespace TS50
