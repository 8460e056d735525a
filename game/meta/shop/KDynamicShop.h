#pragma once

#include "core/base/str.h"
#include "game/level/KLevelPanel.h"
#include "game/progress/UpgradeItem.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace TS50 {

class KButton;
class KEconomyHandler;
class KEntityDisplay;
class KFxSprite;
class KGameSprite;
class KGameTextSprite;
class KItemUpgrade;
class KItemUpgradeButton;
class KLevelStepTutorial;
class KStage;

// The upgrade shop ("dynamicshop"): before a level starts, a pop-up in which the player spends the
// level's budget on upgrades for the shop floor, seven of the fifteen items at a time in a carousel.
// Each press on an icon buys one unit into the bar of four slots below; a unit can be sold back
// from the bar for what it costs now. "Done" closes the pop-up, lets the level run and shows its
// intro; the bar stays. On level 3 the step tutorial teaches the shop: the bronze stand and the
// slippers come first and cost nothing, and no purchase is checked against the budget while a step
// tutorial is active.
class KDynamicShop : public KLevelPanel {
public:
    static constexpr int kVisibleIcons = 7;
    static constexpr int kBarSlots = 4;
    static constexpr int kMaxUnits = 9;
    // Where the carousel's first icon stands, and the step to the next.
    static constexpr int kIconsLeft = 280;
    static constexpr int kIconsTop = 280;
    static constexpr int kIconsStep = 70;

    explicit KDynamicShop(std::weak_ptr<KStage> owner);
    ~KDynamicShop() override;

    // The pop-up, the icons, the bar and the first view; once, after the shop hangs in the tree.
    void Init() override;
    // While the pop-up shows.
    bool HoldsLevelPaused() const override;

    bool OnMouseDown(int x, int y) override;
    bool OnMouseMove(int x, int y) override;

    // The string table's text when the text is one of its labels, else the text itself.
    void SetDescription(const str& text);
    // The icons of the item numbers, in order from the carousel's first place; the others hidden.
    void ShowIcons(const std::vector<int>& items);
    void HideAllIcons();
    // The arrows: the carousel moves by one item, round the fifteen.
    void ScrollNext();
    void ScrollBack();
    void OnIconHover(const std::shared_ptr<KItemUpgradeButton>& icon, bool leaving);
    // The one-button message of the string table's text for the key.
    void ShowShopMessage(const str& key);
    void OnMessageClosed();
    // The question "done" asks before leaving.
    void ShowDoneConfirm(const str& text, std::function<void()> yes, std::function<void()> no);
    void OnDoneCancelled();
    // Leaves the shop: the pop-up goes, the level runs and shows its intro, the bar stays.
    void FinishShopping();
    // The arrows and "done"; the icons keep their state (the message flag stops them).
    void SetControlsEnabled(bool enabled);
    // Whether the point hits the shown icon of the item.
    bool IsItemIconHit(int item, int x, int y);
    // The tutorial's "try" labels give way to the prices again.
    void RefreshBarCounts() override;
    // A button of the open done question.
    bool IsConfirmButtonHit(int x, int y) override;

    // Buying and the bar.
    void OnIconPressed(const std::shared_ptr<KItemUpgradeButton>& icon);
    // The checks of a purchase of one unit of the item at index (item number - 1).
    void TryBuy(int index, bool addToExisting);
    // One unit into the bar, paid unless free; a new item takes the lowest free slot.
    void AddToBar(int index, bool addToExisting, bool free, bool noDeleteButton);
    // Every icon enabled when its item is unlocked and affordable.
    void RefreshIconStates();
    // The lowest free slot (1 to 4), -1 when none.
    int FindFreeBarSlot() const;
    bool IsInBar(const std::shared_ptr<KItemUpgrade>& item) const;
    std::shared_ptr<KItemUpgrade> FindItemByName(const str& name) const;
    void RemoveDeleteButtons();

