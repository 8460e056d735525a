/*
 * Gives a chair its pictures, its click and drop areas and its upgrades. The stage and table have
 * to be set before LoadVisuals, which finds the floor and the venue through them and creates the
 * two pictures. SetSpritePositions then places these, and both rectangles are worked out afresh
 * from the chair picture, so they follow it. The upgrade level picks the picture files and decides
 * how low the highlight sits, so a change of level has to update all three together, as
 * ApplyShopItem does.
 */
#include "game/floor/KChair.h"

#include "core/base/TVec4.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/script/LuaBind.h"
#include "core/sprite/TSprite.h"
#include "game/assets/GameSounds.h"
#include "game/floor/FloorPixels.h"
#include "game/floor/KBag.h"
#include "game/floor/KFloorStage.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/KTable.h"
#include "game/framework/CursorKind.h"
#include "game/fx/TFxSprite.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/KShopDrag.h"
#include "game/progress/UpgradeItem.h"
#include "game/progress/Venue.h"
#include "game/sprites/FxCreation.h"
#include "game/sprites/KFxSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/SpriteCreation.h"

#include <algorithm>
#include <cmath>

namespace TS50 {

namespace {

constexpr int kEffectTime = 1000;
const TVec2 kHighlightDrop(0, 5);
// HasBag and OnMouseDown both find the bag by this child name, so a bag attached under another
// name is not seen by either.
const char* const kBagName = "mybag";

// Borrows the texture of a temporary sprite, so the target keeps its place, parent and visibility.
// If either sprite is missing, the old texture stays.
void SetTextureFrom(const std::shared_ptr<KGameSprite>& target, const str& image) {
    const std::shared_ptr<KGameSprite> source = CreateSprite(image);
    if (target && target->GetSprite() && source && source->GetSprite())
        target->GetSprite()->SetTexture(source->GetSprite()->GetTexture());
}

} // namespace

// Levels can be skipped but never lowered: a throne takes a plain chair from 0 straight to 3,
// while a cushion on an armchair returns 0, which callers read as no change.
int KChair::LevelRaisedBy(int item, int level) {
    if (item == kUpgradeCushion && level == kPlain) return kCushioned;
    if (item == kUpgradeArmchair && level < kArmchair) return kArmchair;
    if (item == kUpgradeThrone && level < kThrone) return kThrone;
    return kPlain;
}

KChair::KChair(int index, int venue) : m_index(index), m_venue(venue) {}

KChair::~KChair() = default;

str KChair::ChairPath(int venue) const {
    str path = str::Printf("elements/venues/venue%d/chairs/chair", venue);
    if (m_upgradeLevel > kPlain) path += str::Printf("%d", m_upgradeLevel);
    return path;
}

void KChair::LoadVisuals(int storedLevel) {
    const std::shared_ptr<KFloorStage> stage = m_stage.lock();
    // The venue comes from the stage's level here, but from the constructor in ApplyShopItem. The
    // two must agree, or an upgrade would show another venue's chair.
    const int venue = VenueOfLevel(stage ? stage->GetLevelNumber() : 0);
    // A stored 5 is cut to 3; 0 or less leaves the level as it is.
    if (storedLevel > kPlain && storedLevel != m_upgradeLevel)
        m_upgradeLevel = std::min(storedLevel, kMaxUpgrade);
    m_imagePath = ChairPath(venue);
    std::shared_ptr<KMap> map = stage ? stage->GetFloor() : nullptr;
    // Without a stage floor the table's map takes the pictures; with neither, they are created but
    // attached to nothing.
    if (!map)
        if (const std::shared_ptr<KTable> table = m_table.lock()) map = table->GetMap();
    const int layer = GlobalInt("chair_depth");
    m_highlightImage = CreateSprite(m_imagePath + "_hl");
    if (m_highlightImage) {
        if (map) map->AddChild(m_highlightImage, layer);
        m_highlightImage->SetVisible(false);
    }
    m_chairImage = CreateSprite(m_imagePath);
    if (m_chairImage && map) map->AddChild(m_chairImage, layer);
}

void KChair::SetSpritePositions(const TVec2& p) {
    if (m_chairImage) m_chairImage->SetWorldPosition(p);
    if (m_highlightImage)
        m_highlightImage->SetWorldPosition(m_upgradeLevel < kMaxUpgrade ? p + kHighlightDrop : p);
}

// Treats the picture's position as its centre and adds one global to each edge. At x 300 with a
// width of 65 and offsets of -4 and 6, the half width is 32 and the edges are 264 and 338. Without
// a picture the rectangle is empty.
TRect KChair::Rect(const char* x1, const char* x2, const char* y1, const char* y2) const {
    if (!m_chairImage) return TRect(0, 0, 0, 0);
    const TVec2 at = m_chairImage->GetWorldPosition();
    const std::shared_ptr<TTexture> texture =
        m_chairImage->GetSprite() ? m_chairImage->GetSprite()->GetTexture() : nullptr;
    const int halfWidth = texture ? static_cast<int>(texture->GetWidth() / 2u) : 0;
    const int halfHeight = texture ? static_cast<int>(texture->GetHeight() / 2u) : 0;
    const long long x = TruncPixel(at.x);
    const long long y = TruncPixel(at.y);
    return TRect(ClampPixel(x - halfWidth + GlobalInt(x1)), ClampPixel(y - halfHeight + GlobalInt(y1)),
                 ClampPixel(x + halfWidth + GlobalInt(x2)), ClampPixel(y + halfHeight + GlobalInt(y2)));
}

TRect KChair::GetClickRect() const {
    return Rect("chair_offset_x1", "chair_offset_x2", "chair_offset_y1", "chair_offset_y2");
}

TRect KChair::GetSeatRect() const {
    return Rect("chair_offset_sit_x1", "chair_offset_sit_x2", "chair_offset_sit_y1", "chair_offset_sit_y2");
}

// The right and bottom edges lie outside, so an empty rectangle is never hit.
bool KChair::HitTest(int x, int y) const {
    const TRect r = GetClickRect();
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

bool KChair::HitTestSeat(int x, int y) const {
    const TRect r = GetSeatRect();
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

bool KChair::CanSeatGroup(const std::vector<std::shared_ptr<KMapObject>>& group) const {
    const std::shared_ptr<KTable> table = m_table.lock();
    return table && table->GetFreeSeats() >= static_cast<int>(group.size());
}

bool KChair::HasBag() {
    return FindChild(kBagName, -1) != nullptr;
}

void KChair::SetHighlightVisible(bool on) {
    if (m_highlightImage) m_highlightImage->SetVisible(on);
}

bool KChair::IsHighlightVisible() const {
    return m_highlightImage && m_highlightImage->IsVisible();
}

// Remove a shown highlight before calling this again: the member remembers only the latest effect,
// and RemoveUpgradeHighlight can take away no other.
void KChair::ShowUpgradeHighlight() {
    m_upgradeHighlight = CreateFxSpriteTimed("animations/fluidfx/upgrade/upgradechairs_hl.lua", -1, true,
                                             kEffectLayer, true, GetSharedThis(), TVec2(0, 0), nullptr);
}

void KChair::RemoveUpgradeHighlight() {
    if (!m_upgradeHighlight) return;
    RemoveChild(m_upgradeHighlight);
    m_upgradeHighlight.reset();
}

void KChair::PlayUpgradeEffects(int item) {
    const std::shared_ptr<KEntityDisplay> self = GetSharedThis();
    CreateFxSpriteTimed(str::Printf("animations/fluidfx/upgrade/apply/item%d.lua", item), kEffectTime, true,
                        kEffectLayer, true, self, TVec2(0, 0), nullptr);
    m_fireworks = CreateFxSpriteTimed("animations/fluidfx/customersit/fireworks.lua", kEffectTime, true,
                                      kEffectLayer, true, self, TVec2(0, 0), nullptr);
    const std::shared_ptr<TFxSprite> fx = m_fireworks ? m_fireworks->GetFx() : nullptr;
    if (!fx) return;
    // The effect's own script sees the count as its global, set from the number itself.
    TLuaParticleSystem& system = fx->GetSystem();
    if (lua_State* L = system.GetLuaState()) {
        LuaPush(L, kFireworksParticles);
        lua_setglobal(L, "gNumParticles");
    }
    system.SetNumParticles(kFireworksParticles);
}

void KChair::ApplyShopItem() {
    const int item = KShopDrag::GetDraggedItem();
    if (UpgradeTargetOf(item) == eUpgradeTarget::kChairs) PlayUpgradeEffects(item);
    const int level = LevelRaisedBy(item, m_upgradeLevel);
    if (level == kPlain) {
        if (item != KShopDrag::kNothing) KShopDrag::DropDraggedItem();
        return;
    }
    // The level has to change before ChairPath is called, which reads it: level 2 in venue 3 gives
    // a path ending in "venue3/chairs/chair2".
    m_upgradeLevel = level;
    m_imagePath = ChairPath(m_venue);
    SetTextureFrom(m_chairImage, m_imagePath);
    SetTextureFrom(m_highlightImage, m_imagePath + "_hl");
    // Takes back the 5 pixels that SetSpritePositions added at the lower level, so a highlight at
    // y 205 moves to 200, level with the throne.
    if (level == kMaxUpgrade && m_highlightImage)
        m_highlightImage->SetPosition(m_highlightImage->GetPosition() - kHighlightDrop);
    KShopDrag::CancelDrag();
    PlaySound("audio/sfx/complete_customer_upgrade_request", false);
}

void KChair::Draw(float) {
    if (GlobalInt("draw_chairhit_on") != 0)
        if (TRenderer* renderer = TRenderer::PeekInstance())
            renderer->FillRect(GetClickRect(), TVec4(1, 0, 0, 1));
    KEntityInput::Draw(0.0f);
}

// Any click inside the rectangle is used up, even when nothing is dragged. A customer who no
// longer exists counts as absent, because the chair holds only a weak pointer.
bool KChair::OnMouseDown(int x, int y) {
    if (!HitTest(x, y)) return false;
    if (const std::shared_ptr<KMapObject> customer = m_customer.lock()) {
        customer->OnClick();
    } else if (const auto bag = std::dynamic_pointer_cast<KBag>(FindChild(kBagName, -1))) {
        bag->OnBagClick();
    } else {
        ApplyShopItem();
    }
    return true;
}

// While a group is dragged, its customer answers for the chair. Otherwise this only changes the
// cursor and returns false; an occupied chair is left out because a click there goes to the
// customer, not to the shop item.
bool KChair::OnMouseMove(int x, int y) {
    if (!HitTest(x, y)) return false;
    const std::shared_ptr<KFloorStage> stage = m_stage.lock();
    if (const std::shared_ptr<KMapObject> dragged = stage ? stage->GetDraggedCustomer() : nullptr)
        return dragged->OnMouseMove(x, y);
    if (IsOccupied()) return false;
    if (UpgradeTargetOf(KShopDrag::GetDraggedItem()) == eUpgradeTarget::kChairs) gCursorKind = kCursorOver;
    return false;
}

} // namespace TS50
