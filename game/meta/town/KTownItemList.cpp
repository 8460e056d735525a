/*
 * Fills a venue's item list and carries a purchase from hover to storage. Build reads the stored
 * shop list and creates or updates the buttons, which send their mouse events back here. Moving
 * over an item makes it current and shows its jewels, moving over a jewel previews it on the
 * stand, and releasing on one opens the buy pop-up, whose yes button leads to ConfirmBuy,
 * PlaceJewel and the screen's Refresh. Buttons and placed sprites are held weakly, since the
 * screen owns them; m_popupOpen keeps the current item from changing while the player decides.
 */
#include "game/meta/town/KTownItemList.h"

#include "core/base/TTraceLog.h"
#include "game/assets/GameSounds.h"
#include "game/floor/KShadow.h"
#include "game/floor/Lesson.h"
#include "game/framework/GameStrings.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KEntityInput.h"
#include "game/framework/KGameState.h"
#include "game/meta/town/KJewelButton.h"
#include "game/meta/town/KMetastructure.h"
#include "game/progress/KEconomyHandler.h"
#include "game/progress/KGameGlobal.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "game/sprites/TextCreation.h"

namespace TS50 {

namespace {

const char* const kHoverSound = "audio/sfx/request";
const char* const kClickSound = "audio/sfx/buttonclick";
const char* const kPurchaseSound = "audio/sfx/score";
const char* const kPopupBackground = "backgrounds/popups/popupdefault";
const char* const kButtonUp = "buttons/buttonup";
const char* const kButtonOver = "buttons/buttonrollover";
const char* const kButtonDown = "buttons/buttondown";
const char* const kPictureName = "mstr_item";

const TVec4 kTextColour(48 / 255.0f, 2 / 255.0f, 28 / 255.0f, 1.0f);
const TVec4 kShadowColour(58 / 255.0f, 28 / 255.0f, 8 / 255.0f, 1.0f);
constexpr int kPopupTextSize = 34;

// The kind is part of the key because the numbers overlap: the item in column 2 is "A2", while the
// first jewel of column 0 is "B2".
str Key(const char* kind, int number) {
    return str(kind) + str::FromInt(number);
}

std::shared_ptr<KGameTextSprite> PopupText(const char* key, int flags, const char* placement) {
    auto text = CreateTextSprite(key, FontItalic, kPopupTextSize, flags, false, 1, 0, 0, 200, 408,
                                 kTextColour, kShadowColour);
    text->ApplyDrawSpec(placement);
    return text;
}

// The button comes without graphics; ShowBuyPopup creates them once all the buttons are in the
// pop-up.
std::shared_ptr<KButton> PopupButton(const char* placement, const char* label,
                                     std::function<void()> callback) {
    auto button = std::make_shared<KButton>(kButtonUp, kButtonOver, kButtonDown, str(), str(), false, true,
                                            true, true, true, TVec2(0, 0));
    button->ApplyDrawSpec(placement);
    button->SetCallback(KButton::kClicked, std::move(callback));
    auto text = CreateTextSprite(label, FontSerif, kPopupTextSize, 1, false, 1, 0, 0, 200, 408, kTextColour,
                                 kShadowColour);
    button->AddChild(text, 0);
    text->ApplyDrawSpec("default_btn_txt");
    return button;
}

} // namespace

KTownItemList::KTownItemList() = default;

KTownItemList::~KTownItemList() = default;

// Parses the stored text anew on each call, under a key made from m_venue, so m_venue must be set
// beforehand.
KTownShopList KTownItemList::ReadShopList() {
    const str text = KGameGlobal::GetInstance()->GetUserString(KTownShopList::Key(m_venue), str());
    return KTownShopList::Parse(text);
}

// The price table counts from 1, so column 2 is looked up as 3. The result is 0 when the economy
// handler is gone or has no entry.
int KTownItemList::StarPrice(int column) const {
    const std::shared_ptr<KEconomyHandler> economy = m_economy.lock();
    if (!economy) return 0;
    const auto& prices = economy->StarPrices();
    const auto it = prices.find(column + 1);
    return it == prices.end() ? 0 : it->second;
}

// An entry whose button no longer exists counts as missing, so Build makes a new button under the
// same key.
std::shared_ptr<KJewelButton> KTownItemList::FindButton(const str& key) const {
    const auto it = m_buttons.find(key);
    return it == m_buttons.end() ? nullptr : it->second.lock();
}

// Drops the tracking only; the buttons and sprites themselves stay with the screen.
void KTownItemList::Clear() {
    m_buttons.clear();
    m_placed.clear();
    m_currentItem.reset();
    m_previousItem.reset();
    m_currentJewel.reset();
    m_previousJewel.reset();
}

void KTownItemList::Build(int venue, const std::shared_ptr<KMetastructure>& screen,
                          std::weak_ptr<KEconomyHandler> economy, std::weak_ptr<KGameTextSprite> starsText) {
    // m_buttons and m_placed are kept, so a rebuild updates what exists. m_previousItem is kept
    // too, so the next mouse move can still darken its frame.
    m_currentItem.reset();
    m_currentJewel.reset();
    m_previousJewel.reset();
    m_popupOpen = false;
    m_allSold = false;
    m_purchaseCount = 0;
    // The venue has to be stored before ReadShopList, which builds its key from it.
    m_venue = venue;
    m_screen = screen;
    m_economy = std::move(economy);
    m_starsText = std::move(starsText);

    const KTownShopList list = ReadShopList();
    if (list.GetDamagedCount() > 0)
        TraceLog(
            str::Printf("The town's shop list of venue %d has %d damaged entries; they count for nothing.",
                        venue, list.GetDamagedCount()));
    m_purchaseCount = list.GetSoldCount();

    const KDataDrawSpecification::sSpecification start =
        KDataDrawSpecification::GetInstance()->GetSpecification("mtstruct_lstbtn_initial_pos");
    const int x0 = start.positionX;
    const int y0 = start.positionY;
    const int stars = KEconomyHandler::GetAvailableStars();
    const std::weak_ptr<KTownItemList> self = weak_from_this();

    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < KTownShopList::kItemCount; ++column) {
            const bool item = row == 0;
            const bool sold = item && list.IsSold(column);
            // A jewel carries its item's price, so a whole column is affordable or not together.
            const int price = StarPrice(column);
            const bool affordable = price <= stars;
            // Row 3 of column 8 gives jewel 36. This has to match KJewelButton::GetNumber, because
            // the purchases below are looked up by these numbers.
            const int number = item ? column : 4 * column + row + 1;
            const str key = Key(item ? "A" : "B", number);
            // On a repeated Build, for example after a purchase, the live button gets new flags
            // and looks and keeps its place in the screen.
            if (const std::shared_ptr<KJewelButton> button = FindButton(key)) {
                button->SetSold(sold);
                button->SetAffordable(affordable);
                if (item && sold) button->ShowSold();
                if (item && !affordable) button->ShowUnaffordable(venue);
                continue;
            }
            // Jewel rows go upwards from the item: row 2 lies two row steps above y0, shifted by
            // the indent.
            const TVec2 position =
                item ? TVec2(static_cast<float>(x0 + kColumnStep * column), static_cast<float>(y0))
                     : TVec2(static_cast<float>(x0 + kColumnStep * column + kJewelIndent),
                             static_cast<float>(y0 - kRowStep * row));
            auto button =
                std::make_shared<KJewelButton>(item ? "A" : "B", price, affordable, sold, position, self);
            // The screen's child list keeps the button alive; the map below holds it only weakly.
            if (screen) screen->AddChild(button, 0);
            button->Setup(row, column, venue);
            m_buttons[key] = button;
        }
    }

    // Puts bought jewels back on the stand from the stored pairs. PlaceJewel leaves those still
    // standing alone, so a rebuild adds no second sprite.
    for (const KTownShopList::sPurchase& purchase : list.GetPurchases()) {
        const std::shared_ptr<KJewelButton> item = FindButton(Key("A", purchase.item));
        const std::shared_ptr<KJewelButton> jewel = FindButton(Key("B", purchase.jewel));
        if (!item || !jewel) continue;
        m_currentItem = item;
        PlaceJewel(true, *item, *jewel);
    }
    m_currentItem.reset();
    m_allSold = m_purchaseCount == KTownShopList::kItemCount;
}

