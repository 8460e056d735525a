#pragma once

namespace TS50 {

// The second base of every updated entity: a place for event subscriptions, which nothing in
// the game makes yet.
class KEvents {
public:
    virtual ~KEvents();
};

} // namespace TS50
