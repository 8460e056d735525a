/*
 * Drives one icon of the upgrade shop by swapping state pictures and adding or removing children
 * on top of the button. Init builds the pictures once and, for an unlocked item, the price label
 * and tags; Disable then strips the icon to a greyed picture and a lock, and Enable rebuilds the
 * pictures from the stored names and puts label and tags back. The item is held weakly, so methods
 * that need it look it up again and cope with its absence. Mouse handling also depends on the
 * shop's process-wide message flag.
 */
#include "game/meta/shop/KItemUpgradeButton.h"

#include "core/base/TVec4.h"
#include "core/render/TDrawState.h"
#include "game/framework/CursorKind.h"
#include "game/framework/KGameState.h"
#include "game/meta/shop/KDynamicShop.h"
#include "game/progress/KItemUpgrade.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "game/sprites/TextCreation.h"

#include <vector>

namespace TS50 {

namespace {

const TVec4 kPriceColour(48 / 255.0f, 2 / 255.0f, 28 / 255.0f, 1.0f);
const TVec4 kPriceShadowColour(58 / 255.0f, 28 / 255.0f, 8 / 255.0f, 1.0f);
constexpr int kPriceSize = 24;
constexpr int kPriceFlags = 1;

// The discount is an amount, not a percentage: price 50 with discount 10 gives 40.
int EffectivePrice(const KItemUpgrade& item) {
    return item.IsOnSale() ? item.GetPrice() - item.GetSaleDiscount() : item.GetPrice();
}

} // namespace

KItemUpgradeButton::KItemUpgradeButton(const str& up, const str& over, const str& down, const str& released,
                                       const str& disabled, const TVec2& position)
    : KButton(up, over, down, released, disabled, false, true, true, true, true, position), m_names{
                                                                                                up, over,
                                                                                                down,
                                                                                                released} {
    ResetStateImageOrigins();
}

// The flag is shared by the whole process, so destroying a single icon clears it for the others
// too.
KItemUpgradeButton::~KItemUpgradeButton() {
    KDynamicShop::SetMessagePopupOpen(false);
}

void KItemUpgradeButton::Init() {
    CreateGraphics();
    const std::shared_ptr<KItemUpgrade> item = GetItem();
    // Returning here leaves the price label empty, which SetPriceText and Enable both check for.
    if (!item || !item->IsUnlocked()) {
        ShowLock();
        SetInputEnabled(false);
        return;
    }
    if (item->IsNew()) ShowNewTag();
    const int price = EffectivePrice(*item);
    if (item->IsOnSale()) ShowSaleTag();
    m_priceLabel = CreateTextSprite(str(), kPriceFont, kPriceSize, kPriceFlags, false, 1, 0, 0, 200, 408,
                                    kPriceColour, kPriceShadowColour);
    m_priceLabel->SetText(str::FromInt(price));
    AddChild(m_priceLabel, 0);
    m_priceLabel->ApplyDrawSpec("upgrade_icon_price_text");
}

void KItemUpgradeButton::SetPriceText(const str& text) {
    if (m_priceLabel) m_priceLabel->SetText(text);
}

void KItemUpgradeButton::Disable() {
    const std::shared_ptr<KItemUpgrade> item = GetItem();
    const str name = item ? item->GetName() : str();
    SetAllStateImages(CreateSprite(str(kIconFolder) + name + "disable"));
    ResetStateImageOrigins();
    // Has to follow SetAllStateImages, which removes every child, an earlier lock included.
    ShowLock();
    SetInputEnabled(false);
}

void KItemUpgradeButton::Enable() {
    // The range may span at most four states, because m_names has four entries.
    for (int state = kUp; state <= kClicked; ++state) {
        if (!GetImage(state)) continue;
        const str& name = m_names[state - kUp];
        SetImage(state, CreateSprite(name.IsEmpty() ? m_names[0] : name));
        // Replacing the stored up picture does not by itself change what is on screen, so a button
        // already showing one is switched here.
        if (state == kUp && GetSprite()) ShowImage(GetImage(kUp));
    }
    if (m_lock) {
        RemoveChild(m_lock);
        // Unlike the tags, the lock is dropped entirely, so the next ShowLock creates a new one.
        m_lock.reset();
    }
    GetButtonState()->HandleEvent(kEventEnable);
    SetInputEnabled(true);
    // The label object survived Disable with its last text; the price is not computed again here.
    if (m_priceLabel) AddChild(m_priceLabel, 0);
    const std::shared_ptr<KItemUpgrade> item = GetItem();
    if (item && item->IsOnSale()) ShowSaleTag();
    if (item && item->IsNew()) ShowNewTag();
    // The pictures made in the loop are new sprites, so their origins must be set again.
    ResetStateImageOrigins();
}

void KItemUpgradeButton::ShowOverlay(std::shared_ptr<KGameSprite>& overlay, const char* image,
                                     const char* placement) {
    if (!overlay) {
        overlay = CreateSprite(image);
        // The member stays empty on failure, so the next call tries again.
        if (!overlay) return;
        overlay->ApplyDrawSpec(placement);
    }
    AddChild(overlay, 0);
}

void KItemUpgradeButton::ShowSaleTag() {
    ShowOverlay(m_saleTag, "elements/upgrades/tagsale", "tag_sale");
}

void KItemUpgradeButton::ShowLock() {
    ShowOverlay(m_lock, "buttons/upgrades/iconitems/lock", "lock_upg");
}

void KItemUpgradeButton::ShowNewTag() {
    ShowOverlay(m_newTag, "elements/upgrades/tagnew", "tag_new");
}

void KItemUpgradeButton::ResetStateImageOrigins() {
    for (int state = kUp; state < kStateCount; ++state)
        if (const std::shared_ptr<KGameSprite>& image = GetImage(state); image && image->GetSprite()) {
            TDrawState& drawState = image->GetDrawState();
            drawState.origin = TVec2(0, 0);
            drawState.flags |= TDrawState::kOriginAtPivot;
        }
}

void KItemUpgradeButton::SetAllStateImages(const std::shared_ptr<KGameSprite>& image) {
    for (int state = kUp; state < kStateCount; ++state)
        SetImage(state, image);
    const bool shown = static_cast<bool>(GetSprite());
    // Children are copied first because RemoveChild alters the container being walked.
    std::vector<std::shared_ptr<KEntityDisplay>> children;
    for (const auto& [layer, child] : *GetChildren())
        children.push_back(child);
    for (const std::shared_ptr<KEntityDisplay>& child : children)
        RemoveChild(child);
    if (shown) ShowImage(image);
}

bool KItemUpgradeButton::OnMouseDown(int x, int y) {
    if (KDynamicShop::IsMessagePopupOpen()) return false;
    return KButton::OnMouseDown(x, y);
}

bool KItemUpgradeButton::OnMouseUp(int x, int y) {
    if (KDynamicShop::IsMessagePopupOpen()) return false;
    return KButton::OnMouseUp(x, y);
}

bool KItemUpgradeButton::OnMouseMove(int x, int y) {
    const std::shared_ptr<KGameState>& state = GetButtonState();
    if (!HitTest(x, y) || KDynamicShop::IsMessagePopupOpen()) {
        // A pressed icon stays pressed when the pointer slides off; only its hover mark goes.
        if (state->GetCurrent() != kPressed) state->HandleEvent(kEventOut);
        SetHovered(false);
        return false;
    }
    state->HandleEvent(kEventOver);
    // The state is read after the event, so the cursor matches the new state.
    switch (state->GetCurrent()) {
    case kOver:
        gCursorKind = kCursorOver;
        break;
    case kPressed:
        gCursorKind = kCursorPress;
        break;
    case kDisabled:
        gCursorKind = kCursorNormal;
        break;
    default:
        break;
    }
    return true;
}

} // namespace TS50