// Column 2 covers "B10", "B11" and "B12". A sold item is skipped in both directions, so its jewels
// have to be hidden before the sale goes through; OnMouseUp does that as the pop-up opens.
void KTownItemList::ShowItemJewels(bool visible, const KJewelButton& item) {
    if (item.IsSold()) return;
    const int column = item.GetColumn();
    for (int k = 1; k <= KTownShopList::kJewelsPerItem; ++k)
        if (const std::shared_ptr<KJewelButton> jewel = FindButton(Key("B", 4 * column + k + 1)))
            jewel->SetVisible(visible);
}

// Nothing changes while the pop-up is open or while the previous item is still the current one.
void KTownItemList::HidePreviousItemJewels() {
    if (m_popupOpen) return;
    const std::shared_ptr<KJewelButton> previous = m_previousItem.lock();
    if (previous && previous != m_currentItem.lock()) ShowItemJewels(false, *previous);
}

// The tutorial is tested first because it also sets the screen's pop-up flag, so the last line
// alone would block the buying step. Without a screen nothing is blocked.
bool KTownItemList::ScreenAllows(const KJewelButton& button) const {
    const std::shared_ptr<KMetastructure> screen = m_screen.lock();
    if (!screen) return true;
    if (screen->IsTutorialRunning())
        return screen->GetTutorialStep() == kTownStepBuy && button.GetColumn() == 0;
    // The crier's scroll covers the list.
    return !screen->IsPopupOpen();
}

