#pragma once

#include "core/base/str.h"
#include "game/framework/KEntityInput.h"

#include <memory>

namespace TS50 {

class KMapObject;

// One thing a map object wants from the player character: its kind (1 a jewel, 3 a seat, 4 a
// delivery from the safe, 5 a bag, 11 the start of an order, 12 the checkout, 13 the keys) and
// which one (-1 any). Map objects publish their requests as their wanted items; the player
// character works through them. So far the record of the hand-over; the bubble that shows a
// customer's wish is drawn by the customers' side.
class KRequest : public KEntityInput {
public:
    KRequest(int kind, int subtype, int requestTime, const str& icon, int count, int bubbleStyle,
             std::weak_ptr<KMapObject> owner);
    ~KRequest() override;

    int GetKind() const { return m_kind; }
    int GetSubtype() const { return m_subtype; }
    int GetRequestTime() const { return m_requestTime; }
    const str& GetIcon() const { return m_icon; }
    int GetCount() const { return m_count; }
    int GetDone() const { return m_done; }
    void SetDone(int done) { m_done = done; }
    int GetBubbleStyle() const { return m_bubbleStyle; }
    std::shared_ptr<KMapObject> GetOwner() const { return m_owner.lock(); }
    // Milliseconds the hand-over takes; 0 hands over at once.
    int GetHandOverTime() const { return m_handOverTime; }
    void SetHandOverTime(int milliseconds) { m_handOverTime = milliseconds; }
    // Whether the hand-over keeps the player character busy.
    bool IsPlayerBusy() const { return m_playerBusy; }
    void SetPlayerBusy(bool busy) { m_playerBusy = busy; }

private:
    int m_kind;
    int m_subtype;
    int m_requestTime;
    int m_count;
    int m_done = 0;
    int m_bubbleStyle;
    int m_handOverTime = 0;
    bool m_playerBusy = false;
    str m_icon;
    std::weak_ptr<KMapObject> m_owner;
};

} // namespace TS50