    // Placing bought units in play. A click on the bar picks one unit up (nothing is refunded),
    // lights the objects that take it and lets its icon follow the pointer; the floor object that
    // takes it ends the drag, and a click on the bar puts it back, free, without a delete button
    // when the item had left the bar.
    bool TakeFromBar(int x, int y);
    // The glow on the objects an item applies to (UpgradeTargetOf): the waiting customers, the
    // player character, the chairs or the cabinets.
    void ShowTargets(int item);
    void HideTargets(int item);
    // The carried unit was used.
    void CancelDrag();
    // The carried unit goes back into the bar.
    void DropDraggedItem();
    // A cabinet, a table, a customer or the player character lies under the point.
    bool IsOverFloorTarget(int x, int y) const;
    // The bar holds the item and the point hits its picture there.
    bool IsItemButtonHit(int item, int x, int y) const override;
    bool IsCarryingFromBar() const { return m_carryingFromBar; }
    const std::shared_ptr<KGameSprite>& GetCarriedIcon() const { return m_carriedIcon; }

    // The units left in the bar at the level's end, remembered for the next shop as the script
    // global "last_level_upgrades": "item,units" entries joined by "-", the last bar entry first.
    void SaveLastLevelUpgrades() override;
    // The remembered units back into the bar for nothing, in ascending item order; level 14 starts
    // from nothing. The text is a script global any script may set: entries outside items 1 to 15
    // or units 1 to 9, and distinct items beyond the bar's four slots, are skipped and logged.
    void RestoreLastLevelUpgrades();
    // The entries of a remembered text, item -> units, the first count of a repeated item kept;
    // unchecked.
    static std::map<int, int> ParseRememberedUpgrades(const str& text);

    // The process-wide flag of an open message or question of the shop: the icons ignore the
    // mouse while it is set.
    static bool IsMessagePopupOpen();
    static void SetMessagePopupOpen(bool open);

