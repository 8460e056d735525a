#pragma once

#include "core/base/TRect.h"
#include "core/base/TVec2.h"
#include "core/base/str.h"
#include "game/floor/RequestKind.h"
#include "game/framework/KEntityInput.h"

#include <array>
#include <memory>
#include <vector>

namespace TS50 {

class KCarryingItem;
class KFloorStage;
class KGameSprite;
class KMap;
class KRequest;

// Every object placed on the shop floor: its kind (type code and subtype, by which the floor
// finds it), its pictures (a normal one, an optional highlight, an optional pulsing request
// highlight), its footprint on the walk grid with four stand points where the player character
// stands to use it (below, above, right, left: eStandPoint), the hit test and the click that sends the
// player character there, and the hand-over of items. Cells are counted relative to the object's
// own cell; stand points are pixel offsets from its position.
class KMapObject : public KEntityInput {
public:
    enum {
        kTypeCustomer = 0,
        // A grabbable object hands out items of its own type: the safe's deliveries, the bags.
        kTypeSafe = kRequestDelivery,
        kTypeBag = kRequestBag,
        kTypeAssistant = 7,
        kTypeCabinet = 8,
        kTypeTable = 10
    };
    // The stand points, by the index a map file gives ("standPos").
    enum eStandPoint : int { kStandBelow = 0, kStandAbove = 1, kStandRight = 2, kStandLeft = 3 };
    static constexpr int kStandPoints = 4;

    KMapObject();
    ~KMapObject() override;

    // Links the object to its floor (the given one, else its parent) and the floor's level screen,
    // attaches the normal picture anchored at its top-left corner and, unless told otherwise,
    // derives the footprint and the stand points from the picture's size.
    virtual void CreateVisuals(const std::shared_ptr<KMap>& map);
    // The normal picture becomes the current one again (the attached child stays).
    virtual void ResetState();
    virtual void OnLevelStart();
    // Sends the player character to the object's stand point; a bag takes no clicks.
    virtual void OnClick();
    virtual void OnPlayerArrive();
    virtual void OnPlayerLeave();
    virtual void OnMouseOver();
    virtual bool IsEnabled();
    // The current picture where it is opaque, else the click rectangle when it is set.
    virtual bool HitTest(int x, int y);
    virtual void SetWantedItems(const std::vector<std::shared_ptr<KRequest>>& items);
    // Appends one request to the wanted items, asking the object nothing (GetWantedItems of some
    // objects acts).
    void AddWantedItem(const std::shared_ptr<KRequest>& request);
    // `last`: the bag handed over is the last one the player character holds. The base refuses.
    virtual bool GiveItem(const std::shared_ptr<KRequest>& request, bool last);
    // Empty: nothing to take.
    virtual std::shared_ptr<KCarryingItem> TakeItem();
    // Shows the highlight picture (when there is one) or the normal one.
    virtual void SetHighlighted(bool on);
    virtual std::vector<std::shared_ptr<KRequest>> GetWantedItems();
    virtual TVec2 GetStandPosition();
    // Whether a customer's bag waits on one of the object's chairs (tables); the level cannot end
    // while one does. The base has no chairs.
    virtual bool HasBagOnChair() const;

    // A press on the object clicks it and goes no further; a move over it is seen but passed on.
    bool OnMouseDown(int x, int y) override;
    bool OnMouseMove(int x, int y) override;
    // The picture test of the display tree stays the plain entity's (a map object shows its
    // pictures as children).
    using KEntityInput::HitTest;