void KTownItemList::ShowHighlight(const std::shared_ptr<KJewelButton>& button, bool shown) {
    if (button && button->GetHighlight()) button->GetHighlight()->SetVisible(shown);
}

// Each call first darkens what the pointer has left, then handles a hit on an item, a hit on a
// jewel or a miss. A hit the screen does not allow is swallowed without any effect.
bool KTownItemList::OnMouseMove(KJewelButton& button, int x, int y) {
    const std::shared_ptr<KJewelButton> self =
        std::static_pointer_cast<KJewelButton>(std::shared_ptr<KEntityInput>(button.GetSharedThis()));
    if (m_previousJewel.lock() != m_currentJewel.lock()) ShowHighlight(m_previousJewel.lock(), false);
    if (m_previousItem.lock() != m_currentItem.lock()) ShowHighlight(m_previousItem.lock(), false);

    const bool hit = button.HitTest(x, y);
    if (hit && !ScreenAllows(button)) return true;
    if (hit && button.IsItem()) {
        if (!button.IsHovered()) PlaySound(kHoverSound, false);
        // Going from item 2 to item 5 leaves 2 as previous and 5 as current; the next call sees
        // the difference and turns off 2's highlight.
        m_previousItem = m_currentItem;
        if (button.IsAffordable() && !button.IsSold()) ShowHighlight(self, true);
        // An item the player cannot afford becomes current but shows no jewels. With the pop-up
        // open the current item stays empty, so no jewel hit below can replace the preview being
        // decided on.
        if (!m_popupOpen) {
            if (button.IsAffordable()) ShowItemJewels(true, button);
            m_currentItem = self;
        }
        return true;
    }
    if (hit) {
        if (!m_popupOpen && m_preview) m_preview->SetVisible(false);
        // Each move over a jewel makes a fresh preview sprite, and PlaceJewel removes the one
        // before it.
        if (const std::shared_ptr<KJewelButton> item = m_currentItem.lock()) PlaceJewel(false, *item, button);
        m_previousJewel = m_currentJewel;
        ShowHighlight(self, true);
        m_currentJewel = self;
        return true;
    }
    // A jewel that the pointer misses hides the preview, unless the pop-up is open and still needs
    // it.
    if (!button.IsItem() && m_preview && !m_popupOpen) m_preview->SetVisible(false);
    return button.ButtonMouseMove(x, y);
}

// Items do not take presses; only an allowed hit on a jewel sends the press to the button's state
// and clicks.
bool KTownItemList::OnMouseDown(KJewelButton& button, int x, int y) {
    if (button.IsItem() || !button.HitTest(x, y) || !ScreenAllows(button)) return false;
    button.GetButtonState()->HandleEvent(KButton::kEventPress);
    PlaySound(kClickSound, false);
    return true;
}

// Items and misses get the plain button's handling. A release on a jewel ends the current choice
// whether or not the pop-up opens. ShowBuyPopup reads m_currentItem, so it has to run before the
// reset below.
bool KTownItemList::OnMouseUp(KJewelButton& button, int x, int y) {
    if (button.IsItem() || !button.HitTest(x, y)) return button.ButtonMouseUp(x, y);
    const std::shared_ptr<KJewelButton> item = m_currentItem.lock();
    // Only a jewel of the item the player is choosing for can be bought with it.
    if (!m_popupOpen && item && !item->IsSold() && ScreenAllows(button) &&
        KTownShopList::IsValid(item->GetColumn(), button.GetNumber()))
        ShowBuyPopup(
            std::static_pointer_cast<KJewelButton>(std::shared_ptr<KEntityInput>(button.GetSharedThis())));
    // The item is still unsold here, which ShowItemJewels needs in order to hide anything.
    if (item) ShowItemJewels(false, *item);
    // Its frame goes dark with the next move, as when the pointer leaves for another item.
    m_previousItem = m_currentItem;
    m_currentItem.reset();
    m_currentJewel.reset();
    return true;
}