    // What the shop holds, for the level and for tests.
    int GetBudget() const { return m_budget; }
    int GetLevel() const { return m_level; }
    int GetCarouselStart() const { return m_carouselStart; }
    // Number of the upgrade item carried from the bar; -1 when none. The floor's objects read the
    // same number through KShopDrag.
    int GetCarriedItem() const { return m_carriedItem; }
    bool IsMessageOpen() const { return m_messageOpen; }
    const std::vector<std::shared_ptr<KItemUpgrade>>& GetBarEntries() const { return m_barEntries; }
    // 0 for an item without a slot.
    int GetSlotOfItem(const str& name) const;
    int GetUnitsOfItem(const str& name) const;
    // The shown icons' item numbers, left to right.
    std::vector<int> GetShownItems() const;
    std::shared_ptr<KItemUpgradeButton> GetIcon(int item) const;
    // The bar's picture of the item, empty when it has no slot.
    std::shared_ptr<KGameSprite> GetBarIcon(const str& name) const;
    const std::shared_ptr<KGameSprite>& GetPopup() const { return m_popup; }
    const std::shared_ptr<KGameSprite>& GetBar() const { return m_bar; }
    const std::shared_ptr<KGameTextSprite>& GetDescription() const { return m_description; }
    const std::shared_ptr<KGameTextSprite>& GetBudgetText() const { return m_budgetText; }
    const std::shared_ptr<KButton>& GetDoneButton() const { return m_doneButton; }
    const std::shared_ptr<KButton>& GetNextButton() const { return m_nextButton; }
    const std::shared_ptr<KButton>& GetBackButton() const { return m_backButton; }
    const std::shared_ptr<KEntityDisplay>& GetMessagePopup() const { return m_messagePopup; }
    const std::shared_ptr<KEntityDisplay>& GetConfirmPopup() const { return m_confirmPopup; }
    const std::shared_ptr<KFxSprite>& GetBarEffect() const { return m_barEffect; }

private:
    std::shared_ptr<KStage> GetOwner() const { return m_owner.lock(); }
    std::shared_ptr<KLevelStepTutorial> GetStepTutorial() const;
    std::shared_ptr<KEconomyHandler> GetEconomy() const;
    // The level-3 lesson runs: a step tutorial that is active, on level 3.
    bool IsShopLessonActive() const;
    std::shared_ptr<KDynamicShop> GetSharedShop();
    // The item's name whether or not the venue has the item.
    static str ItemName(int item);
    // The name of the item's icon in the carousel.
    static str IconName(int item);
    std::shared_ptr<KButton> MakeButton(const char* up, const char* over, const char* down, bool mirrored,
                                        const char* placement, void (KDynamicShop::*action)());
    std::shared_ptr<KGameTextSprite> MakePopupText(const str& key, const char* placement);
    void ShowBudget();
    // The layer of the shop's messages: above the lesson's box when there is one.
    int MessageLayer() const;
    // The bar's picture of a new entry, with its delete button, badge and count.
    std::shared_ptr<KGameSprite> MakeBarIcon(const std::shared_ptr<KItemUpgrade>& item, int slot,
                                             bool deleteButton);
    // The count on an entry's bar picture.
    void ShowUnits(const std::shared_ptr<KGameSprite>& barIcon, int units, bool reattach);
    void StartBarEffect(int slot);
    // A click on the bar in shopping mode: sells one unit back when it meets an entry's delete
    // area (or an entry without a delete button). True when it did.
    bool SellBackFromBar(int x, int y);
    // Whether the rule of the tutorial's steps lets the done button alone take the point.
    bool PassToDoneButtonOnly(int x, int y, bool press);
    // What the shop's lesson answers for a move or press at its step; empty when the shop handles
    // the point as usual.
    std::optional<bool> ShopLessonAnswer(int step, int x, int y, bool press);
    // The floor's glow on what the item is dropped on, or its end.
    void SetTargetsShown(int item, bool shown);

    std::array<int, kUpgradeItems> m_itemOrder;
    std::weak_ptr<KStage> m_owner;
    std::shared_ptr<KFxSprite> m_barEffect;
    std::vector<std::shared_ptr<KItemUpgrade>> m_items;
    std::vector<std::shared_ptr<KItemUpgrade>> m_barEntries;
    std::map<int, bool> m_slotFree;
    std::map<str, int> m_slotOfItem;
    std::map<str, int> m_unitsOfItem;
    std::shared_ptr<KGameSprite> m_popup;
    std::shared_ptr<KGameSprite> m_bar;
    std::shared_ptr<KGameSprite> m_carriedIcon;
    std::shared_ptr<KGameTextSprite> m_description;
    std::shared_ptr<KGameTextSprite> m_budgetText;
    std::shared_ptr<KGameTextSprite> m_budgetTitle;
    std::shared_ptr<KButton> m_doneButton;
    std::shared_ptr<KButton> m_nextButton;
    std::shared_ptr<KButton> m_backButton;
    std::vector<std::weak_ptr<KItemUpgradeButton>> m_tryIcons;
    std::shared_ptr<KEntityDisplay> m_messagePopup;
    std::shared_ptr<KEntityDisplay> m_confirmPopup;
    std::map<int, std::weak_ptr<KItemUpgradeButton>> m_icons;
    std::vector<std::weak_ptr<KItemUpgradeButton>> m_iconList;
    std::vector<int> m_tryPrices;
    std::vector<std::weak_ptr<KButton>> m_deleteButtons;
    int m_level = 0;
    int m_pressedIndex = -1;
    int m_carriedItem = -1;
    bool m_carryingFromBar = false;
    int m_budget = 0;
    bool m_messageOpen = false;
    bool m_lessonStandLocked = false;
    bool m_tutorialPurchase = false;
    int m_carouselStart = 1;
};

} // namespace TS50
