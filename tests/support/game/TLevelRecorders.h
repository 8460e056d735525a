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

    int created = 0;
    std::vector<sAction> actions;
};

class TRecordingCustomers : public KLevelCustomers {
public:
    using KLevelCustomers::KLevelCustomers;

    void ScheduleGroup(const sGroup& group) override { groups.push_back(group); }
    void UpdateProgress() override { ++progressUpdates; }

    std::vector<sGroup> groups;
    int progressUpdates = 0;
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