// Works out price and stars again instead of using the button's affordable flag. The pop-up entity
// and its shadow are made once and used again, while their contents are new on each opening.
void KTownItemList::ShowBuyPopup(const std::shared_ptr<KJewelButton>& jewel) {
    const std::shared_ptr<KJewelButton> item = m_currentItem.lock();
    if (!jewel || !item) return;
    const int price = StarPrice(item->GetColumn());
    const int stars = KEconomyHandler::GetAvailableStars();

    m_popupOpen = true;
    if (!m_shadow) m_shadow = std::make_shared<KShadow>();
    if (m_preview) m_preview->SetVisible(true);
    if (!m_popup)
        m_popup =
            std::make_shared<KEntityInput>(str(), 0, true, TVec2(0, 0), std::weak_ptr<KEntityDisplay>());
    if (auto background = CreateSprite(kPopupBackground)) m_popup->AddChild(background, 0);

    // The callbacks hold list, item and jewel weakly, so an open pop-up keeps none of them alive
    // and a late click on a lost one does nothing.
    const std::weak_ptr<KTownItemList> self = weak_from_this();
    const std::weak_ptr<KJewelButton> chosenItem = item;
    const std::weak_ptr<KJewelButton> chosenJewel = jewel;
    const auto close = [self] {
        if (const std::shared_ptr<KTownItemList> list = self.lock()) list->ClosePopup(false);
    };
    // Having exactly the price is enough: 5 stars buy an item for 5, while 4 stars bring the
    // message with only an ok button.
    if (stars < price) {
        m_popup->AddChild(PopupText("notenoughcash", 1, "ok_confirmation_txt"), 0);
        m_popup->AddChild(PopupButton("center_btn", "ok", close), 0);
    } else {
        m_popup->AddChild(PopupText("buyupgconifrm", 5, "confirm_text"), 0);
        m_popup->AddChild(PopupButton("left_btn_special", "yes",
                                      [self, chosenItem, chosenJewel] {
                                          const std::shared_ptr<KTownItemList> list = self.lock();
                                          const std::shared_ptr<KJewelButton> jewel = chosenJewel.lock();
                                          if (list && jewel) list->ConfirmBuy(chosenItem, jewel);
                                      }),
                          0);
        m_popup->AddChild(PopupButton("right_btn", "no", close), 0);
    }
    // The map of children also holds the text and the background, so the cast picks out the
    // buttons.
    for (const auto& [layer, child] : *m_popup->GetChildren())
        if (auto* button = dynamic_cast<KButton*>(child.get())) button->CreateGraphics();

    m_popupJewel = jewel;
    // The pop-up goes to the jewel's parent, not the jewel, because OnMouseUp hides the jewel
    // straight afterwards.
    if (const std::shared_ptr<KEntityDisplay> parent = jewel->GetParent()) parent->AddChild(m_popup, 0);
    m_popup->ApplyDrawSpec("mtstr_pop_box");
    m_popup->AddChild(m_shadow, -1);
}

// With keep set nothing happens. Otherwise the contents are cleared, so the next ShowBuyPopup
// starts empty, and the entity itself is kept. The preview is left for OnMouseMove to hide once
// m_popupOpen is false.
void KTownItemList::ClosePopup(bool keep) {
    if (keep || !m_popup) return;
    m_popup->GetChildren()->clear();
    if (const std::shared_ptr<KEntityDisplay> parent = m_popup->GetParent()) parent->RemoveChild(m_popup);
    m_popupOpen = false;
}

