#pragma once

#include "core/base/TVec2.h"

#include <memory>

namespace TS50 {

class KMapObject;

// What the shop floor and the objects on it ask of the level screen that holds the floor: the
// level's number (which picks the venue) and sending the player character to an object. The level
// screen implements it; the floor finds it as its parent.
class KFloorStage {
public:
    virtual ~KFloorStage();

    // 1 to 60.
    virtual int GetLevelNumber() const = 0;
    // Queues the player character towards the target, to stand at `stand` (floor pixels).
    virtual void AddPlayerAction(bool adjustMark, const TVec2& stand,
                                 const std::shared_ptr<KMapObject>& target, const TVec2& markOffset) = 0;
};

} // namespace TS50
