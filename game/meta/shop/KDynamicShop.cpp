/*
 * Runs the upgrade shop that opens before a level and the bar of bought units that stays on
 * afterwards. Init builds the popup, the bar and the item icons; a press on an icon goes through
 * OnIconPressed and TryBuy to AddToBar, which changes units, slot and budget together. While the
 * popup exists, a click on the bar sells a unit back; once FinishShopping has dropped the popup,
 * the same click picks a unit up to carry over the floor. Unit counts, bar entries and slots are
 * tied together by item name, so code that adds or removes a unit must keep the three in step.
 */
#include "game/meta/shop/KDynamicShop.h"

#include "core/base/TTraceLog.h"
#include "core/base/TVec4.h"
#include "core/render/TDrawState.h"
#include "core/render/TTexture.h"
#include "core/script/TWindowScript.h"
#include "core/sprite/TSprite.h"
#include "core/system/TPlatform.h"
#include "core/system/TStringTable.h"
#include "core/window/TWindowManager.h"
#include "game/assets/GameSounds.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/Lesson.h"
#include "game/framework/CursorKind.h"
#include "game/framework/GameStrings.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/fx/TFxSprite.h"
#include "game/level/KGameData.h"
#include "game/level/KLevelCustomers.h"
#include "game/level/KLevelPlayer.h"
#include "game/level/KLevelStepTutorial.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "game/meta/shop/KItemUpgradeButton.h"
#include "game/progress/KEconomyHandler.h"
#include "game/progress/KItemUpgrade.h"
#include "game/progress/KShopDrag.h"
#include "game/progress/UpgradeItem.h"
#include "game/progress/Venue.h"
#include "game/sprites/FxCreation.h"
#include "game/sprites/KFxSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "game/sprites/TextCreation.h"
#include "game/ui/KButton.h"
#include "game/ui/Popups.h"

#include <algorithm>
#include <lua.hpp>
#include <optional>
#include <string>

namespace TS50 {

namespace {

const char* const kShopName = "dynamicshop";
const char* const kPopupImage = "backgrounds/popups/upgrades/popupupgrades";
const char* const kBarImage = "elements/hud/upgrades/bar";
const char* const kUnitsBadge = "elements/hud/upgrades/numberupg";
// Serves as draw specification and also as the name under which ShowUnits looks the text up among
// the bar picture's children, so both uses must keep the same string.
const char* const kUnitsText = "dyshp_text";
// Also used twice: MakeBarIcon places the button with it and SellBackFromBar finds the button by
// it.
const char* const kDeleteButton = "pos_del_upg";
const char* const kBarEffect = "animations/fluidfx/upgrade/upgradeshopbar.lua";
const char* const kPurchaseSound = "audio/sfx/checkout";
const char* const kItalicFont = "fonts/fontdesignosauritalic.mvec";
const TVec4 kTextColour(48 / 255.0f, 2 / 255.0f, 28 / 255.0f, 1.0f);
const TVec4 kTextShadowColour(58 / 255.0f, 28 / 255.0f, 8 / 255.0f, 1.0f);
const TVec4 kUnitsColour(50 / 255.0f, 3 / 255.0f, 25 / 255.0f, 1.0f);
const TVec4 kUnitsShadowColour(1.0f, 1.0f, 57 / 255.0f, 1.0f);
const TVec2 kScreenCentre(512, 384);
// Half of the 1024 x 768 screen, kept as whole numbers so that CentreOnScreen works in whole
// pixels.
constexpr int kScreenHalfWidth = 512;
constexpr int kScreenHalfHeight = 384;
constexpr int kBarEffectTime = 2000;
constexpr int kBarEffectParticles = 30;
// The shop's lesson's free items; the arrows also move in the swap lesson.
constexpr int kFreeLessonItems[] = {kUpgradeBronzeStand, kUpgradeSlippers};
// A set-aside lesson lets only "done" be pressed below this budget.
constexpr int kSetAsideBudget = 1000;
// The script global through which units left over at the end of one level reach the shop of the
// next, as text of the form "number,units-number,units".
const char* const kRememberedUpgrades = "last_level_upgrades";
// The level that starts a venue's upgrades afresh: units left at the end of the first venue go.
constexpr int kForgetUpgradesLevel = 14;

// The leading decimal digits' value, 0 when there are none; large values stop growing.
int LeadingNumber(const std::string& text) {
    // The cap is applied after each digit, so the largest value met on the way is 10,000,000,009,
    // which needs the 64-bit type; the capped result fits an int again. "12,3" gives 12 because
    // the comma ends the loop.
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        value = std::min(value * 10 + (c - '0'), 1000000000LL);
    }
    return static_cast<int>(value);
}

// Null while no platform exists; callers then fall back to the label itself.
TStringTable* Strings() {
    TPlatform* platform = TPlatform::PeekInstance();
    return platform ? platform->GetStringTable() : nullptr;
}

// What the string table gives for the label.
str StringText(const str& label) {
    TStringTable* strings = Strings();
    return strings ? strings->GetString(label) : label;
}

// What one unit costs at this moment: a price of 500 with a sale discount of 100 gives 400.
// Buying, selling back and the enabling of icons share it, so a change here moves all three
// together.
int EffectivePrice(const KItemUpgrade& item) {
    return item.IsOnSale() ? item.GetPrice() - item.GetSaleDiscount() : item.GetPrice();
}

bool IsFreeLessonItem(int item) {
    return std::find(std::begin(kFreeLessonItems), std::end(kFreeLessonItems), item) !=
           std::end(kFreeLessonItems);
}

// Draws a picture the size of the screen, or any picture, centred on the 1024 x 768 screen when it
// stands at (0, 0).
void CentreOnScreen(KGameSprite& sprite) {
    const std::shared_ptr<TSprite>& engineSprite = sprite.GetSprite();
    const std::shared_ptr<TTexture> texture = engineSprite ? engineSprite->GetTexture() : nullptr;
    if (!texture) return;
    TDrawState& state = sprite.GetDrawState();
    // Half the picture less half the screen: a 1200 x 800 picture gets the origin (88, 16), a 1024
    // x 128 one gets (0, -320), and one of exactly 1024 x 768 gets (0, 0).
    state.origin = TVec2(static_cast<float>(texture->GetWidth() / 2 - kScreenHalfWidth),
                         static_cast<float>(texture->GetHeight() / 2 - kScreenHalfHeight));
    state.flags |= TDrawState::kOriginAtPivot;
}

// A picture of the library, or a blank one when the library lacks it, so that the shop still works.
std::shared_ptr<KGameSprite> PictureOrBlank(const str& name) {
    std::shared_ptr<KGameSprite> sprite = CreateSprite(name);
    return sprite ? sprite : std::make_shared<KGameSprite>();
}

TVec2 SpecificationPosition(const str& id) {
    const KDataDrawSpecification::sSpecification spec =
        KDataDrawSpecification::GetInstance()->GetSpecification(id);
    return TVec2(static_cast<float>(spec.positionX), static_cast<float>(spec.positionY));
}

// Slots count from 1, so the first one is placed by "upgrade_icon_bar_1".
str BarSlotPlacement(int slot) {
    return str::Printf("upgrade_icon_bar_%d", slot);
}

} // namespace

namespace {
// Repeats m_messageOpen at file level, one flag for whatever shop is there. The methods that open
// and close a message or the confirm popup set both, and a new kind of popup has to do the same.
bool gMessagePopupOpen = false;
} // namespace

bool KDynamicShop::IsMessagePopupOpen() {
    return gMessagePopupOpen;
}

void KDynamicShop::SetMessagePopupOpen(bool open) {
    gMessagePopupOpen = open;
}

