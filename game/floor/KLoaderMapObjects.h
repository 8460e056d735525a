#pragma once

#include "core/base/TVec2.h"
#include "core/base/str.h"

#include <functional>
#include <map>
#include <memory>

namespace TS50 {

class KFloorStage;
class KMap;
class KMapObject;

// Turns the object entries of a level's map file into objects on the floor, by name: each name has
// a builder that makes the object, places it on the map and links it to the level screen. One
// factory exists per floor; the floor makes it when it initialises. A name without a builder
// builds nothing, so a map file (or a stored one from an earlier level) can name only what the
// registry holds.
class KLoaderMapObjects {
public:
    // (position, text, stand index, number) -> the new object, empty when nothing was built.
    using Builder = std::function<std::shared_ptr<KMapObject>(const TVec2& position, const str& text,
                                                              int standIndex, int number)>;

    KLoaderMapObjects(std::weak_ptr<KMap> map, std::weak_ptr<KFloorStage> stage);
    virtual ~KLoaderMapObjects();

    // Calls the builder registered under the name (exact, case-sensitive) with the entry's values.
    virtual std::shared_ptr<KMapObject> CreateMapObject(const str& name, const str& text, int standIndex,
                                                        int number, const TVec2& position);

    // A builder under a name, replacing an earlier one.
    void RegisterBuilder(const str& name, Builder builder);
    bool HasBuilder(const str& name) const { return m_builders.count(name) > 0; }

    std::shared_ptr<KMap> GetMap() const { return m_map.lock(); }
    std::shared_ptr<KFloorStage> GetStage() const { return m_stage.lock(); }
    // 1 to 5, from the level screen's level when the factory was made.
    int GetVenue() const { return m_venue; }

private:
    std::weak_ptr<KMap> m_map;
    std::weak_ptr<KFloorStage> m_stage;
    int m_venue;
    std::map<str, Builder> m_builders;
};

} // namespace TS50
