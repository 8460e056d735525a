#pragma once

namespace TS50 {

// What a map object asks of the player character (a request's kind), and what she carries: an
// item's kind is that of the request it serves. Requests for a seat, the start of an order and the
// checkout are served without an item. The safe and the bags hand out items of their own map
// object type (KMapObject::kTypeSafe, kTypeBag), which is the kind of a delivery and of a bag.
enum eRequestKind : int {
    // A request that asks for nothing.
    kRequestNothing = -1,
    kRequestJewel = 1,
    kRequestSeat = 3,
    // A jewel from the safe for a showcase with an empty stand.
    kRequestDelivery = 4,
    kRequestBag = 5,
    kRequestStartOrder = 11,
    kRequestCheckout = 12,
    // The keys that drive a thief off a showcase.
    kRequestKeys = 13,
};

// Which one of its kind a request asks for (a jewel's type), or one of these. Map objects and
// carried items have subtypes too: a showcase's jewel type, a table's number of chairs.
enum eRequestSubtype : int {
    // Any one: what a search for every object of a type asks for, what a map object or an item
    // without a number has, and what an item handed back without one matches.
    kAnySubtype = -1,
    // The checkout's request, which has no item.
    kCheckoutSubtype = -2,
};

} // namespace TS50