// The list is the order of the carousel, which is not the order of the item numbers. Its first two
// entries must remain the lesson's free items, because Init puts positions 0 and 1 into the
// lesson's first view.
KDynamicShop::KDynamicShop(std::weak_ptr<KStage> owner)
    : m_itemOrder{kUpgradeBronzeStand, kUpgradeSlippers,   kUpgradeCushion,  kUpgradeTea,
                  kUpgradeWatch,       kUpgradeArmchair,   kUpgradeThrone,   kUpgradeSilverStand,
                  kUpgradeSandal,      kUpgradeChocolates, kUpgradeOneJewel, kUpgradeGoldStand,
                  kUpgradeBouquet,     kUpgradeTwoJewels,  kUpgradeCasket},
      m_owner(std::move(owner)) {
    // The level is copied once here; the lesson tests and the venue texts work from this copy and
    // don't ask the stage again.
    if (const std::shared_ptr<KStage> stage = GetOwner()) m_level = stage->GetLevelNumber();
    SetName(kShopName);
}

KDynamicShop::~KDynamicShop() {
    // The floor no longer sees a drag of this shop.
    KShopDrag::Reset();
}

// Builds a pointer to the shop that shares ownership with the display's own pointer, so no second
// owner count arises. It is null when the display has no shared owner.
std::shared_ptr<KDynamicShop> KDynamicShop::GetSharedShop() {
    const std::shared_ptr<KEntityDisplay> self = KEntityDisplay::GetSharedThis();
    return self ? std::shared_ptr<KDynamicShop>(self, this) : nullptr;
}

std::shared_ptr<KLevelStepTutorial> KDynamicShop::GetStepTutorial() const {
    const std::shared_ptr<KStage> stage = GetOwner();
    return stage ? stage->GetTutorial() : nullptr;
}

// Stage, game data and handler may each be absent, so callers test the result before they touch
// the money.
std::shared_ptr<KEconomyHandler> KDynamicShop::GetEconomy() const {
    const std::shared_ptr<KStage> stage = GetOwner();
    const std::shared_ptr<KGameData> data = stage ? stage->GetGameData() : nullptr;
    return data ? data->GetEconomyHandler() : nullptr;
}

// Asks only whether the tutorial is active in the shop lesson's level. Whether the lesson is set
// aside is a separate question, which AddToBar and the mouse methods put to the tutorial
// themselves.
bool KDynamicShop::IsShopLessonActive() const {
    const std::shared_ptr<KLevelStepTutorial> tutorial = GetStepTutorial();
    return tutorial && tutorial->IsActive() && m_level == kLessonShop;
}

// Must give the same text as the record's own GetName: Init enters the unit counts under this
// name, while buying and selling look them up under the record's name.
str KDynamicShop::ItemName(int item) {
    return str::Printf("item%d", item);
}

// Kept apart from ItemName because the pictures in the bar carry the plain item name;
// IsItemIconHit searches the shop's children for this one.
str KDynamicShop::IconName(int item) {
    return str::Printf("upgrade_icon_%d", item);
}

// Turns false for good once FinishShopping has dropped the popup, although the bar is still on the
// screen.
bool KDynamicShop::HoldsLevelPaused() const {
    return m_popup && m_popup->IsVisible();
}

