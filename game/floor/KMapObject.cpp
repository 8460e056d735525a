/*
 * Ties an object on the shop floor to its map, pictures, walk cells and pointer input.
 * CreateVisuals comes before the rest: it fills the weak links to map and stage, attaches the
 * normal picture and sizes the footprint, from which the stand points follow. A press runs through
 * OnMouseDown, HitTest and OnClick, which hands the stage a player action with the chosen stand
 * position, or does nothing when the stage is gone. Giving and taking items are refusing defaults
 * here, for derived classes to override.
 */
#include "game/floor/KMapObject.h"

#include "core/base/TTraceLog.h"
#include "core/render/TDrawState.h"
#include "core/render/TTexture.h"
#include "core/sprite/TSprite.h"
#include "game/floor/FloorPixels.h"
#include "game/floor/KAStart.h"
#include "game/floor/KCarryingItem.h"
#include "game/floor/KFloorStage.h"
#include "game/floor/KMap.h"
#include "game/floor/KRequest.h"
#include "game/framework/HitTestChildren.h"
#include "game/framework/Tweens.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/SpriteCreation.h"

#include <algorithm>
#include <cmath>

namespace TS50 {

namespace {

// The pulse of the request highlight.
constexpr int kPulseInterval = 60;
// At this step a fade between 1.0 and 0.5 takes about 15 ticks of 60 ms, roughly 0.9 seconds each
// way.
constexpr float kPulseStep = 0.035f;
constexpr float kPulseUpper = 1.0f;
constexpr float kPulseLower = 0.5f;
constexpr int kRequestHighlightLayer = 20;

void AnchorTopLeft(KGameSprite& sprite) {
    TDrawState& state = sprite.GetDrawState();
    state.origin = TVec2(0, 0);
    state.flags = TDrawState::kOriginAtPivot;
}

bool ValidStandIndex(int index, const char* what) {
    if (index >= 0 && index < KMapObject::kStandPoints) return true;
    TraceLog(str::Printf("KMapObject::%s: stand point %d refused (0 to 3)", what, index));
    return false;
}

} // namespace

KMapObject::KMapObject() = default;

KMapObject::~KMapObject() = default;

// Builds an aliasing pointer: it shares the ownership count of the base's pointer but points at
// this class, so no second count arises. Null when the base has none to give.
std::shared_ptr<KMapObject> KMapObject::GetSharedThis() {
    std::shared_ptr<KEntityDisplay> self = KEntityDisplay::GetSharedThis();
    return self ? std::shared_ptr<KMapObject>(self, this) : nullptr;
}

TVec2 KMapObject::CellSize() const {
    const std::shared_ptr<KMap> map = m_map.lock();
    return map ? map->GetCellSize() : TVec2(KMap::kCellWidth, KMap::kCellHeight);
}

void KMapObject::CreateVisuals(const std::shared_ptr<KMap>& map) {
    if (m_map.expired()) {
        if (map)
            m_map = map;
        else if (std::shared_ptr<KMap> parent = std::dynamic_pointer_cast<KMap>(GetParent()))
            m_map = parent;
    }
    // The stage comes from the map, so the map link has to be settled first; a stage set earlier
    // and still alive is kept.
    const std::shared_ptr<KMap> floor = m_map.lock();
    if (floor && m_stage.expired()) m_stage = floor->GetStage();
    m_currentSprite = m_normalSprite;
    if (!m_normalSprite) return;
    AddChild(m_normalSprite, 0);
    AnchorTopLeft(*m_normalSprite);
    const std::shared_ptr<TTexture> texture =
        m_normalSprite->GetSprite() ? m_normalSprite->GetSprite()->GetTexture() : nullptr;
    if (texture && m_footprintFromSprite)
        DeriveFootprint(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
    ResetState();
}

// Rounds the picture down to whole cells after adding 10 pixels of tolerance. With 20-pixel cells
// a picture of 95 by 50 gives bx 5 and by 3: footprint 0 to 4 by 0 to 2, inner rectangle 1 to 4 by
// 1 to 2. The stand points go last because they are measured from the inner rectangle.
void KMapObject::DeriveFootprint(float width, float height) {
    const TVec2 cell = CellSize();
    const int bx = static_cast<int>(std::trunc((width + 10.0f) / cell.x));
    const int by = static_cast<int>(std::trunc((height + 10.0f) / cell.y));
    m_inner = TRect(1, 1, bx - 1, by - 1);
    SetFootprint(TRect(0, 0, bx - 1, by - 1));
    for (int i = 0; i < kStandPoints; ++i)
        SetStandOffset(i, TVec2(0, 0));
}

void KMapObject::ResetState() {
    m_currentSprite = m_normalSprite;
}

void KMapObject::OnLevelStart() {}

void KMapObject::OnClick() {
    if (m_type == kTypeBag) return;
    const std::shared_ptr<KFloorStage> stage = m_stage.lock();
    if (!stage) return;
    stage->AddPlayerAction(true, GetStandPosition(), GetSharedThis(), TVec2(0, 0));
}

void KMapObject::OnPlayerArrive() {}

void KMapObject::OnPlayerLeave() {}

void KMapObject::OnMouseOver() {}

bool KMapObject::IsEnabled() {
    return !m_disabled;
}

// A disabled object is hit nowhere, which also stops clicks. A rectangle whose left or right is -1
// counts as unset; otherwise its left and top edges belong to it, its right and bottom edges do
// not.
bool KMapObject::HitTest(int x, int y) {
    if (!IsEnabled()) return false;
    if (m_currentSprite &&
        HitTestChildren(static_cast<float>(x), static_cast<float>(y), m_hitTestMode, m_currentSprite))
        return true;
    if (m_clickRect.left == -1 || m_clickRect.right == -1) return false;
    const TRect r = GetClickRect();
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void KMapObject::SetWantedItems(const std::vector<std::shared_ptr<KRequest>>& items) {
    m_wantedItems = items;
}

void KMapObject::AddWantedItem(const std::shared_ptr<KRequest>& request) {
    m_wantedItems.push_back(request);
}

bool KMapObject::GiveItem(const std::shared_ptr<KRequest>&, bool) {
    return false;
}

std::shared_ptr<KCarryingItem> KMapObject::TakeItem() {
    return nullptr;
}

void KMapObject::SetHighlighted(bool on) {
    if (m_currentSprite) RemoveChild(m_currentSprite);
    m_currentSprite = on && m_highlightSprite ? m_highlightSprite : m_normalSprite;
    if (m_currentSprite) AddChild(m_currentSprite, 0);
}

std::vector<std::shared_ptr<KRequest>> KMapObject::GetWantedItems() {
    return m_wantedItems;
}

TVec2 KMapObject::GetStandPosition() {
    return GetPosition() + m_standOffsets[static_cast<size_t>(m_standIndex)];
}

bool KMapObject::HasBagOnChair() const {
    return false;
}

bool KMapObject::OnMouseDown(int x, int y) {
    if (!HitTest(x, y)) return false;
    OnClick();
    return true;
}

bool KMapObject::OnMouseMove(int x, int y) {
    if (HitTest(x, y)) OnMouseOver();
    return false;
}

// An inner left equal to the footprint's left moves too: with both at 3 the inner one becomes 4.
// Right and bottom are left alone.
void KMapObject::SetFootprint(const TRect& footprint) {
    m_footprint = footprint;
    if (!(m_inner.left > footprint.left)) m_inner.left = footprint.left + 1;
    if (!(m_inner.top > footprint.top)) m_inner.top = footprint.top + 1;
}

// Sizes count both edge cells and are at least 1, so an inner rectangle of 1 to 4 by 1 to 2 is 4
// by 2 cells. Below is then cell (2, 3), above (2, -1), right (5, 1) and left (-1, 1), before the
// extra cells and the conversion to pixels.
void KMapObject::SetStandOffset(int index, const TVec2& extraCells) {
    if (!ValidStandIndex(index, "SetStandOffset")) return;
    const float width = static_cast<float>(std::max(m_inner.right - m_inner.left + 1, 1));
    const float height = static_cast<float>(std::max(m_inner.bottom - m_inner.top + 1, 1));
    static constexpr float kHalf = 0.5f;
    TVec2 cells;
    switch (index) {
    case kStandBelow:
        cells = TVec2(width * kHalf, height + 1);
        break;
    case kStandAbove:
        cells = TVec2(width * kHalf, -1);
        break;
    case kStandRight:
        cells = TVec2(width + 1, height * kHalf);
        break;
    default:
        cells = TVec2(-1, height * kHalf);
        break;
    }
    cells += extraCells;
    const TVec2 cell = CellSize();
    m_standOffsets[static_cast<size_t>(index)] = KMap::CellToScreen(cells.x, cells.y, cell);
}

void KMapObject::SetStandPoint(int index, const TVec2& pixelOffset) {
    if (!ValidStandIndex(index, "SetStandPoint")) return;
    m_standOffsets[static_cast<size_t>(index)] = pixelOffset;
}

// Keeping the index within 0 to 3 here is what lets GetStandPosition read the array without a
// check.
void KMapObject::SetStandIndex(int index) {
    if (ValidStandIndex(index, "SetStandIndex")) m_standIndex = index;
}

int KMapObject::GetDepth() const {
    return TruncPixel(20.0f * static_cast<float>(m_inner.top) + GetPosition().y);
}

void KMapObject::SetRequestHighlightImage(const str& image) {
    if (m_requestHighlightSprite) RemoveChild(m_requestHighlightSprite);
    m_requestHighlightSprite = CreateSprite(image);
    if (m_requestHighlightSprite) AnchorTopLeft(*m_requestHighlightSprite);
}

void KMapObject::SetRequestHighlight(bool on) {
    // A repeated call with the same state ends here, so the sprite is not attached twice and no
    // second pulse is started.
    if (!m_requestHighlightSprite || on == m_requestHighlightShown) return;
    if (on) {
        AddChild(m_requestHighlightSprite, kRequestHighlightLayer);
        TweenFadeInOut(*this, m_requestHighlightSprite, kPulseInterval, kPulseStep, kPulseUpper, kPulseLower,
                       -1);
    } else {
        RemoveMessage(kTweenFadeInOut);
        RemoveChild(m_requestHighlightSprite);
    }
    m_requestHighlightShown = on;
}

// Both corners passed are the same cell, so one cell is released whatever the footprint's size.
// With 20-pixel cells, position (130, 45) gives cell (6, 2).
void KMapObject::ReleaseCell() {
    const std::shared_ptr<KMap> floor = std::dynamic_pointer_cast<KMap>(GetParent());
    if (!floor) return;
    const TVec2 cell = floor->GetCellSize();
    const TVec2 at = GetPosition();
    const TVec2 c(std::trunc(at.x / cell.x), std::trunc(at.y / cell.y));
    floor->GetGrid()->UnblockCells(c, c);
}

// Adds the position before cutting the fraction: x 10.6 with left 5 gives 15.
TRect KMapObject::GetClickRect() const {
    if (m_clickRect.left == -1 || m_clickRect.right == -1) return m_clickRect;
    const TVec2 at = GetPosition();
    const auto x = [&](int v) { return static_cast<int>(std::trunc(at.x + static_cast<float>(v))); };
    const auto y = [&](int v) { return static_cast<int>(std::trunc(at.y + static_cast<float>(v))); };
    return TRect(x(m_clickRect.left), y(m_clickRect.top), x(m_clickRect.right), y(m_clickRect.bottom));
}

} // namespace TS50
