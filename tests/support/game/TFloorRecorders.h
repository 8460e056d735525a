/*
 * Overrides here answer from public fields a test fills in, or keep what they are handed in public
 * fields it reads afterwards. The stage ties the other parts together: it gives out the tutorial
 * and player a test assigns, and both are null until then. The floor and a customer's chair are
 * held weakly, so the test has to keep them alive itself.
 */
#pragma once

#include "core/base/TVec2.h"
#include "core/base/str.h"
#include "game/floor/KChair.h"
#include "game/floor/KFloorCustomer.h"
#include "game/floor/KFloorPlayer.h"
#include "game/floor/KFloorStage.h"
#include "game/floor/KFloorTutorial.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/RequestKind.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace TS50::support {

// What the floor's objects hand the level screen and its parts, for tests that build a floor of
// their own: a level screen that keeps every call, a step tutorial at a chosen step, a player
// character with chosen items in hand, and a customer that sits where it is told.

class TRecordingFloorTutorial : public KFloorTutorial {
public:
    bool IsActive() const override { return active; }
    str GetCurrentStepId() const override { return step; }
    void ReportAction(const str& action) override { reported.push_back(action); }
    // Only counts: the current step stays as it is until the test sets another.
    void AdvanceStep() override { ++advances; }
    void ShowTryAgain() override { ++triesAgain; }

    bool active = true;
    str step;
    std::vector<str> reported;
    int advances = 0;
    int triesAgain = 0;
};

class TRecordingFloorPlayer : public KFloorPlayer {
public:
    bool HoldsItemOfType(int type) const override {
        return std::find(held.begin(), held.end(), type) != held.end();
    }
    // Two hands less the items held, so one item leaves 1. Nothing clamps the result: a third item
    // would give -1.
    int CountFreeHands() const override { return 2 - static_cast<int>(held.size()); }
    void SetSkipTake(bool skip) override { skipTake = skip; }
    // Removes all entries of the keys type, which frees their hands at once for CountFreeHands.
    // Without keys nothing changes.
    void DropKeys() override { held.erase(std::remove(held.begin(), held.end(), kRequestKeys), held.end()); }

    // The types of the items in its hands (at most two).
    std::vector<int> held;
    bool skipTake = false;
};

class TRecordingFloorStage : public KFloorStage {
public:
    // The target is weak, so a recorded action does not keep a map object alive; lock() gives null
    // once the object is gone.
    struct sAction {
        TVec2 stand;
        std::weak_ptr<KMapObject> target;
    };
    struct sScore {
        int kind;
        int index;
        bool show;
        TVec2 at;
    };

    explicit TRecordingFloorStage(int level) : level(level) {}

    int GetLevelNumber() const override { return level; }
    // The leading flag and the trailing vector are dropped. A null target is still recorded, as an
    // empty weak pointer.
    void AddPlayerAction(bool, const TVec2& stand, const std::shared_ptr<KMapObject>& target,
                         const TVec2&) override {
        actions.push_back({stand, target});
    }
    // Null when no floor was set or when the floor has already been destroyed.
    std::shared_ptr<KMap> GetFloor() const override { return floor.lock(); }
    std::shared_ptr<KFloorTutorial> GetFloorTutorial() const override { return tutorial; }
    std::shared_ptr<KFloorPlayer> GetFloorPlayer() const override { return player; }
    std::shared_ptr<KMapObject> GetDraggedCustomer() const override { return dragged; }
    // Looks the cabinet up with find, so asking for an unknown one yields an empty group and adds
    // no entry to the map.
    std::vector<std::shared_ptr<KMapObject>> GetGroupAtCabinet(int cabinet) const override {
        const auto found = groups.find(cabinet);
        return found == groups.end() ? std::vector<std::shared_ptr<KMapObject>>() : found->second;
    }
    // The text and the number between show and at are not kept, so a test cannot check them here.
    void AddActionScore(int kind, int index, const str&, bool show, int, const TVec2& at) override {
        scores.push_back({kind, index, show, at});
    }
    void BreakScoreChain() override { ++chainBreaks; }
    // Stored as a pair with the type first and the venue second.
    void ShowMedalPopup(int type, int venue) override { medals.push_back({type, venue}); }
    void LeaveDisaster() override { ++disastersLeft; }
    void OnDisasterMessage(const str& message) override { disasterMessages.push_back(message); }

    int level;
    std::weak_ptr<KMap> floor;
    std::shared_ptr<TRecordingFloorTutorial> tutorial;
    std::shared_ptr<TRecordingFloorPlayer> player;
    std::shared_ptr<KMapObject> dragged;
    std::map<int, std::vector<std::shared_ptr<KMapObject>>> groups;
    std::vector<sAction> actions;
    std::vector<sScore> scores;
    std::vector<std::pair<int, int>> medals;
    int chainBreaks = 0;
    int disastersLeft = 0;
    std::vector<str> disasterMessages;
};

// A customer (type 0) as the tables, chairs and cabinets see it.
class TFloorCustomer : public KMapObject, public KFloorCustomer {
public:
    // The type is set at construction, so code that goes by an object's type sees a customer from
    // the start.
    TFloorCustomer() { SetType(kTypeCustomer); }

    std::shared_ptr<KChair> GetChair() const override { return chair.lock(); }
    bool HasPatienceMeter() const override { return meter; }
    void ShowDisasterBubble() override { balloon = true; }
    void HideDisasterBubble() override { balloon = false; }
    int GetCustomerState() const override { return state; }
    void RecordJewelGrade(int grade) override { grades.push_back(grade); }
    void OnClick() override { ++clicks; }
    // Answers true for any position, and the position itself is not kept.
    bool OnMouseMove(int, int) override {
        ++moves;
        return true;
    }

    std::weak_ptr<KChair> chair;
    bool meter = true;
    bool balloon = false;
    int state = 0;
    std::vector<int> grades;
    int clicks = 0;
    int moves = 0;
};

} // namespace TS50::support