// Has to run after the shop is owned by a shared pointer, since the callbacks made here hold a
// weak pointer taken from it and would do nothing if it were empty. The order inside matters too:
// popup before its texts, bar, records and slots before the remembered units are put back.
void KDynamicShop::Init() {
    const std::shared_ptr<KDynamicShop> self = GetSharedShop();
    const std::weak_ptr<KDynamicShop> weakSelf = self;
    // The floor reads what the shop carries through the level-wide accessor: nothing yet.
    KShopDrag::Reset();
    KShopDrag::SetDraggedItem(m_carriedItem);
    // The callbacks hold the shop weakly, so the level-wide accessor doesn't keep it alive and a
    // late call does nothing.
    KShopDrag::BindShop(
        [weakSelf] {
            if (const std::shared_ptr<KDynamicShop> shop = weakSelf.lock()) shop->CancelDrag();
        },
        [weakSelf] {
            if (const std::shared_ptr<KDynamicShop> shop = weakSelf.lock()) shop->DropDraggedItem();
        });
    if (const std::shared_ptr<KEconomyHandler> economy = GetEconomy()) {
        // A budget of -1 stands for one not worked out yet. The shop then keeps its own copy in
        // m_budget, and each purchase or refund changes the copy and the handler's value by the
        // same amount.
        if (economy->GetBudget() == -1) economy->ComputeBudget();
        m_budget = economy->GetBudget();
    }

    m_popup = PictureOrBlank(kPopupImage);
    CentreOnScreen(*m_popup);
    AddChild(m_popup, 0);
    // The bar is a child of the shop and not of the popup, so it stays on the screen when
    // FinishShopping removes the popup.
    m_bar = PictureOrBlank(kBarImage);
    CentreOnScreen(*m_bar);
    AddChild(m_bar, 0);

    const std::shared_ptr<KEconomyHandler> economy = GetEconomy();
    for (int item = 1; item <= kUpgradeItems; ++item) {
        // Items are numbered from 1, but m_items and m_icons are indexed from 0; the methods below
        // convert with item - 1.
        const int index = item - 1;
        const std::shared_ptr<KItemUpgrade> record = economy ? economy->GetItemUpgrade(item) : nullptr;
        const str name = ItemName(item);
        m_unitsOfItem[name] = 0;
        // A missing record is stored as null instead of being left out, because later code reads
        // item n at index n - 1.
        m_items.push_back(record);

        const bool unlocked = record && record->IsUnlocked();
        // With a budget of 300, an item of 400 that has a sale discount of 100 counts as
        // affordable. In the active lesson the two free items count so at any budget.
        const bool affordable = unlocked && (m_budget >= EffectivePrice(*record) ||
                                             (IsShopLessonActive() && IsFreeLessonItem(item)));
        const str base = str(KItemUpgradeButton::kIconFolder) + name;
        // An item out of reach gets its "disable" picture for the hover state as well, so it
        // doesn't light up under the mouse.
        const str up = affordable ? base : base + "disable";
        const str over = affordable ? base + "rollover" : base + "disable";
        auto icon = std::make_shared<KItemUpgradeButton>(up, over, up, str(), str(), TVec2(0, 0));
        icon->SetName(IconName(item));
        icon->SetItem(record);
        icon->Init();
        m_iconList.push_back(icon);

        const std::weak_ptr<KItemUpgradeButton> weakIcon = icon;
        // Wraps a plain function into a callback that runs only while both shop and icon exist.
        // The icon is held weakly because a callback stored in the icon with a strong pointer to
        // the same icon would keep it alive for ever.
        const auto onIcon =
            [weakSelf, weakIcon](void (*act)(KDynamicShop&, const std::shared_ptr<KItemUpgradeButton>&)) {
                return [weakSelf, weakIcon, act] {
                    const std::shared_ptr<KDynamicShop> shop = weakSelf.lock();
                    const std::shared_ptr<KItemUpgradeButton> pressed = weakIcon.lock();
                    if (shop && pressed) act(*shop, pressed);
                };
            };
        icon->SetCallback(KButton::kOver,
                          onIcon([](KDynamicShop& shop, const std::shared_ptr<KItemUpgradeButton>& i) {
                              shop.OnIconHover(i, false);
                          }));
        // Going back to the up state is taken as the mouse leaving the icon, which clears the
        // description.
        icon->SetCallback(KButton::kUp,
                          onIcon([](KDynamicShop& shop, const std::shared_ptr<KItemUpgradeButton>& i) {
                              shop.OnIconHover(i, true);
                          }));
        icon->SetCallback(KButton::kPressed,
                          onIcon([](KDynamicShop& shop, const std::shared_ptr<KItemUpgradeButton>& i) {
                              shop.OnIconPressed(i);
                          }));

        AddChild(icon, 0);
        // m_icons and m_iconList hold weak pointers only; it is the shop's child list that keeps
        // an icon alive.
        m_icons[index] = icon;
        // A provisional place: index 9 falls in column 1, on top of index 1. ShowIcons at the end
        // of Init hides the whole set and gives the chosen icons their real places.
        icon->SetPosition(TVec2(static_cast<float>(kIconsLeft + kIconsStep * (index % 8)), kIconsTop));
        if (index > 13) icon->SetVisible(false);

        if (unlocked && IsShopLessonActive()) {
            // The word replaces the price for now. Icon and price go into two lists at the same
            // index, which is how RefreshBarCounts later puts each number back on its own icon.
            icon->SetPriceText(StringText("try"));
            m_tryIcons.push_back(icon);
            m_tryPrices.push_back(record->GetPrice());
        }
    }

    m_description = CreateTextSpriteFull(str(), kItalicFont, 24, 5, false, 1, 0, 0, 660, 220, kTextColour,
                                         kTextShadowColour);
    m_popup->AddChild(m_description, 0);
    m_description->ApplyDrawSpec("mtstruct_description");

    // No action is passed, because this press needs a confirm popup with two answers and gets its
    // own callback below.
    m_doneButton = MakeButton("buttons/buttonup", "buttons/buttonrollover", "buttons/buttondown", false,
                              "upgrade_button", nullptr);
    const str confirm = StringText("doneshopconfirm");
    // The question text is looked up once and copied into the callback. Both answers lock the shop
    // afresh, as they come later than the press that opened the popup.
    m_doneButton->SetCallback(KButton::kPressed, [weakSelf, confirm] {
        const std::shared_ptr<KDynamicShop> shop = weakSelf.lock();
        if (!shop) return;
        shop->ShowDoneConfirm(
            confirm,
            [weakSelf] {
                if (const std::shared_ptr<KDynamicShop> s = weakSelf.lock()) s->FinishShopping();
            },
            [weakSelf] {
                if (const std::shared_ptr<KDynamicShop> s = weakSelf.lock()) s->OnDoneCancelled();
            });
    });
    const std::shared_ptr<KGameTextSprite> doneLabel =
        CreateTextSprite("done", FontSerif, 34, 1, false, 1, 0, 0, 200, 408, kTextColour, kTextShadowColour);
    doneLabel->ApplyDrawSpec("upgrade_button_text");
    m_doneButton->AddChild(doneLabel, 0);

    m_budgetText = MakePopupText(str(), "budget_txt");
    ShowBudget();
    m_budgetTitle = MakePopupText("budget_title", "budget_title_txt");

    // Both arrows use the same three pictures; the back arrow is the mirrored one.
    m_nextButton = MakeButton("buttons/buttonarrowup", "buttons/buttonarrowover", "buttons/buttonarrowdown",
                              false, "upgrade_next_button", &KDynamicShop::ScrollNext);
    m_backButton = MakeButton("buttons/buttonarrowup", "buttons/buttonarrowover", "buttons/buttonarrowdown",
                              true, "upgrade_back_button", &KDynamicShop::ScrollBack);

    // The slots must be entered before any unit is added, since FindFreeBarSlot looks only at
    // entries that exist and would report a full bar without them.
    for (int slot = 1; slot <= kBarSlots; ++slot)
        m_slotFree[slot] = true;

    if (m_level == kLessonShop)
        if (const std::shared_ptr<KLevelStepTutorial> tutorial = GetStepTutorial()) {
            // Done before the first view is chosen below, which asks IsShopLessonActive in order
            // to put the lesson's two items in front.
            tutorial->SetActive(true);
            tutorial->SetStep(kLessonFirstStep);
            tutorial->ShowPopup();
        }

    // The first view: the lesson's first two items, then what is unlocked and affordable at its full
    // price, filled up with the rest in carousel order.
    std::vector<int> front, back;
    for (int k = 0; k < kUpgradeItems; ++k) {
        const int item = m_itemOrder[static_cast<size_t>(k)];
        const std::shared_ptr<KItemUpgradeButton> icon = GetIcon(item);
        const std::shared_ptr<KItemUpgrade>& record = m_items[static_cast<size_t>(item - 1)];
        const bool lessonItem = IsShopLessonActive() && k < 2;
        // The full price decides here, not the sale price: with a budget of 350, an item of 400 on
        // sale for 300 goes to the back, though its icon can still be pressed.
        const bool affordable = icon && icon->IsInputEnabled() && record && m_budget >= record->GetPrice();
        (lessonItem || affordable ? front : back).push_back(item);
    }
    // With three items in front, the first kVisibleIcons - 3 of the back list follow them. Front
    // and back together hold kUpgradeItems entries, so kVisibleIcons must not be larger than that.
    if (front.size() < static_cast<size_t>(kVisibleIcons))
        front.insert(front.end(), back.begin(),
                     back.begin() + static_cast<std::ptrdiff_t>(kVisibleIcons - front.size()));
    // Cuts off the surplus when more items are affordable than fit; the arrows still reach the
    // others.
    front.resize(kVisibleIcons);
    // This view is sorted by what can be bought and has nothing to do with m_carouselStart, so the
    // first press on an arrow replaces it with a plain stretch of the carousel.
    ShowIcons(front);

    // The restored units pass through AddToBar, which needs the records, the bar, the free slots
    // and the icons, hence its place near the end.
    RestoreLastLevelUpgrades();

    // In these levels the sorted view gives way at once to the carousel moved on by one item,
    // unless an active step tutorial holds the arrows.
    if (m_level >= 22 && m_level <= 24) ScrollNext();
}

// With a null action the button gets no press callback and the caller must set one. The callback
// made here holds the shop weakly, as the button is the shop's own child and a strong pointer
// would tie the two in a ring.
std::shared_ptr<KButton> KDynamicShop::MakeButton(const char* up, const char* over, const char* down,
                                                  bool mirrored, const char* placement,
                                                  void (KDynamicShop::*action)()) {
    auto button = std::make_shared<KButton>(up, over, down, str(), str(), mirrored, true, true, true, true,
                                            TVec2(0, 0));
    AddChild(button, 0);
    button->CreateGraphics();
    button->ApplyDrawSpec(placement);
    if (action) {
        const std::weak_ptr<KDynamicShop> weakSelf = GetSharedShop();
        button->SetCallback(KButton::kPressed, [weakSelf, action] {
            if (const std::shared_ptr<KDynamicShop> shop = weakSelf.lock()) ((*shop).*action)();
        });
    }
    return button;
}

// The text hangs on the popup, so it leaves the screen with it; m_popup must therefore exist
// before the first call.
std::shared_ptr<KGameTextSprite> KDynamicShop::MakePopupText(const str& key, const char* placement) {
    std::shared_ptr<KGameTextSprite> text =
        CreateTextSprite(key, kItalicFont, 34, 1, false, 1, 0, 0, 200, 408, kTextColour, kTextShadowColour);
    m_popup->AddChild(text, 0);
    text->ApplyDrawSpec(placement);
    return text;
}

void KDynamicShop::ShowBudget() {
    if (m_budgetText) m_budgetText->SetText(str::FromInt(m_budget));
}

// Takes an item number, not an index. The answer is null for an unknown number and for an icon
// that no longer exists.
std::shared_ptr<KItemUpgradeButton> KDynamicShop::GetIcon(int item) const {
    const auto found = m_icons.find(item - 1);
    return found == m_icons.end() ? nullptr : found->second.lock();
}

// The place in the list decides the place on the screen, from left to right. Hiding the whole set
// first is what removes icons that are not in the new list; hidden ones keep their old position.
void KDynamicShop::ShowIcons(const std::vector<int>& items) {
    HideAllIcons();
    for (size_t k = 0; k < items.size(); ++k)
        if (const std::shared_ptr<KItemUpgradeButton> icon = GetIcon(items[k])) {
            icon->SetPosition(
                TVec2(static_cast<float>(kIconsLeft + kIconsStep * static_cast<int>(k % 8)), kIconsTop));
            icon->SetVisible(true);
        }
}

