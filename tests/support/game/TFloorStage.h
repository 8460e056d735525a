#pragma once

#include "game/floor/KFloorStage.h"
#include "game/framework/KEntityInput.h"

#include <memory>
#include <vector>

namespace TS50 {
class KMap;
}

namespace TS50::support {

// A level screen for tests: it holds the floor, answers its level number and records where the
// player character was sent, in order.
class TFloorStage : public KEntityInput, public KFloorStage {
public:
    struct sPlayerAction {
        bool adjustMark;
        TVec2 stand;
        std::weak_ptr<KMapObject> target;
        TVec2 markOffset;
    };

    explicit TFloorStage(int level) : m_level(level) {}

    int GetLevelNumber() const override { return m_level; }
    void AddPlayerAction(bool adjustMark, const TVec2& stand, const std::shared_ptr<KMapObject>& target,
                         const TVec2& markOffset) override {
        actions.push_back({adjustMark, stand, target, markOffset});
    }

    const std::shared_ptr<KMap>& GetMap() const { return m_map; }
    void SetMap(std::shared_ptr<KMap> map) { m_map = std::move(map); }

    std::vector<sPlayerAction> actions;

private:
    int m_level;
    std::shared_ptr<KMap> m_map;
};

} // namespace TS50::support
