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
class KSafe;
class KTobin;

// Turns the object entries of a level's map file into objects on the floor, by name: each name has
// a builder that makes the object, places it on the map at its venue's layer and links it to the
// level screen. The factory keeps the assistant and the safe it built last, for the objects that
// hand things to them. One factory exists per floor; the floor makes it when it initialises. A
// name without a builder builds nothing, so a map file (or a stored one from an earlier level) can
// name only what the registry holds.
class KLoaderMapObjects {
public:
    // (position, text, stand index, number) -> the new object, empty when nothing was built.
    using Builder = std::function<std::shared_ptr<KMapObject>(const TVec2& position, const str& text,
                                                              int standIndex, int number)>;

    // Registers the builders of "safe", "tobin", "chair", "chair2" to "chair4", "cabinet" and
    // "cabinet1" to "cabinet6".
    KLoaderMapObjects(std::weak_ptr<KMap> map, std::weak_ptr<KFloorStage> stage);
    virtual ~KLoaderMapObjects();

    // Calls the builder registered under the name (exact, case-sensitive) with the entry's values.
    // An entry whose stand index lies outside 0 to 3 is refused with a line in the trace log.
    virtual std::shared_ptr<KMapObject> CreateMapObject(const str& name, const str& text, int standIndex,
                                                        int number, const TVec2& position);

    // A builder under a name, replacing an earlier one.
    void RegisterBuilder(const str& name, Builder builder);
    bool HasBuilder(const str& name) const { return m_builders.count(name) > 0; }

    // The builders. A table of `number` chairs (0: one); a cabinet of `text` stands (1 to 3, else
    // refused with a log line) numbered `number` (in the palace hall by its order on the floor); the
    // assistant and the safe at the places their venue's level globals give.
    std::shared_ptr<KMapObject> BuildTable(const TVec2& position, const str& text, int standIndex,
                                           int number);
    std::shared_ptr<KMapObject> BuildCabinet(const TVec2& position, const str& text, int standIndex,
                                             int number);
    std::shared_ptr<KMapObject> BuildAssistant(const TVec2& position, const str& text, int standIndex,
                                               int number);
    std::shared_ptr<KMapObject> BuildSafe(const TVec2& position, const str& text, int standIndex, int number);

    // The layer of a cabinet of that number at that place in the venue, given its own depth.
    static int CabinetLayer(int venue, const TVec2& at, int number, int depth);

    std::shared_ptr<KMap> GetMap() const { return m_map.lock(); }
    std::shared_ptr<KFloorStage> GetStage() const { return m_stage.lock(); }
    // Empty until one is built.
    const std::shared_ptr<KTobin>& GetAssistant() const { return m_assistant; }
    const std::shared_ptr<KSafe>& GetSafe() const { return m_safe; }
    // 1 to 5, from the level screen's level when the factory was made.
    int GetVenue() const { return m_venue; }

private:
    std::weak_ptr<KMap> m_map;
    std::weak_ptr<KFloorStage> m_stage;
    std::shared_ptr<KTobin> m_assistant;
    std::shared_ptr<KSafe> m_safe;
    int m_venue;
    std::map<str, Builder> m_builders;
};

} // namespace TS50
