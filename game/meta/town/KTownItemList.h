#pragma once

#include "core/base/str.h"
#include "game/meta/town/KTownShopList.h"

#include <map>
#include <memory>

namespace TS50 {

class KEconomyHandler;
class KEntityInput;
class KGameSprite;
class KGameTextSprite;
class KJewelButton;
class KMetastructure;
class KShadow;

// The town's item list: the venue's nine items in a row with their three jewels each, built on the
// town screen from the venue's shop list and the star prices, and what the player does with it.
// Hovering an affordable item shows its jewels; hovering a jewel shows it set on the stand; a click
// on a jewel asks whether to buy (or says that the stars do not reach); a confirmed purchase is
// written to the shop list and the stars spent, the counter drops, and the town screen refreshes.
// The town screen owns the list; its buttons hold it weakly, and it holds them weakly by key ("A"
// and the item's F, "B" and the jewel's J).
class KTownItemList : public std::enable_shared_from_this<KTownItemList> {
public:
    static constexpr int kRows = 4;
    static constexpr int kColumnStep = 82;
    static constexpr int kRowStep = 62;
    static constexpr int kJewelIndent = 7;

    KTownItemList();
    virtual ~KTownItemList();

    // Builds the buttons the screen lacks and brings the others up to date: sold, affordable, the
    // bought jewels set into their items and onto the stand.
    void Build(int venue, const std::shared_ptr<KMetastructure>& screen,
               std::weak_ptr<KEconomyHandler> economy, std::weak_ptr<KGameTextSprite> starsText);
    // Forgets the buttons (the screen goes).
    void Clear();

    bool IsAllSold() const { return m_allSold; }
    int GetPurchaseCount() const { return m_purchaseCount; }
    bool IsPopupOpen() const { return m_popupOpen; }
    const std::shared_ptr<KEntityInput>& GetPopup() const { return m_popup; }
    // The button under "A" and F or "B" and J; empty when gone.
    std::shared_ptr<KJewelButton> FindButton(const str& key) const;
    std::shared_ptr<KJewelButton> GetCurrentItem() const { return m_currentItem.lock(); }
    std::shared_ptr<KJewelButton> GetCurrentJewel() const { return m_currentJewel.lock(); }
    const std::shared_ptr<KGameSprite>& GetPreview() const { return m_preview; }

    // Shows or hides the item's three jewels; a sold item's stay hidden.
    void ShowItemJewels(bool visible, const KJewelButton& item);
    // The town screen's move: the jewels of the item the pointer left go.
    void HidePreviousItemJewels();

    // The buttons' mouse handling.
    bool OnMouseMove(KJewelButton& button, int x, int y);
    bool OnMouseDown(KJewelButton& button, int x, int y);
    bool OnMouseUp(KJewelButton& button, int x, int y);

    // The question over the town: buy the current item with this jewel, or not enough stars.
    void ShowBuyPopup(const std::shared_ptr<KJewelButton>& jewel);
    // Takes the question away, unless keep is set.
    void ClosePopup(bool keep);
    // The player said yes.
    void ConfirmBuy(const std::weak_ptr<KJewelButton>& item, const std::shared_ptr<KJewelButton>& jewel);

private:
    // Whether the town screen lets the button react now (no scroll; in the tutorial only the step
    // that asks for the first item).
    bool ScreenAllows(const KJewelButton& button) const;
    void ShowHighlight(const std::shared_ptr<KJewelButton>& button, bool shown);
    void FinishPurchase(const std::shared_ptr<KJewelButton>& item,
                        const std::shared_ptr<KJewelButton>& jewel);
    void PlaceJewel(bool final, KJewelButton& item, KJewelButton& jewel);
    int StarPrice(int column) const;
    KTownShopList ReadShopList();

    std::weak_ptr<KJewelButton> m_currentItem;
    std::weak_ptr<KJewelButton> m_previousItem;
    std::weak_ptr<KJewelButton> m_currentJewel;
    std::weak_ptr<KJewelButton> m_previousJewel;
    std::weak_ptr<KMetastructure> m_screen;
    std::weak_ptr<KEconomyHandler> m_economy;
    std::weak_ptr<KGameTextSprite> m_starsText;
    std::shared_ptr<KGameSprite> m_preview;
    std::map<str, std::weak_ptr<KJewelButton>> m_buttons;
    // The jewels already set on the stand, by J.
    std::map<int, std::weak_ptr<KGameSprite>> m_placed;
    std::shared_ptr<KShadow> m_shadow;
    std::shared_ptr<KEntityInput> m_popup;
    std::weak_ptr<KJewelButton> m_popupJewel;
    int m_venue = 0;
    bool m_popupOpen = false;
    bool m_allSold = false;
    int m_purchaseCount = 0;
};

} // namespace TS50
