#pragma once

#include <memory>

namespace TS50 {

class KChair;

// A customer as the tables, chairs, cabinets, request bubbles and the player character see it,
// besides being a map object (type 0): the chair it sits on, its state, the thief balloon it shows
// while a thief attacks the cabinet its group waits at, and the grade of the jewel the player hands
// it. The customers' class implements it.
class KFloorCustomer {
public:
    // The states of a customer's machine, by the numbers the machine holds.
    enum TState : int { kWaiting = 0, kPickedUp = 1, kWalkingBack = 2, kSeated = 3, kLeaving = 4 };

    virtual ~KFloorCustomer();

    // Empty while it sits nowhere.
    virtual std::shared_ptr<KChair> GetChair() const = 0;
    virtual bool HasPatienceMeter() const = 0;
    virtual void ShowDisasterBubble() = 0;
    virtual void HideDisasterBubble() = 0;
    // A TState: waiting at its cabinet, picked up, walking back, seated or leaving.
    virtual int GetCustomerState() const = 0;
    // The grade (an eJewelGrade) of a jewel the player character has just handed it.
    virtual void RecordJewelGrade(int grade) = 0;
};

} // namespace TS50
