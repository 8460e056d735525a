#pragma once

#include <memory>

namespace TS50 {

class KChair;

// A customer as the tables, chairs and cabinets see it, besides being a map object (type 0): the
// chair it sits on, and the thief balloon it shows while a thief attacks the cabinet its group
// waits at. The customers' class implements it.
class KFloorCustomer {
public:
    virtual ~KFloorCustomer();

    // Empty while it sits nowhere.
    virtual std::shared_ptr<KChair> GetChair() const = 0;
    virtual bool HasPatienceMeter() const = 0;
    virtual void ShowDisasterBubble() = 0;
    virtual void HideDisasterBubble() = 0;
};

} // namespace TS50