    void SetStage(std::weak_ptr<KFloorStage> stage) { m_stage = std::move(stage); }
    // The footprint; the inner rectangle's left and top move inside it when they lie outside.
    void SetFootprint(const TRect& footprint);
    // Stand point `index` (0 to 3) from the inner rectangle's size and extra cells; another
    // index is refused with a line in the trace log.
    void SetStandOffset(int index, const TVec2& extraCells);
    void SetStandPoint(int index, const TVec2& pixelOffset);
    // Which stand point GetStandPosition uses; another index than 0 to 3 is refused with a line in
    // the trace log (the map file gives it).
    void SetStandIndex(int index);
    int GetStandIndex() const { return m_standIndex; }
    const TVec2& GetStandOffset(int index) const { return m_standOffsets.at(static_cast<size_t>(index)); }
    // trunc(20 x inner top + y): the order in which cabinets are layered.
    int GetDepth() const;
    const std::shared_ptr<KGameSprite>& GetNormalSprite() const { return m_normalSprite; }
    const std::shared_ptr<KGameSprite>& GetCurrentSprite() const { return m_currentSprite; }
    const std::shared_ptr<KGameSprite>& GetRequestHighlightSprite() const { return m_requestHighlightSprite; }
    std::shared_ptr<KMapObject> GetSharedThis();
    // A new request-highlight picture, anchored at its top-left corner and not yet shown.
    void SetRequestHighlightImage(const str& image);
    // Pulses the request highlight (alpha 0.5 to 1, 0.035 every 60 ms) above the object, or
    // takes it away.
    void SetRequestHighlight(bool on);
    bool IsRequestHighlightShown() const { return m_requestHighlightShown; }
    // Releases once the walk cell under the object's position, when its parent is a floor.
    void ReleaseCell();
    // The click rectangle moved to the object's position; all -1 while none is set.
    TRect GetClickRect() const;
    void SetClickRect(const TRect& rect) { m_clickRect = rect; }

    int GetType() const { return m_type; }
    int GetSubtype() const { return m_subtype; }
    void SetSubtype(int subtype) { m_subtype = subtype; }
    const str& GetKindName() const { return m_kindName; }
    void SetKindName(const str& name) { m_kindName = name; }
    bool IsDisabled() const { return m_disabled; }
    void SetDisabled(bool disabled) { m_disabled = disabled; }
    bool IsGrabbable() const { return m_grabbable; }
    void SetGrabbable(bool grabbable) { m_grabbable = grabbable; }
    void SetFootprintFromSprite(bool on) { m_footprintFromSprite = on; }
    bool IsFootprintFromSprite() const { return m_footprintFromSprite; }
    const TRect& GetInnerRect() const { return m_inner; }
    void SetInnerRect(const TRect& inner) { m_inner = inner; }
    const TRect& GetFootprint() const { return m_footprint; }
    std::shared_ptr<KMap> GetMap() const { return m_map.lock(); }
    std::shared_ptr<KFloorStage> GetStage() const { return m_stage.lock(); }

protected:
    void SetType(int type) { m_type = type; }
    void SetMap(std::weak_ptr<KMap> map) { m_map = std::move(map); }
    // The footprint, inner rectangle and four stand points of a picture of that size, as
    // CreateVisuals derives them from the normal picture.
    void DeriveFootprint(float width, float height);
    void SetNormalSprite(std::shared_ptr<KGameSprite> sprite) { m_normalSprite = std::move(sprite); }
    void SetHighlightSprite(std::shared_ptr<KGameSprite> sprite) { m_highlightSprite = std::move(sprite); }
    void SetHitTestMode(int mode) { m_hitTestMode = mode; }
    std::vector<std::shared_ptr<KRequest>>& WantedItems() { return m_wantedItems; }

private:
    TVec2 CellSize() const;

    int m_standIndex = 0;
    int m_type = -1;
    int m_subtype = kAnySubtype;
    int m_hitTestMode = 1;
    str m_kindName;
    bool m_disabled = false;
    bool m_grabbable = false;
    bool m_footprintFromSprite = true;
    bool m_requestHighlightShown = false;
    TRect m_inner{0, 0, 0, 0};
    TRect m_footprint{0, 0, 0, 0};
    TRect m_clickRect{-1, -1, -1, -1};
    std::vector<std::shared_ptr<KRequest>> m_wantedItems;
    std::array<TVec2, kStandPoints> m_standOffsets{};
    std::weak_ptr<KMap> m_map;
    std::weak_ptr<KFloorStage> m_stage;
    std::shared_ptr<KGameSprite> m_normalSprite;
    std::shared_ptr<KGameSprite> m_highlightSprite;
    std::shared_ptr<KGameSprite> m_currentSprite;
    std::shared_ptr<KGameSprite> m_requestHighlightSprite;
};

} // namespace TS50
