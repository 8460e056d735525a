/*
 * Builds and repaints one button of the town's shop list and passes its mouse events on to that
 * list. The constructor fixes only the background and the flags; Setup must follow, because it
 * stores the row and column that GetNumber, ShowUnaffordable and the picture's name depend on.
 * Later changes do not rebuild the button: the list changes the flags through the setters and
 * calls ShowSold or ShowUnaffordable for what the player sees. The list is held weakly, so a
 * button that outlives it can still answer the mouse.
 */
#include "game/meta/town/KJewelButton.h"

#include "core/render/TDrawState.h"
#include "core/sprite/TSprite.h"
#include "game/framework/GameStrings.h"
#include "game/meta/town/KTownItemList.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "game/sprites/TextCreation.h"

namespace TS50 {

namespace {

const char* const kItemBackground = "elements/metastructure/itembackgroundanchor";
const char* const kJewelBackground = "elements/metastructure/itembackgroundbuyable";
const char* const kItemHighlight = "elements/metastructure/itembackgroundanchorhl";
const char* const kJewelHighlight = "elements/metastructure/itembackgroundbuyablehl";
const char* const kForeground = "elements/metastructure/itemforeground";
const char* const kGreyForeground = "elements/metastructure/disable/itemforeground";
const char* const kSoldImage = "elements/metastructure/sold";
const char* const kPictureName = "mstr_item";

const TVec4 kPriceColour(48 / 255.0f, 2 / 255.0f, 28 / 255.0f, 1.0f);
const TVec4 kPriceShadow(58 / 255.0f, 28 / 255.0f, 8 / 255.0f, 1.0f);
constexpr int kPriceSize = 20;

// The constructor passes this one picture for all five button states, so the background stays the
// same on hover and press; the separate highlight sprite shows the hover instead.
str ImageOf(const str& kind) {
    return kind == "A" ? kItemBackground : kJewelBackground;
}

} // namespace

void AnchorTopLeft(const std::shared_ptr<KGameSprite>& sprite) {
    if (!sprite) return;
    TDrawState& state = sprite->GetDrawState();
    state.origin = TVec2(0, 0);
    state.flags |= TDrawState::kOriginAtPivot;
}

KJewelButton::KJewelButton(const str& kind, int price, bool affordable, bool sold, const TVec2& position,
                           std::weak_ptr<KTownItemList> list)
    : KButton(ImageOf(kind), ImageOf(kind), ImageOf(kind), ImageOf(kind), ImageOf(kind), false, affordable,
              true, true, true, position),
      m_kind(kind), m_price(price), m_affordable(affordable), m_sold(sold), m_list(std::move(list)) {
    for (int state = kUp; state < kStateCount; ++state)
        AnchorTopLeft(GetImage(state));
}

KJewelButton::~KJewelButton() = default;

// Venue 2 in grey gives "elements/metastructure/venue2/disable/mtstr_items".
str KJewelButton::ItemSheet(int venue, bool grey) {
    return str::Printf("elements/metastructure/venue%d/%smtstr_items", venue, grey ? "disable/" : "");
}

// In column 2 the item is 2 and its jewels in rows 1 to 3 are 10, 11 and 12. Before Setup both row
// and column are 0.
int KJewelButton::GetNumber() const {
    return IsItem() ? m_column : 4 * m_column + m_row + 1;
}

// Changes the flag and the input only; the grey look comes from Setup or ShowUnaffordable.
void KJewelButton::SetAffordable(bool affordable) {
    m_affordable = affordable;
    SetInputEnabled(affordable);
}

void KJewelButton::Setup(int row, int column, int venue) {
    m_row = row;
    m_column = column;
    CreateGraphics();
    // A sold item stays in colour even when its price is out of reach, and a jewel is never built
    // grey.
    const bool grey = IsItem() && !m_affordable && !m_sold;
    // The sheet has four frames for each column, counted from 1: column 2 uses 9 for the item and
    // 10 to 12 for its jewels.
    m_picture = CreateSpriteFromMap(ItemSheet(venue, grey), 4 * column + row + 1);
    const str name = str::FromInt(GetNumber());
    SetName(name);
    if (m_picture) {
        // KTownItemList::PlaceJewel looks the picture up by this name when a bought jewel replaces
        // the item's picture.
        m_picture->SetName(str(kPictureName) + name);
        AddChild(m_picture, 0);
    }
    if (IsItem()) {
        m_foreground = CreateSprite(grey ? kGreyForeground : kForeground);
        if (m_foreground) {
            AnchorTopLeft(m_foreground);
            AddChild(m_foreground, 0);
        }
        if (m_picture) m_picture->SetPosition(0, 0);
        m_highlight = CreateSprite(kItemHighlight);
        if (m_highlight) {
            m_highlight->SetName(kHighlightName);
            AnchorTopLeft(m_highlight);
            m_highlight->SetVisible(false);
            AddChild(m_highlight, 0);
        }
        auto price = CreateTextSprite(str::FromInt(m_price), FontSerif, kPriceSize, 1, false, 1, 0, 0, 200,
                                      408, kPriceColour, kPriceShadow);
        AddChild(price, 0);
        price->ApplyDrawSpec("starstext");
        if (m_sold) ShowSold();
        return;
    }
    // A jewel stays hidden until the list calls ShowItemJewels for its item.
    SetVisible(false);
    m_highlight = CreateSprite(kJewelHighlight);
    if (m_highlight) {
        m_highlight->SetName(kHighlightName);
        AnchorTopLeft(m_highlight);
        m_highlight->SetVisible(false);
        AddChild(m_highlight, -1);
    }
}

void KJewelButton::ShowSold() {
    // A rebuilt list asks again on every visit of the town; one ribbon is enough.
    if (m_soldMarker) return;
    // The marker stays null if the sprite cannot be made, so the next call tries again.
    m_soldMarker = CreateSprite(kSoldImage);
    if (!m_soldMarker) return;
    AddChild(m_soldMarker, 0);
    m_soldMarker->ApplyDrawSpec("pos_sold");
}

// Swaps the textures of sprites already in place, so names, positions and child order stay as
// Setup left them. Frame 4 * column + 1 is the item's own, so this fits row 0 only. A sold item
// keeps its coloured frame.
void KJewelButton::ShowUnaffordable(int venue) {
    if (m_picture && m_picture->GetSprite()) {
        const std::shared_ptr<KGameSprite> grey =
            CreateSpriteFromMap(ItemSheet(venue, true), 4 * m_column + 1);
        if (grey && grey->GetSprite()) m_picture->GetSprite()->SetTexture(grey->GetSprite()->GetTexture());
    }
    if (m_sold || !m_foreground || !m_foreground->GetSprite()) return;
    const std::shared_ptr<KGameSprite> grey = CreateSprite(kGreyForeground);
    if (grey && grey->GetSprite()) m_foreground->GetSprite()->SetTexture(grey->GetSprite()->GetTexture());
}

// Without a list a press is reported as not handled, while release and move fall back to the plain
// button.
bool KJewelButton::OnMouseDown(int x, int y) {
    const std::shared_ptr<KTownItemList> list = m_list.lock();
    return list ? list->OnMouseDown(*this, x, y) : false;
}

bool KJewelButton::OnMouseUp(int x, int y) {
    const std::shared_ptr<KTownItemList> list = m_list.lock();
    return list ? list->OnMouseUp(*this, x, y) : KButton::OnMouseUp(x, y);
}

bool KJewelButton::OnMouseMove(int x, int y) {
    const std::shared_ptr<KTownItemList> list = m_list.lock();
    return list ? list->OnMouseMove(*this, x, y) : KButton::OnMouseMove(x, y);
}

} // namespace TS50