void KDynamicShop::HideAllIcons() {
    for (const std::weak_ptr<KItemUpgradeButton>& weak : m_iconList)
        if (const std::shared_ptr<KItemUpgradeButton> icon = weak.lock()) icon->SetVisible(false);
}

// Reads the order from the screen and not from the carousel, because the first view isn't a
// stretch of it. Sorting the pairs compares x first, and two icons at the same x come out by item
// number.
std::vector<int> KDynamicShop::GetShownItems() const {
    std::vector<std::pair<float, int>> shown;
    for (int item = 1; item <= kUpgradeItems; ++item)
        if (const std::shared_ptr<KItemUpgradeButton> icon = GetIcon(item); icon && icon->IsVisible())
            shown.emplace_back(icon->GetPosition().x, item);
    std::sort(shown.begin(), shown.end());
    std::vector<int> items;
    for (const auto& [x, item] : shown)
        items.push_back(item);
    return items;
}

void KDynamicShop::ScrollNext() {
    const std::shared_ptr<KLevelStepTutorial> tutorial = GetStepTutorial();
    // While a step tutorial is active the arrows work only in the shop lesson and the swap lesson,
    // so that elsewhere the icons stay where they are.
    if (tutorial && tutorial->IsActive() && m_level != kLessonShop && m_level != kLessonSwap) return;
    if (m_messageOpen) return;
    // The start counts from 1 and wraps round: with 15 items, 14 goes to 15 and 15 goes back to 1.
    m_carouselStart = m_carouselStart % kUpgradeItems + 1;
    std::vector<int> items;
    // The view wraps too: with 15 items and a start of 14, k = 2 gives (13 + 2) % 15 = 0, the
    // first item of the order again.
    for (int k = 0; k < kVisibleIcons; ++k)
        items.push_back(m_itemOrder[static_cast<size_t>((m_carouselStart - 1 + k) % kUpgradeItems)]);
    ShowIcons(items);
}

void KDynamicShop::ScrollBack() {
    const std::shared_ptr<KLevelStepTutorial> tutorial = GetStepTutorial();
    if (tutorial && tutorial->IsActive() && m_level != kLessonShop && m_level != kLessonSwap) return;
    if (m_messageOpen) return;
    // The reverse of ScrollNext's step; 1 is caught first because subtracting would give 0, which
    // is outside the range the start may have.
    m_carouselStart = m_carouselStart == 1 ? kUpgradeItems : m_carouselStart - 1;
    std::vector<int> items;
    for (int k = 0; k < kVisibleIcons; ++k)
        items.push_back(m_itemOrder[static_cast<size_t>((m_carouselStart - 1 + k) % kUpgradeItems)]);
    ShowIcons(items);
}

// Takes either a key or finished text: what the string table knows is translated, and anything
// else, such as the unlock line put together by OnIconHover, is shown as it stands.
void KDynamicShop::SetDescription(const str& text) {
    if (!m_description) return;
    TStringTable* strings = Strings();
    m_description->SetText(strings && strings->HasString(text) ? strings->GetString(text) : text);
}

void KDynamicShop::OnIconHover(const std::shared_ptr<KItemUpgradeButton>& icon, bool leaving) {
    if (m_messageOpen) return;
    if (leaving) {
        SetDescription(str());
        return;
    }
    const std::shared_ptr<KItemUpgrade> item = icon ? icon->GetItem() : nullptr;
    if (!item) return;
    if (item->IsUnlocked()) {
        // The item's internal name goes in as a string key, and SetDescription turns it into the
        // text for the player.
        SetDescription(item->GetName());
        return;
    }
    str text = StringText("unlocked_on_level") + str::Printf(" %d", item->GetUnlockLevel());
    const int venue = VenueOfLevel(m_level);
    // An item that unlocks before the next venue shows its level. If the next venue starts at
    // level 14, an item for level 12 shows "12" after the label, while one for level 14 or later
    // shows the chapter line with the next venue's name.
    if (item->GetUnlockLevel() >= FirstLevelOfVenue(venue + 1))
        text = StringText("chapter") + str::Printf(" %d: ", venue + 1) +
               StringText(str::Printf("venue%d", venue + 1));
    SetDescription(text);
}

// Three layers above the lesson's popup: with that on layer 10 the message goes to 13, and without
// one to layer 3.
int KDynamicShop::MessageLayer() const {
    const std::shared_ptr<KLevelStepTutorial> tutorial = GetStepTutorial();
    const std::shared_ptr<KEntityDisplay> box = tutorial ? tutorial->GetPopup() : nullptr;
    return 3 + (box ? box->GetLayer() : 0);
}

// Raises both flags and disables the buttons before the popup opens; from then on hovering,
// scrolling, buying and taking from the bar return early. OnMessageClosed undoes the three steps.
void KDynamicShop::ShowShopMessage(const str& key) {
    m_messageOpen = true;
    SetMessagePopupOpen(true);
    SetControlsEnabled(false);
    const std::weak_ptr<KDynamicShop> weakSelf = GetSharedShop();
    m_messagePopup = ShowOkPopup(
        StringText(key), MessageLayer(), true,
        [weakSelf] {
            if (const std::shared_ptr<KDynamicShop> shop = weakSelf.lock()) shop->OnMessageClosed();
        },
        GetParent(), kScreenCentre);
}

// The popup was made as a child of the shop's parent, so it has to be removed there and not from
// the shop.
void KDynamicShop::OnMessageClosed() {
    m_messageOpen = false;
    SetMessagePopupOpen(false);
    if (const std::shared_ptr<KEntityDisplay> parent = GetParent()) parent->RemoveChild(m_messagePopup);
    m_messagePopup.reset();
    SetControlsEnabled(true);
}

// Nothing here closes the popup again: whichever answer is given must lower both flags and remove
// the popup, as FinishShopping and OnDoneCancelled do. The early return keeps a second press from
// putting one popup over another.
void KDynamicShop::ShowDoneConfirm(const str& text, std::function<void()> yes, std::function<void()> no) {
    if (m_messageOpen) return;
    m_messageOpen = true;
    SetMessagePopupOpen(true);
    SetControlsEnabled(false);
    m_confirmPopup =
        ShowYesNoPopup(text, MessageLayer(), true, std::move(yes), std::move(no), GetParent(), kScreenCentre);
}

// The "no" answer puts the shop back as it was before the press, with its purchases untouched.
void KDynamicShop::OnDoneCancelled() {
    m_messageOpen = false;
    SetMessagePopupOpen(false);
    if (const std::shared_ptr<KEntityDisplay> parent = GetParent()) parent->RemoveChild(m_confirmPopup);
    m_confirmPopup.reset();
    SetControlsEnabled(true);
}

// The "yes" answer ends the shopping part. The bar and its units stay, and because m_popup becomes
// null, OnMouseDown treats a click on the bar as taking a unit from now on.
void KDynamicShop::FinishShopping() {
    m_messageOpen = false;
    SetMessagePopupOpen(false);
    // The units can't be sold from here on, so their delete buttons go before the bar is used for
    // carrying.
    RemoveDeleteButtons();
    if (IsShopLessonActive()) {
        const std::shared_ptr<KLevelStepTutorial> tutorial = GetStepTutorial();
        // At its closing step the lesson moves on and is told that the shop is finished; leaving
        // at an earlier step ends the lesson instead. The tutorial can't be null here, as
        // IsShopLessonActive has tested it.
        if (tutorial->GetCurrentStepId() == str("click_done")) {
            tutorial->AdvanceStep();
            tutorial->SetShopFinished();
        } else {
            tutorial->End(false);
        }
    }
    // The casts bring popup and buttons to one common type, which the braced list needs.
    for (std::shared_ptr<KEntityDisplay> part : {std::static_pointer_cast<KEntityDisplay>(m_popup),
                                                 std::static_pointer_cast<KEntityDisplay>(m_doneButton),
                                                 std::static_pointer_cast<KEntityDisplay>(m_backButton),
                                                 std::static_pointer_cast<KEntityDisplay>(m_nextButton)})
        RemoveChild(part);
    m_popup.reset();
    m_doneButton.reset();
    m_backButton.reset();
    m_nextButton.reset();
    if (const std::shared_ptr<KEntityDisplay> parent = GetParent()) parent->RemoveChild(m_confirmPopup);
    m_confirmPopup.reset();
    // Hidden icons are removed as well. m_iconList keeps its weak pointers, and RefreshIconStates,
    // which TakeFromBar still calls during the level, skips those whose icon is gone.
    for (const std::weak_ptr<KItemUpgradeButton>& weak : m_iconList)
        if (const std::shared_ptr<KItemUpgradeButton> icon = weak.lock()) RemoveChild(icon);

    SetGamePaused(KTutorial::PeekInstance(), false);
    if (const std::shared_ptr<KStage> stage = GetOwner()) stage->ShowLevelIntro();
}