// Checks everything before any change: if the item or jewel is gone or Add refuses the pair, the
// pop-up closes and no stars are spent. The item is locked before ClosePopup clears the button
// whose callback holds chosenItem, and that reference is not used again.
void KTownItemList::ConfirmBuy(const std::weak_ptr<KJewelButton>& chosenItem,
                               const std::shared_ptr<KJewelButton>& jewel) {
    const std::shared_ptr<KJewelButton> item = chosenItem.lock();
    KTownShopList list = ReadShopList();
    // The list is written again from what it held that counted, so a damaged entry cannot shift the
    // pairs that follow it; a pair that could not be read back is not bought.
    if (!item || !jewel || !list.Add(item->GetColumn(), jewel->GetNumber())) {
        ClosePopup(false);
        return;
    }
    const std::shared_ptr<KGameGlobal> progress = KGameGlobal::GetInstance();
    // Stored before FinishPurchase, because the screen's Refresh leads to Build, which reads the
    // list back from here.
    progress->SetUserString(KTownShopList::Key(m_venue), list.Format());
    m_purchaseCount = list.GetSoldCount();

    const int price = StarPrice(item->GetColumn());
    progress->SetUserInt(kProgressSpentStars, progress->GetUserInt(kProgressSpentStars, 0) + price);
    if (const std::shared_ptr<KGameTextSprite> counter = m_starsText.lock()) {
        // Lowers the shown number directly, so it is right even without a screen to refresh it: 12
        // less 5 shows 7, while 3 less 5 shows 0, not -2.
        const int left = counter->GetText().ToInt() - price;
        counter->SetText(str::FromInt(left < 1 ? 0 : left));
    }

    // Closed before FinishPurchase, so the rebuild does not run with the pop-up still in the
    // screen.
    ClosePopup(false);
    m_allSold = m_purchaseCount == KTownShopList::kItemCount;
    PlaySound(kPurchaseSound, false);
    FinishPurchase(item, jewel);
    const std::shared_ptr<KMetastructure> screen = m_screen.lock();
    // Comes after Refresh, which does not advance the tutorial once item 0 is sold, so the
    // tutorial moves on by one step.
    if (screen && screen->IsTutorialRunning()) screen->NextTutorialStep();
}

// Placing comes first and records the jewel in m_placed, so the replay in Build that Refresh
// triggers finds it standing and adds nothing.
void KTownItemList::FinishPurchase(const std::shared_ptr<KJewelButton>& item,
                                   const std::shared_ptr<KJewelButton>& jewel) {
    PlaceJewel(true, *item, *jewel);
    if (const std::shared_ptr<KMetastructure> screen = m_screen.lock()) screen->Refresh();
}

// With final false it shows a passing preview; with final true it also changes the item's picture
// and records the sprite as placed.
void KTownItemList::PlaceJewel(bool final, KJewelButton& item, KJewelButton& jewel) {
    const int column = item.GetColumn();
    const int number = jewel.GetNumber();
    // Only the item's own jewels have a place on the stand.
    if (!KTownShopList::IsValid(column, number)) return;
    const std::shared_ptr<KMetastructure> screen = m_screen.lock();
    if (final) {
        // A jewel counts as placed only while its sprite exists; once that is gone it is put up
        // again.
        if (m_placed.count(number) && !m_placed[number].expired()) return;
        const std::shared_ptr<KEntityDisplay> itemPicture =
            item.FindChild(kPictureName + str::FromInt(column), -1);
        const std::shared_ptr<KEntityDisplay> jewelPicture =
            jewel.FindChild(kPictureName + str::FromInt(number), -1);
        if (itemPicture && jewelPicture) {
            // The jewel's picture replaces the item's own, for column 2 and jewel 10 "mstr_item10"
            // for "mstr_item2". Later runs no longer find the item's picture and skip this.
            item.RemoveChild(itemPicture);
            jewelPicture->SetPosition(7, 16);
            item.AddChild(jewelPicture, -1);
        }
    }
    // Turns the jewel number into a gapless count over all items, 3 * column + k: jewels 2 to 4 of
    // column 0 become frames 1 to 3, and jewels 10 to 12 of column 2 become 7 to 9.
    const int frame = number - column - 1;
    const std::shared_ptr<KGameSprite> sprite =
        CreateSpriteFromMap(str::Printf("elements/metastructure/venue%d/mtstr_jewel", m_venue), frame);
    if (!sprite) return;
    if (!final) {
        // At most one preview is on the stand, so the old one leaves the screen before the new one
        // is kept.
        if (m_preview && screen) screen->RemoveChild(m_preview);
        m_preview = sprite;
    }
    // Each frame has its own place on the stand: venue 1 and frame 7 use
    // "mstrtuct_item_jewel_v1_7".
    sprite->ApplyDrawSpec(str::Printf("mstrtuct_item_jewel_v%d_%d", m_venue, frame));
    sprite->SetName(str::FromInt(number));
    if (screen) screen->AddChild(sprite, 0);
    if (final) m_placed[number] = sprite;
}

} // namespace TS50
