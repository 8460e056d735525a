#pragma once

#include "core/base/TVec2.h"
#include "core/base/str.h"

#include <memory>
#include <vector>

namespace TS50 {

class KFloorPlayer;
class KFloorTutorial;
class KMap;
class KMapObject;

// What the shop floor and the objects on it ask of the level screen that holds the floor: the
// level's number (which picks the venue), sending the player character to an object, and the
// level's parts and bookkeeping the objects reach through it. The level screen implements it; the
// floor finds it as its parent. Beyond the first two, each operation has a neutral answer for a
// level screen that lacks the part (no tutorial, no player, nothing scored).
class KFloorStage {
public:
    virtual ~KFloorStage();

    // 1 to 60.
    virtual int GetLevelNumber() const = 0;
    // Queues the player character towards the target, to stand at `stand` (floor pixels).
    virtual void AddPlayerAction(bool adjustMark, const TVec2& stand,
                                 const std::shared_ptr<KMapObject>& target, const TVec2& markOffset) = 0;

    // The floor; empty before it is made.
    virtual std::shared_ptr<KMap> GetFloor() const;
    // The step tutorial of the level; empty on the levels that have none.
    virtual std::shared_ptr<KFloorTutorial> GetFloorTutorial() const;
    // The player character; empty while there is none.
    virtual std::shared_ptr<KFloorPlayer> GetFloorPlayer() const;
    // The customer whose group the player is dragging; empty when none is dragged.
    virtual std::shared_ptr<KMapObject> GetDraggedCustomer() const;
    // The members of the group waiting at the cabinet of that number; empty when none waits.
    virtual std::vector<std::shared_ptr<KMapObject>> GetGroupAtCabinet(int cabinet) const;

    // Scores one action of the player (kind, index and the rest as the level's score chain takes
    // them), its pop-up at `at` among the level screen's children.
    virtual void AddActionScore(int kind, int index, const str& suffix, bool show, int tipFactor,
                                const TVec2& at);
    // Ends the chain of repeated scorings, so that the next one starts a new chain.
    virtual void BreakScoreChain();
    virtual void ShowMedalPopup(int type, int venue);
    // The thief of the current disaster gives up.
    virtual void LeaveDisaster();
    // The cabinet the current disaster's thief attacks; empty while no thief attacks.
    virtual std::shared_ptr<KMapObject> GetAttackedCabinet() const;
    // What the current disaster's thief tells the level: his id when he starts,
    // "hide_tobin_bubble" when he gives up, "remove" when he has left the screen.
    virtual void OnDisasterMessage(const str& message);
};

} // namespace TS50