// The buttons are null before Init has made them and after FinishShopping, hence the test.
void KDynamicShop::SetControlsEnabled(bool enabled) {
    for (const std::shared_ptr<KButton>& button : {m_nextButton, m_backButton, m_doneButton})
        if (button) button->SetInputEnabled(enabled);
}

// An icon scrolled out of view keeps its last position, so without the test for visibility it
// could answer for the icon now shown there.
bool KDynamicShop::IsItemIconHit(int item, int x, int y) {
    const auto icon = std::dynamic_pointer_cast<KButton>(FindChild(IconName(item), 2));
    return icon && icon->IsVisible() && icon->HitTest(x, y);
}

// Looks at the popup's direct children only and answers for whichever of the buttons is under the
// point. Without an open confirm popup the answer is false.
bool KDynamicShop::IsConfirmButtonHit(int x, int y) {
    if (!m_confirmPopup || !m_confirmPopup->GetChildren()) return false;
    for (const auto& [layer, child] : *m_confirmPopup->GetChildren())
        if (const auto button = std::dynamic_pointer_cast<KButton>(child))
            if (button->IsVisible() && button->HitTest(x, y)) return true;
    return false;
}

// Puts the numbers back on the icons that showed the word for "try"; the bar itself is not
// touched. Both lists are emptied afterwards, so a second call changes nothing.
void KDynamicShop::RefreshBarCounts() {
    for (size_t j = 0; j < m_tryIcons.size(); ++j)
        if (const std::shared_ptr<KItemUpgradeButton> icon = m_tryIcons[j].lock())
            icon->SetPriceText(str::FromInt(m_tryPrices[j]));
    m_tryIcons.clear();
    m_tryPrices.clear();
}

// Anywhere but on the "done" button the answer is true, which marks the event as handled and so
// keeps it from the rest of the shop.
bool KDynamicShop::PassToDoneButtonOnly(int x, int y, bool press) {
    if (m_doneButton && m_doneButton->HitTest(x, y))
        return press ? m_doneButton->OnMouseDown(x, y) : m_doneButton->OnMouseMove(x, y);
    return true;
}

// Decides what a lesson step does with the mouse. A value is the final answer for the caller to
// return; nullopt means the event goes on as usual. The two note steps swallow it, a buying step
// lets it through only over the wanted icon, and the last step leaves just the "done" button.
std::optional<bool> KDynamicShop::ShopLessonAnswer(int step, int x, int y, bool press) {
    switch (step) {
    case kLessonFirstStep:
    case kShopStepSecondNote:
        return true;
    case kShopStepBuyStand:
        if (!IsItemIconHit(kUpgradeBronzeStand, x, y)) return true;
        break;
    case kShopStepBuySlippers:
        if (!IsItemIconHit(kUpgradeSlippers, x, y)) return true;
        break;
    case kShopStepDone:
        return PassToDoneButtonOnly(x, y, press);
    default:
        break;
    }
    return std::nullopt;
}

bool KDynamicShop::OnMouseMove(int x, int y) {
    const std::shared_ptr<KLevelStepTutorial> tutorial = GetStepTutorial();
    // A lesson that has been set aside no longer limits mouse moves.
    if (m_level == kLessonShop && tutorial && tutorial->IsActive() && !tutorial->IsSetAside()) {
        if (const std::optional<bool> answer = ShopLessonAnswer(tutorial->GetStep(), x, y, false))
            return *answer;
    }
    // Item numbers start at 1 and -1 means nothing is carried; the picture follows the mouse only
    // while both number and picture are there.
    if (m_carriedItem >= 0 && m_carriedIcon)
        m_carriedIcon->SetWorldPosition(TVec2(static_cast<float>(x), static_cast<float>(y)));
    TPlatform* platform = TPlatform::PeekInstance();
    if (platform && platform->IsFullScreen()) {
        // The bar takes precedence over icons at the same point. The first icon that accepts the
        // move ends the search, which leaves its description standing; if none accepts it, the
        // line below the loop clears the text.
        if (!m_messageOpen && m_popup && m_popup->IsVisible() && !(m_bar && m_bar->HitTest(x, y, 1)))
            for (const std::weak_ptr<KItemUpgradeButton>& weak : m_iconList)
                if (const std::shared_ptr<KItemUpgradeButton> icon = weak.lock();
                    icon && icon->OnMouseMove(x, y))
                    return true;
        SetDescription(str());
    }
    return false;
}

// Sorts a click in stages: first the limits of the lesson, then the bar, then the floor. A return
// of true means the click has been used up.
bool KDynamicShop::OnMouseDown(int x, int y) {
    const std::shared_ptr<KLevelStepTutorial> tutorial = GetStepTutorial();
    const std::shared_ptr<KStage> stage = GetOwner();
    bool pending = false;
    if (!tutorial || (!tutorial->IsActive() && !tutorial->IsSetAside())) {
        // Without a running lesson, a tutorial still waiting on the stage holds back clicks on the
        // bar, except while the popup is visible.
        pending = stage && stage->IsTutorialPending();
    } else if (tutorial->IsSetAside()) {
        // With 999 left only "done" reacts; with 1000 the click goes on as usual.
        if (m_budget < kSetAsideBudget) return PassToDoneButtonOnly(x, y, true);
    } else if (m_level == kLessonShop) {
        if (const std::optional<bool> answer = ShopLessonAnswer(tutorial->GetStep(), x, y, true))
            return *answer;
    }
    const bool onBar = m_bar && m_bar->HitTest(x, y, 1);
    // With the shop closed, a click beside the bar isn't the shop's, even while a unit is carried,
    // so it is handed back to the caller as unused.
    if (!m_popup && !onBar) return false;
    // The popup's existence chooses the meaning of the click: selling while it is there, picking
    // up once it is gone. If neither finds a unit under the mouse, the click goes on below.
    if (onBar && (!pending || (m_popup && m_popup->IsVisible())) &&
        (m_popup ? SellBackFromBar(x, y) : TakeFromBar(x, y)))
        return true;
    // A click on a cabinet, table, customer or the player goes to the stage, as does any click
    // while nothing is carried. Only a carried unit clicked over something else returns to the
    // bar.
    if (IsOverFloorTarget(x, y) || !m_carryingFromBar) return stage ? stage->OnMouseDown(x, y) : false;
    DropDraggedItem();
    return true;
}

