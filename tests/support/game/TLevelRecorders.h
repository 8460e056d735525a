#pragma once

#include "core/base/TVec2.h"
#include "core/base/str.h"
#include "game/floor/KLoaderMapObjects.h"
#include "game/level/KLevelCustomers.h"
#include "game/level/KLevelPlayer.h"

#include <memory>
#include <vector>

namespace TS50::support {

// The level's parts as tests see them: each keeps what the level screen and the level reader
// handed it, in order, and otherwise behaves as the part's base.

class TRecordingPlayer : public KLevelPlayer {
public:
    struct sAction {
        bool adjustMark;
        TVec2 stand;
        std::weak_ptr<KMapObject> target;
        TVec2 markOffset;
    };

    using KLevelPlayer::KLevelPlayer;

    void CreatePlayer() override { ++created; }
    void AddAction(bool adjustMark, const TVec2& stand, const std::shared_ptr<KMapObject>& target,
                   const TVec2& markOffset) override {
        actions.push_back({adjustMark, stand, target, markOffset});
    }
    std::shared_ptr<KEntityDisplay> GetPlayerEntity() const override { return character; }
    bool HoldsBag() const override { return holdsBag; }
    void ShowUpgradeHighlight() override { highlighted = true; }
    void HideUpgradeHighlight() override { highlighted = false; }

    int created = 0;
    // Her upgrade highlight is on.
    bool highlighted = false;
    std::vector<sAction> actions;
    // What a test makes the player character do: stand on the floor, hold a bag.
    std::shared_ptr<KEntityDisplay> character;
    bool holdsBag = false;
};

class TRecordingCustomers : public KLevelCustomers {
public:
    using KLevelCustomers::KLevelCustomers;

    void ScheduleGroup(const sGroup& group) override { groups.push_back(group); }
    void UpdateProgress() override { ++progressUpdates; }
    bool HasCustomersLeft() const override { return customersLeft; }
    void UnfreezePatience() override { ++unfreezes; }
    void ShowUpgradeTargets() override { upgradeTargetsShown = true; }
    void HideUpgradeTargets() override { upgradeTargetsShown = false; }

    std::vector<sGroup> groups;
    int progressUpdates = 0;
    int unfreezes = 0;
    bool upgradeTargetsShown = false;
    // Set by a test: the level's customers are not all gone, so it goes on.
    bool customersLeft = false;
};

class TRecordingMapObjects : public KLoaderMapObjects {
public:
    struct sEntry {
        str name;
        str text;
        int standIndex;
        int number;
        TVec2 position;
    };

    using KLoaderMapObjects::KLoaderMapObjects;

    std::shared_ptr<KMapObject> CreateMapObject(const str& name, const str& text, int standIndex, int number,
                                                const TVec2& position) override {
        entries.push_back({name, text, standIndex, number, position});
        return KLoaderMapObjects::CreateMapObject(name, text, standIndex, number, position);
    }

    std::vector<sEntry> entries;
};

} // namespace TS50::support
