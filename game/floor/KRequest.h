#pragma once

#include "core/base/str.h"
#include "game/framework/KEntityInput.h"

#include <memory>
#include <vector>

namespace TS50 {

class KCarryingItem;
class KGameSprite;
class KGameTextSprite;
class KMapObject;

// One thing a map object wants from the player character: its kind (an eRequestKind) and which
// one (a jewel's type, else an eRequestSubtype: any, the checkout). Map objects publish their
// requests as their wanted items; the player character works through them: it hands over what a
// request asks for (or serves it without an item when the request needs none), after the
// hand-over time, and the owner counts the units done. A request with an icon is also the speech bubble that
// shows the wish over a customer, with the count still wanted and a glow while the player holds the jewel it
// asks for; clicking the bubble clicks its owner. Requests without an icon are records only.
class KRequest : public KEntityInput {
public:
    KRequest(int kind, int subtype, int requestTime, const str& icon, int count, int bubbleStyle,
             std::weak_ptr<KMapObject> owner);
    ~KRequest() override;

    // Builds the bubble once (the bubble picture of the style with the icon in it) and attaches
    // it, then shows the count still wanted. Nothing for a request without an icon.
    void Show();
    // Shows count - done for a count above 1, in place of the count shown before.
    void UpdateCounter();
    // The glow behind the bubble, made on first use.
    void SetHighlight(bool on);

    // A jewel request glows while a hand holds (or last held) its jewel.
    void OnUpdate(int32_t milliseconds) override;
    // A press on the bubble clicks the owner and is taken.
    bool OnMouseDown(int x, int y) override;
    // Over the bubble: the over cursor for a seated owner, the drag cursor otherwise. Never taken.
    bool OnMouseMove(int x, int y) override;

    int GetKind() const { return m_kind; }
    int GetSubtype() const { return m_subtype; }
    int GetRequestTime() const { return m_requestTime; }
    const str& GetIcon() const { return m_icon; }
    int GetCount() const { return m_count; }
    int GetDone() const { return m_done; }
    void SetDone(int done) { m_done = done; }
    int GetBubbleStyle() const { return m_bubbleStyle; }
    void SetBubbleStyle(int style) { m_bubbleStyle = style; }
    std::shared_ptr<KMapObject> GetOwner() const { return m_owner.lock(); }
    // Milliseconds the hand-over takes; 0 hands over at once.
    int GetHandOverTime() const { return m_handOverTime; }
    void SetHandOverTime(int milliseconds) { m_handOverTime = milliseconds; }
    // Whether the hand-over keeps the player character busy.
    bool IsPlayerBusy() const { return m_playerBusy; }
    void SetPlayerBusy(bool busy) { m_playerBusy = busy; }
    // False: the player may serve it without holding a matching item.
    bool NeedsItem() const { return m_needsItem; }
    void SetNeedsItem(bool needs) { m_needsItem = needs; }
    // True: the player serves no further request of the owner in the same visit.
    bool IsLastOfVisit() const { return m_lastOfVisit; }
    void SetLastOfVisit(bool last) { m_lastOfVisit = last; }
    // The source stand of the item the player handed over for it; -1 until then.
    int GetHandedItem() const { return m_handedItem; }
    void SetHandedItem(int item) { m_handedItem = item; }
    // What the owner hands back when the request is served; the player needs a free hand for each.
    const std::vector<std::shared_ptr<KCarryingItem>>& GetReturnedItems() const { return m_returnedItems; }
    void AddReturnedItem(std::shared_ptr<KCarryingItem> item) { m_returnedItems.push_back(std::move(item)); }

    // Empty until shown, or for a record without an icon.
    const std::shared_ptr<KGameSprite>& GetBubble() const { return m_bubble; }
    const std::shared_ptr<KGameSprite>& GetHighlight() const { return m_highlight; }
    const std::shared_ptr<KGameTextSprite>& GetCounter() const { return m_counter; }

private:
    bool BubbleHit(int x, int y) const;

    std::shared_ptr<KGameSprite> m_bubble;
    std::shared_ptr<KGameSprite> m_highlight;
    std::shared_ptr<KGameTextSprite> m_counter;
    int m_kind;
    int m_subtype;
    int m_handedItem = -1;
    int m_requestTime;
    int m_count;
    int m_done = 0;
    int m_handOverTime = 0;
    int m_bubbleStyle;
    str m_icon;
    bool m_playerBusy = false;
    bool m_needsItem = true;
    bool m_lastOfVisit = false;
    std::weak_ptr<KMapObject> m_owner;
    std::vector<std::shared_ptr<KCarryingItem>> m_returnedItems;
};

} // namespace TS50
