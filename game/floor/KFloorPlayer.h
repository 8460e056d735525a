#pragma once

#include <memory>

namespace TS50 {

class KCarryingItem;

// The player character as the floor's objects ask about it: what it holds in its two hands, the
// flag by which a cabinet that has just taken the keys keeps it from taking a jewel in the same
// visit, and the reservations the customers note with it. The level's player handler implements it.
class KFloorPlayer {
public:
    virtual ~KFloorPlayer();

    // Whether either hand holds a carried item of that eRequestKind (a delivery, the keys...).
    virtual bool HoldsItemOfType(int type) const = 0;
    // 0, 1 or 2.
    virtual int CountFreeHands() const = 0;
    virtual void SetSkipTake(bool skip) = 0;
    // A customer's shown request (key: its kind, value: its subtype); kept for the customers, the
    // player decides nothing by it. Reserving keeps an earlier value of the key; releasing takes
    // the key only when it holds that value. A player that keeps none ignores both.
    virtual void ReserveRequest(int key, int value);
    virtual void ReleaseReservation(int key, int value);
    // Takes the keys from her hands, if she holds them; a player that holds none ignores it.
    virtual void DropKeys();
    // Puts the item into her first free hand, outside any hand-over (a customer's bag handed to
    // her at a click); it takes whenever CountFreeHands() is above 0, and answers whether it did.
    // A player that holds nothing lets the item go.
    virtual bool PutInHand(const std::shared_ptr<KCarryingItem>& item);
};

} // namespace TS50