// Picks one unit up from the bar, where the count drops at once and not when the unit is used. So
// DropDraggedItem has to add it again, while CancelDrag leaves it gone.
bool KDynamicShop::TakeFromBar(int x, int y) {
    gCursorKind = kCursorNormal;
    if (m_messageOpen || m_carryingFromBar) return false;
    auto taken = std::find_if(m_barEntries.begin(), m_barEntries.end(), [&](const auto& entry) {
        const std::shared_ptr<KGameSprite> icon = GetBarIcon(entry->GetName());
        return icon && icon->HitTest(x, y, 0);
    });
    if (taken == m_barEntries.end()) return false;

    // Copied out of the list because the erase below makes the iterator invalid, and the item is
    // still needed after it.
    const std::shared_ptr<KItemUpgrade> item = *taken;
    const str name = item->GetName();
    m_carriedItem = item->GetNumber();
    const int units = --m_unitsOfItem[name];
    // With three units, the bar's picture stays and shows 2, and a fresh picture of the item is
    // carried. With one unit the bar's own picture is carried instead.
    if (units > 0) {
        ShowUnits(GetBarIcon(name), units, false);
        m_carriedIcon = PictureOrBlank(str(KItemUpgradeButton::kIconFolder) + name);
    } else {
        // The last unit takes the bar's picture with it, and frees its slot at once.
        m_carriedIcon = GetBarIcon(name);
        // m_carriedIcon already holds the picture, so it outlives its removal from the bar and can
        // be attached to the shop below.
        m_bar->RemoveChild(m_carriedIcon);
        m_barEntries.erase(taken);
        // The slot has to be looked up before its entry is erased in the next line.
        m_slotFree[m_slotOfItem[name]] = true;
        m_slotOfItem.erase(name);
    }
    m_carryingFromBar = true;
    KShopDrag::SetDraggedItem(m_carriedItem);
    AddChild(m_carriedIcon, 0);
    m_carriedIcon->SetWorldPosition(TVec2(static_cast<float>(x), static_cast<float>(y)));
    ShowTargets(m_carriedItem);
    // Buying isn't the only thing that refreshes the icons: this keeps those still alive in line
    // with the budget during the drag.
    RefreshIconStates();
    return true;
}

void KDynamicShop::ShowTargets(int item) {
    SetTargetsShown(item, true);
}

void KDynamicShop::HideTargets(int item) {
    SetTargetsShown(item, false);
}

// Shows or hides the mark on whatever the item can be used on. ShowTargets and HideTargets both
// come here, so a new kind of target needs its two calls in one place only.
void KDynamicShop::SetTargetsShown(int item, bool shown) {
    const std::shared_ptr<KStage> stage = GetOwner();
    if (!stage) return;
    switch (UpgradeTargetOf(item)) {
    case eUpgradeTarget::kPlayer:
        if (shown)
            stage->ShowPlayerHighlight();
        else
            stage->HidePlayerHighlight();
        break;
    case eUpgradeTarget::kChairs:
        if (shown)
            stage->HighlightTables(item);
        else
            stage->UnhighlightTables();
        break;
    case eUpgradeTarget::kCustomers:
        if (const std::shared_ptr<KLevelCustomers>& customers = stage->GetCustomerHandler()) {
            if (shown)
                customers->ShowUpgradeTargets();
            else
                customers->HideUpgradeTargets();
        }
        break;
    case eUpgradeTarget::kShowcases:
        if (shown)
            stage->HighlightCabinets(item >= kUpgradeOneJewel);
        else
            stage->UnhighlightCabinets();
        break;
    case eUpgradeTarget::kNone:
        break;
    }
}

// Ends the drag without returning the unit: TakeFromBar has already counted it off, so after this
// it is gone.
void KDynamicShop::CancelDrag() {
    if (m_carriedIcon) RemoveChild(m_carriedIcon);
    m_carriedIcon.reset();
    // Must come before the reset in the next line, since the carried item tells which targets to
    // unmark.
    HideTargets(m_carriedItem);
    m_carriedItem = -1;
    m_carryingFromBar = false;
    KShopDrag::SetDraggedItem(m_carriedItem);
}

// Puts the carried unit back into the bar free of charge and ends the drag. If others of its kind
// are still there, their count goes from 1 to 2, say; otherwise it gets a new picture, possibly in
// another slot, as its own was freed. With nothing carried the name becomes "item-1", no record is
// found, and only the drag state is cleared.
void KDynamicShop::DropDraggedItem() {
    if (m_carriedIcon) RemoveChild(m_carriedIcon);
    m_carriedIcon.reset();
    const int item = m_carriedItem;
    const std::shared_ptr<KItemUpgrade> record = FindItemByName(ItemName(item));
    if (record) {
        const bool inBar = IsInBar(record);
        // The last argument leaves out the delete button when a new picture has to be made.
        AddToBar(item - 1, inBar, true, !inBar);
    }
    HideTargets(item);
    m_carriedItem = -1;
    m_carryingFromBar = false;
    KShopDrag::SetDraggedItem(m_carriedItem);
}

// True over anything a unit could be used on, whatever item is being carried; OnMouseDown uses it
// to leave such clicks to the stage.
bool KDynamicShop::IsOverFloorTarget(int x, int y) const {
    const std::shared_ptr<KStage> stage = GetOwner();
    if (!stage) return false;
    if (const std::shared_ptr<KMap>& map = stage->GetMap())
        for (const int type : {KMapObject::kTypeCabinet, KMapObject::kTypeTable, KMapObject::kTypeCustomer})
            if (map->GetMapObjectAt(type, x, y)) return true;
    const std::shared_ptr<KLevelPlayer>& player = stage->GetPlayerHandler();
    return player && player->HitTestCharacter(x, y);
}

// Tests the item's picture in the bar, not its icon in the shop, which is IsItemIconHit's task. An
// item without units in the bar is not hit.
bool KDynamicShop::IsItemButtonHit(int item, int x, int y) const {
    const str name = ItemName(item);
    for (const std::shared_ptr<KItemUpgrade>& entry : m_barEntries)
        if (entry->GetName() == name) {
            const std::shared_ptr<KGameSprite> icon = GetBarIcon(name);
            return icon && icon->HitTest(x, y, 0);
        }
    return false;
}

void KDynamicShop::SaveLastLevelUpgrades() {
    // A unit still carried when the level ends goes back to the bar first, so that it is kept.
    if (m_carriedItem >= 0) DropDraggedItem();
    str text;
    // Runs from the last entry to the first, testing k before lowering it so that the unsigned
    // index can't pass below 0. Two units of item 8 bought before one of item 3 give "3,1-8,2".
    for (size_t k = m_barEntries.size(); k-- > 0;) {
        const std::shared_ptr<KItemUpgrade>& entry = m_barEntries[k];
        text = text + str::Printf("%d,%d", entry->GetNumber(), GetUnitsOfItem(entry->GetName()));
        if (k != 0) text = text + "-";
    }
    // An empty bar stores an empty text, which replaces what an earlier level had left.
    if (TWindowScript* script = TWindowManager::PeekScript())
        script->SetGlobalString(kRememberedUpgrades, text);
}

// Turns "3,1-8,2" into 3 -> 1 and 8 -> 2. The map sorts by item number, so the restored bar
// follows the numbers and not the order of purchase, and of two entries for one item the first
// counts.
std::map<int, int> KDynamicShop::ParseRememberedUpgrades(const str& remembered) {
    std::map<int, int> entries;
    std::string text = remembered.CStr();
    while (!text.empty()) {
        const size_t dash = text.find('-');
        std::string entry;
        // When no dash is left, or the text starts with one, the whole rest becomes the last entry
        // and the loop ends. A leading dash makes the number 0, which RestoreLastLevelUpgrades
        // skips.
        if (dash == std::string::npos || dash < 1) {
            entry = text;
            text.clear();
        } else {
            entry = text.substr(0, dash);
            text.erase(0, dash + 1);
        }
        const size_t comma = entry.find(',');
        const int number = LeadingNumber(entry);
        // Without a comma the number serves as the count too, so "4" stands for four units of item
        // 4.
        const int count = comma == std::string::npos ? number : LeadingNumber(entry.substr(comma + 1));
        entries.emplace(number, count);
    }
    return entries;
}

