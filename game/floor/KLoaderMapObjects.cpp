#include "game/floor/KLoaderMapObjects.h"

#include "game/floor/KFloorStage.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"

#include <utility>

namespace TS50 {

KLoaderMapObjects::KLoaderMapObjects(std::weak_ptr<KMap> map, std::weak_ptr<KFloorStage> stage)
    : m_map(std::move(map)), m_stage(std::move(stage)) {
    const std::shared_ptr<KFloorStage> level = m_stage.lock();
    m_venue = KMap::VenueOfLevel(level ? level->GetLevelNumber() : 0);
}

KLoaderMapObjects::~KLoaderMapObjects() = default;

std::shared_ptr<KMapObject> KLoaderMapObjects::CreateMapObject(const str& name, const str& text,
                                                               int standIndex, int number,
                                                               const TVec2& position) {
    const auto found = m_builders.find(name);
    if (found == m_builders.end() || !found->second) return nullptr;
    return found->second(position, text, standIndex, number);
}

void KLoaderMapObjects::RegisterBuilder(const str& name, Builder builder) {
    m_builders[name] = std::move(builder);
}

} // namespace TS50
