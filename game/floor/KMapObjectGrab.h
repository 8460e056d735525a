#pragma once

#include "core/base/str.h"
#include "game/floor/KMapObject.h"

#include <memory>

namespace TS50 {

// A map object that hands the player character a carried item when it takes from the object (the
// safe, a customer's bag): a new item of the object's kind with a new picture each time. An object
// taken "once" is marked taken until it is given something back (at least 100 ms later) or the
// floor resets it; one placed on a chair leaves its parent on the first take.
class KMapObjectGrab : public KMapObject {
public:
    static constexpr int kGiveBackDelay = 100;

    // Any subtype, grabbable, the normal picture made from the object's image.
    KMapObjectGrab(int type, const str& image, const str& itemImage);
    ~KMapObjectGrab() override;

    // Gives a taken object back once its grab is at least 100 ms old; the request is not looked at.
    bool GiveItem(const std::shared_ptr<KRequest>& request, bool last) override;
    std::shared_ptr<KCarryingItem> TakeItem() override;
    // The object's wants while it is taken; nothing otherwise.
    std::vector<std::shared_ptr<KRequest>> GetWantedItems() override;
    // Taken: highlighted and out of the pointer's reach; or back.
    virtual void SetTaken(bool on);
    virtual void SetTakenFlag(bool on);

    bool IsTaken() const { return m_taken; }
    bool IsTakeOnce() const { return m_takeOnce; }
    void SetTakeOnce(bool once) { m_takeOnce = once; }
    bool IsResettable() const { return m_resettable; }
    void SetResettable(bool resettable) { m_resettable = resettable; }
    bool IsRemovedOnTake() const { return m_removeOnTake; }
    void SetRemovedOnTake(bool remove) { m_removeOnTake = remove; }
    void SetKeepWhileWanted(bool keep) { m_keepWhileWanted = keep; }
    void SetItemCount(int count) { m_itemCount = count; }
    int GetGrabTime() const { return m_grabTime; }

private:
    str m_itemImage;
    int m_itemCount = -1;
    int m_grabTime = 0;
    bool m_takeOnce = false;
    bool m_resettable = true;
    bool m_taken = false;
    bool m_keepWhileWanted = true;
    bool m_removeOnTake = false;
};

} // namespace TS50