void KDynamicShop::RestoreLastLevelUpgrades() {
    TWindowScript* script = TWindowManager::PeekScript();
    if (!script) return;
    // Cleared before it is read, so that nothing is restored in this level.
    if (m_level == kForgetUpgradesLevel) script->SetGlobalString(kRememberedUpgrades, str());
    const str text = script->GetGlobalString(kRememberedUpgrades);
    int items = 0;
    for (const auto& [number, count] : ParseRememberedUpgrades(text)) {
        // The range tests stand before the access to m_items, which relies on them. The count of
        // accepted items stops at kBarSlots, as each kind of item takes one slot.
        if (number < 1 || number > kUpgradeItems || count < 1 || count > kMaxUnits || items == kBarSlots ||
            !m_items[static_cast<size_t>(number - 1)]) {
            TraceLog(str::Printf("The remembered upgrades skip item %d with %d units (\"%s\").", number,
                                 count, text.CStr()));
            continue;
        }
        ++items;
        // The first unit claims a slot and makes the picture, the others raise its count. They
        // cost nothing here, yet they get a delete button and can be sold like bought ones.
        for (int i = 0; i < count; ++i)
            AddToBar(number - 1, i > 0, true, false);
    }
}

void KDynamicShop::OnIconPressed(const std::shared_ptr<KItemUpgradeButton>& icon) {
    if (!icon) return;
    if (m_level == kLessonShop) {
        const std::shared_ptr<KLevelStepTutorial> tutorial = GetStepTutorial();
        if (tutorial && tutorial->IsActive()) {
            const str step = tutorial->GetCurrentStepId();
            // A buying step of the lesson accepts only its own item; a press on another icon is
            // dropped without a message.
            if (step == str("buy_8") && icon->GetName() != IconName(kUpgradeBronzeStand)) return;
            if (step == str("buy_3") && icon->GetName() != IconName(kUpgradeSlippers)) return;
        }
    }
    if (m_messageOpen) return;
    const std::shared_ptr<KItemUpgrade> record = icon->GetItem();
    if (!record) return;
    m_pressedIndex = record->GetNumber() - 1;
    // An item already in the bar needs no new slot, so a full bar stops only new kinds of items.
    if (IsInBar(record))
        TryBuy(m_pressedIndex, true);
    else if (m_barEntries.size() >= static_cast<size_t>(kBarSlots))
        ShowShopMessage("notenoughspace");
    else
        TryBuy(m_pressedIndex, false);
}

// Checks what AddToBar leaves unchecked, the limit of units and the cash. The limit comes first,
// so a player who has neither room nor money reads the message about the limit.
void KDynamicShop::TryBuy(int index, bool addToExisting) {
    if (index < 0 || index >= static_cast<int>(m_items.size()) || !m_items[static_cast<size_t>(index)])
        return;
    const std::shared_ptr<KItemUpgrade>& record = m_items[static_cast<size_t>(index)];
    if (GetUnitsOfItem(record->GetName()) >= kMaxUnits) {
        ShowShopMessage("cantbuymorethannineupg");
        return;
    }
    // As the game has always had it: no cash check while any step tutorial is active, so the
    // budget may go below 0.
    const std::shared_ptr<KLevelStepTutorial> tutorial = GetStepTutorial();
    if (!(tutorial && tutorial->IsActive()) && m_budget < EffectivePrice(*record)) {
        ShowShopMessage("notenoughcash");
        return;
    }
    AddToBar(index, addToExisting, false, false);
}

// The one place where units enter the bar: purchases, restored units and dropped ones come through
// here. It tests neither cash nor kMaxUnits, which is up to the caller. With free set the budget
// stays as it is.
void KDynamicShop::AddToBar(int index, bool addToExisting, bool free, bool noDeleteButton) {
    if (index < 0 || index >= static_cast<int>(m_items.size()) || !m_items[static_cast<size_t>(index)])
        return;
    const std::shared_ptr<KItemUpgrade> record = m_items[static_cast<size_t>(index)];
    const int price = EffectivePrice(*record);
    const str name = record->GetName();
    int slot = 0;
    // A request to add to an existing stack still makes a new picture if the item isn't in the
    // bar.
    if (addToExisting && IsInBar(record)) {
        const int units = ++m_unitsOfItem[name];
        ShowUnits(GetBarIcon(name), units, true);
        slot = m_slotOfItem[name];
    } else {
        slot = FindFreeBarSlot();
        // Leaves before anything has been counted or charged, so a full bar changes nothing.
        if (slot < 0) return;
        m_barEntries.push_back(record);
        m_slotFree[slot] = false;
        m_slotOfItem[name] = slot;
        // Raises the count from 0 to 1, in line with the "1" that MakeBarIcon writes on a new
        // picture.
        ++m_unitsOfItem[name];
        MakeBarIcon(record, slot, !noDeleteButton);
    }
    PlaySound(kPurchaseSound, false);

    const std::shared_ptr<KLevelStepTutorial> tutorial = GetStepTutorial();
    const bool lessonFree = tutorial && tutorial->IsActive() && !tutorial->IsSetAside() &&
                            m_level == kLessonShop && IsFreeLessonItem(index + 1);
    if (free || lessonFree) {
        // Remembered so that SellBackFromBar gives no money for the last unit of a lesson item.
        if (tutorial && tutorial->IsActive()) m_tutorialPurchase = true;
        // From the second bronze stand on, RefreshIconStates keeps that icon disabled for as long
        // as the lesson is active.
        if (GetUnitsOfItem(ItemName(kUpgradeBronzeStand)) >= 2) {
            m_lessonStandLocked = true;
            RefreshIconStates();
        }
    } else {
        m_budget -= price;
        // The handler's spent sum and budget move by the same price as m_budget; SellBackFromBar
        // reverses exactly these changes.
        if (const std::shared_ptr<KEconomyHandler> economy = GetEconomy()) {
            economy->SetSpent(economy->GetSpent() + price);
            economy->SetBudget(economy->GetBudget() - price);
        }
        RefreshIconStates();
        ShowBudget();
    }
    if (tutorial && IsFreeLessonItem(index + 1)) tutorial->AdvanceStep();
    // A unit dropped back during the level finds no popup, so it causes no effect and touches no
    // buttons.
    if (m_popup && m_popup->IsVisible()) {
        SetControlsEnabled(true);
        StartBarEffect(slot);
    }
}

std::shared_ptr<KGameSprite> KDynamicShop::MakeBarIcon(const std::shared_ptr<KItemUpgrade>& item, int slot,
                                                       bool deleteButton) {
    std::shared_ptr<KGameSprite> icon =
        PictureOrBlank(str(KItemUpgradeButton::kIconFolder) + item->GetName());
    // GetBarIcon finds the picture by this name, and with it the counting, selling and hit tests.
    icon->SetName(item->GetName());
    m_bar->AddChild(icon, 0);
    icon->SetPosition(SpecificationPosition(BarSlotPlacement(slot)));
    // Without this button SellBackFromBar accepts a click anywhere on the picture.
    if (deleteButton) {
        auto button = std::make_shared<KButton>("buttons/upgrades/deleteupgrade/buttonup",
                                                "buttons/upgrades/deleteupgrade/buttonrollover",
                                                "buttons/upgrades/deleteupgrade/buttondown", str(), str(),
                                                false, true, true, true, true, TVec2(0, 0));
        icon->AddChild(button, 0);
        button->ApplyDrawSpec(kDeleteButton);
        button->CreateGraphics();
        // Held weakly, as the button belongs to its picture and goes with it when the last unit
        // leaves the bar.
        m_deleteButtons.push_back(button);
    }
    // The badge is only decoration: if its picture is missing, the number is shown without it.
    if (std::shared_ptr<KGameSprite> badge = CreateSprite(kUnitsBadge)) {
        icon->AddChild(badge, 0);
        badge->SetPosition(TVec2(20, 20));
    }
    std::shared_ptr<KGameTextSprite> units =
        CreateTextSprite(str(), FontSerif, 18, 1, true, 1, 0, 0, 200, 408, kUnitsColour, kUnitsShadowColour);
    units->SetText("1");
    icon->AddChild(units, 0);
    units->ApplyDrawSpec(kUnitsText);
    return icon;
}

void KDynamicShop::ShowUnits(const std::shared_ptr<KGameSprite>& barIcon, int units, bool reattach) {
    if (!barIcon) return;
    const auto text = std::dynamic_pointer_cast<KGameTextSprite>(barIcon->FindChild(kUnitsText, 2));
    if (!text) return;
    // The local pointer keeps the text alive between its removal and its return. Once added again,
    // it has to be placed anew by its specification.
    if (reattach) barIcon->RemoveChild(text);
    // A stack is not shown with less than 1, whatever count comes in.
    text->SetText(str::FromInt(std::max(units, 1)));
    if (reattach) {
        barIcon->AddChild(text, 0);
        text->ApplyDrawSpec(kUnitsText);
    }
}

// Plays the effect at the slot the unit went to; if the effect can't be made, the purchase stands
// without it.
void KDynamicShop::StartBarEffect(int slot) {
    m_barEffect = CreateFxSpriteTimed(kBarEffect, kBarEffectTime, true, 0, false, GetSharedShop(),
                                      SpecificationPosition(BarSlotPlacement(slot)), nullptr);
    const std::shared_ptr<TFxSprite> effect = m_barEffect ? m_barEffect->GetFx() : nullptr;
    if (!effect) return;
    // The effect's own count of particles, set as its script would: the global first, then the count.
    TLuaParticleSystem& system = effect->GetSystem();
    if (lua_State* state = system.GetLuaState()) {
        // lua_setglobal takes the pushed number off again, so the script's stack is left as it
        // was.
        lua_pushnumber(state, kBarEffectParticles);
        lua_setglobal(state, "gNumParticles");
    }
    system.SetNumParticles(kBarEffectParticles);
}

// Has to follow each change of the budget or of the stand's lock, because the icons don't watch
// these themselves.
void KDynamicShop::RefreshIconStates() {
    for (const std::weak_ptr<KItemUpgradeButton>& weak : m_iconList) {
        const std::shared_ptr<KItemUpgradeButton> icon = weak.lock();
        if (!icon) continue;
        const std::shared_ptr<KItemUpgrade> item = icon->GetItem();
        bool enabled = false;
        if (IsShopLessonActive() && item && item->GetName() == ItemName(kUpgradeBronzeStand) &&
            m_lessonStandLocked)
            enabled = false;
        else
            enabled = item && item->IsUnlocked() && m_budget - EffectivePrice(*item) >= 0;
        icon->SetInputEnabled(enabled);
        if (enabled)
            icon->Enable();
        else
            icon->Disable();
    }
}

// The answer -1 means a full bar; 0 is not a slot either, as they count from 1.
int KDynamicShop::FindFreeBarSlot() const {
    for (const auto& [slot, free] : m_slotFree)
        if (free) return slot;
    return -1;
}

// Compares names and not pointers, the same key that the counts and slots use.
bool KDynamicShop::IsInBar(const std::shared_ptr<KItemUpgrade>& item) const {
    if (!item) return false;
    const str name = item->GetName();
    return std::any_of(
        m_barEntries.begin(), m_barEntries.end(),
        [&name](const std::shared_ptr<KItemUpgrade>& entry) { return entry->GetName() == name; });
}

// Skips the null records that Init stores for missing items, so a result can be used without a
// further test.
std::shared_ptr<KItemUpgrade> KDynamicShop::FindItemByName(const str& name) const {
    for (const std::shared_ptr<KItemUpgrade>& item : m_items)
        if (item && item->GetName() == name) return item;
    return nullptr;
}

// Asks each button for its parent, since the buttons hang on the single bar pictures and not on
// the shop. Buttons that went with a sold picture no longer lock and are passed over.
void KDynamicShop::RemoveDeleteButtons() {
    for (const std::weak_ptr<KButton>& weak : m_deleteButtons)
        if (const std::shared_ptr<KButton> button = weak.lock())
            if (const std::shared_ptr<KEntityDisplay> parent = button->GetParent())
                parent->RemoveChild(button);
    m_deleteButtons.clear();
}

// The answer 0 means that the item has no slot. A plain search is used because the index operator
// would add an entry for an unknown name.
int KDynamicShop::GetSlotOfItem(const str& name) const {
    const auto found = m_slotOfItem.find(name);
    return found == m_slotOfItem.end() ? 0 : found->second;
}

int KDynamicShop::GetUnitsOfItem(const str& name) const {
    const auto found = m_unitsOfItem.find(name);
    return found == m_unitsOfItem.end() ? 0 : found->second;
}

// Null when there is no bar or the item has no picture in it; ShowUnits accepts such a null.
std::shared_ptr<KGameSprite> KDynamicShop::GetBarIcon(const str& name) const {
    return m_bar ? std::dynamic_pointer_cast<KGameSprite>(m_bar->FindChild(name, 2)) : nullptr;
}

// Sells one unit of the item whose delete button was clicked, or whose picture was clicked if it
// has no button. It undoes what AddToBar did: count, money, and with the last unit the picture and
// the slot.
bool KDynamicShop::SellBackFromBar(int x, int y) {
    gCursorKind = kCursorNormal;
    if (m_messageOpen) return false;
    auto taken = m_barEntries.end();
    for (auto entry = m_barEntries.begin(); entry != m_barEntries.end() && taken == m_barEntries.end();
         ++entry) {
        const std::shared_ptr<KGameSprite> icon = GetBarIcon((*entry)->GetName());
        if (!icon || !icon->HitTest(x, y, 0)) continue;
        const auto button = std::dynamic_pointer_cast<KButton>(icon->FindChild(kDeleteButton, 2));
        if (!button) {
            taken = entry;
            continue;
        }
        const TVec2 at = button->GetWorldPosition();
        const std::shared_ptr<KGameSprite>& shown = button->GetSprite();
        const std::shared_ptr<TTexture> texture =
            shown && shown->GetSprite() ? shown->GetSprite()->GetTexture() : nullptr;
        const float w = texture ? static_cast<float>(texture->GetWidth()) : 0.0f;
        const float h = texture ? static_cast<float>(texture->GetHeight()) : 0.0f;
        // The box reaches from the button's position to the left and up by the picture's size,
        // with a margin. At (300, 200) with a 20 x 20 picture it covers x from 270 to below 310
        // and y from 165 to below 210. Without a texture a box of 20 x 25 remains.
        const float left = at.x - w - 10, top = at.y - h - 15, right = at.x + 10, bottom = at.y + 10;
        if (x >= left && x < right && y >= top && y < bottom) taken = entry;
    }
    if (taken == m_barEntries.end()) return false;

    // Taken before the erase below, which makes the iterator invalid.
    const std::shared_ptr<KItemUpgrade> item = *taken;
    const str name = item->GetName();
    const int units = --m_unitsOfItem[name];
    const int price = EffectivePrice(*item);
    // The lesson's last free unit of the bronze stand or the slippers goes back for nothing; every
    // other unit is refunded at today's price, free ones included.
    const bool lessonUnit = m_tutorialPurchase && units == 0 && IsFreeLessonItem(item->GetNumber());
    // Of two bronze stands got free in the lesson, the first one sold brings its price and the
    // second brings nothing.
    if (!lessonUnit) {
        m_budget += price;
        if (const std::shared_ptr<KEconomyHandler> economy = GetEconomy()) {
            economy->SetSpent(economy->GetSpent() - price);
            economy->SetBudget(economy->GetBudget() + price);
        }
        ShowBudget();
    }
    if (units > 0) {
        ShowUnits(GetBarIcon(name), units, false);
    } else {
        m_bar->RemoveChild(GetBarIcon(name));
        m_barEntries.erase(taken);
        // As in TakeFromBar, the slot is marked free before the entry that names it is erased.
        m_slotFree[m_slotOfItem[name]] = true;
        m_slotOfItem.erase(name);
    }
    // The refund may bring items back within the budget, so the icons are judged again.
    RefreshIconStates();
    return true;
}

} // namespace TS50
