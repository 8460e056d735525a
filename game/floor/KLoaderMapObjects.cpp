/*
 * Turns the named entries of a floor map into objects attached to the map. The constructor fixes
 * the venue and fills a table from names to builders; CreateMapObject looks the name up, checks
 * the stand index and runs the builder. Each builder locks the map and the stage, gives up with
 * null if either is gone, adds its object to the map on a venue-dependent layer, and then finishes
 * its graphics, place and stand points. Much of the placement comes from level globals, so those
 * must be loaded before objects are built.
 */
#include "game/floor/KLoaderMapObjects.h"

#include "core/base/TTraceLog.h"
#include "game/floor/FloorPixels.h"
#include "game/floor/JewelType.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KFloorStage.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/KSafe.h"
#include "game/floor/KTable.h"
#include "game/floor/KTobin.h"
#include "game/floor/Lesson.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/Venue.h"

#include <cmath>
#include <utility>

namespace TS50 {

namespace {

constexpr int kMaxChairs = 4;
constexpr int kCabinetNames = 6;

// The arguments are name patterns, not values: "xsafe%d" with venue 3 reads the global "xsafe3".
TVec2 GlobalPlace(const char* x, const char* y, int venue) {
    return TVec2(static_cast<float>(GlobalInt(str::Printf(x, venue))),
                 static_cast<float>(GlobalInt(str::Printf(y, venue))));
}

// A cabinet's layer: the first row of its venue that holds, else its own depth.
struct sCabinetLayerRule {
    // The layer is a function rather than a number so that a global is read when a cabinet is
    // built, not when this table is initialised. Rows are tried from the top, so a narrower rule
    // for a venue must stand above a wider one.
    eVenue venue;
    bool (*holds)(const TVec2& at, int number);
    int (*layer)(const TVec2& at);
};

const sCabinetLayerRule kCabinetLayerRules[] = {
    {kVelvetParlour, [](const TVec2&, int number) { return number == kJewelBangle; },
     [](const TVec2&) { return 126; }},
    {kHallOfColumns, [](const TVec2&, int) { return true; },
     [](const TVec2&) { return GlobalInt("cabinet_depth3"); }},
    {kSapphireSalon, [](const TVec2& at, int) { return at.y >= 600; }, [](const TVec2&) { return 9602; }},
    {kPalaceHall, [](const TVec2&, int) { return true; },
     [](const TVec2& at) { return TruncPixel(at.y + 20); }},
};

// The assistant's layer by venue, from the velvet parlour on.
const int kAssistantLayers[] = {-75, -75, -65, 995, -69};

// The safe's stand point by venue: the stand index (kMapEntryStand: the map entry's), the slot
// written and the offset (from the level globals, else fixed).
constexpr int kMapEntryStand = -1;
// Holds the names of the globals, which are looked up only when the safe is built; a null x
// selects the fixed offset instead.
struct sSafeStand {
    eVenue venue;
    int index;
    int slot;
    const char* x;
    const char* y;
    TVec2 fixed;
};

using enum KMapObject::eStandPoint;
const sSafeStand kSafeStands[] = {
    {kVelvetParlour, kStandBelow, kStandBelow, "offset_stand_safe_x_1", "offset_stand_safe_y_1", {}},
    {kFountainCourt, kStandLeft, kStandLeft, "offset_stand_safe_x_2", "offset_stand_safe_y_2", {}},
    {kHallOfColumns, kStandBelow, kStandBelow, "offset_stand_safe_x_3", "offset_stand_safe_y_3", {}},
    {kSapphireSalon, kStandLeft, kStandLeft, "offset_stand_safe_x_4", "offset_stand_safe_y_4", {}},
    {kPalaceHall, kMapEntryStand, kStandBelow, nullptr, nullptr, TVec2(-30, 250)},
};

} // namespace

KLoaderMapObjects::KLoaderMapObjects(std::weak_ptr<KMap> map, std::weak_ptr<KFloorStage> stage)
    : m_map(std::move(map)), m_stage(std::move(stage)) {
    const std::shared_ptr<KFloorStage> level = m_stage.lock();
    // The venue is read once and kept, so the stage must already know its level number. A stage
    // that has gone counts as level 0.
    m_venue = VenueOfLevel(level ? level->GetLevelNumber() : 0);

    // Each builder with the entry's number, or with the number its name fixes.
    const auto build = [this](auto member, int fixed) {
        // A fixed number of 0 means "use the entry's number", so no name can fix the number 0. The
        // lambda holds this loader's raw pointer and must not outlive it.
        return [this, member, fixed](const TVec2& position, const str& text, int standIndex, int number) {
            return (this->*member)(position, text, standIndex, fixed == 0 ? number : fixed);
        };
    };
    RegisterBuilder("safe", build(&KLoaderMapObjects::BuildSafe, 0));
    RegisterBuilder("tobin", build(&KLoaderMapObjects::BuildAssistant, 0));
    RegisterBuilder("chair", build(&KLoaderMapObjects::BuildTable, 0));
    // "chair3" builds three chairs whatever number its entry carries, while plain "chair" takes
    // the entry's number.
    for (int chairs = 2; chairs <= kMaxChairs; ++chairs)
        RegisterBuilder(str::Printf("chair%d", chairs), build(&KLoaderMapObjects::BuildTable, chairs));
    RegisterBuilder("cabinet", build(&KLoaderMapObjects::BuildCabinet, 0));
    // The names run from "cabinet1" to "cabinet6"; a higher number in the name finds no builder
    // here, though plain "cabinet" can still carry it as the entry's number.
    for (int number = 1; number <= kCabinetNames; ++number)
        RegisterBuilder(str::Printf("cabinet%d", number), build(&KLoaderMapObjects::BuildCabinet, number));
}

KLoaderMapObjects::~KLoaderMapObjects() = default;

// An unknown name, or one with an empty builder, gives null without a trace; a bad stand index
// gives null with one. Callers must therefore expect null.
std::shared_ptr<KMapObject> KLoaderMapObjects::CreateMapObject(const str& name, const str& text,
                                                               int standIndex, int number,
                                                               const TVec2& position) {
    const auto found = m_builders.find(name);
    if (found == m_builders.end() || !found->second) return nullptr;
    // Checked for all names alike, so even a cabinet entry, whose builder ignores the stand index,
    // is refused when it is out of range.
    if (standIndex < 0 || standIndex >= KMapObject::kStandPoints) {
        TraceLog(str::Printf("KLoaderMapObjects: \"%s\" refused: standPos %d is not 0 to 3", name.CStr(),
                             standIndex));
        return nullptr;
    }
    return found->second(position, text, standIndex, number);
}

// A name registered again replaces its earlier builder, and an empty builder turns the name off.
void KLoaderMapObjects::RegisterBuilder(const str& name, Builder builder) {
    m_builders[name] = std::move(builder);
}

std::shared_ptr<KMapObject> KLoaderMapObjects::BuildTable(const TVec2& position, const str&, int standIndex,
                                                          int number) {
    // Both are held weakly by the loader; the locked copies keep them alive until the build is
    // done.
    const std::shared_ptr<KMap> map = m_map.lock();
    const std::shared_ptr<KFloorStage> stage = m_stage.lock();
    if (!map || !stage) return nullptr;
    // A map file (or a stored one) names the chairs; a table has one to four.
    if (number < 0 || number > kMaxChairs) {
        TraceLog(str::Printf("KLoaderMapObjects: a table of %d chairs refused (1 to 4)", number));
        return nullptr;
    }
    // An entry without a chair count (0) still gets a table with one chair.
    const int chairs = number == 0 ? 1 : number;
    auto table = std::make_shared<KTable>(m_venue, chairs, position);
    map->AddChild(table, GlobalInt("table_depth"));
    table->SetMapAndStage(map, stage);
    const std::shared_ptr<KGameGlobal> globals = KGameGlobal::GetInstance();
    // Adds to the running count only after the checks above, so a refused table is not counted.
    // The count is kept in the user values and is not reset here.
    globals->SetUserInt("number_tables", globals->GetUserInt("number_tables", 0) + 1);
    table->CreateGraphics();
    table->GiveStageToChairs();
    // The map entry's stand index is overruled throughout the sapphire salon and on the right part
    // of the hall of columns: there x = 351 stands right, while x = 350 keeps the entry's index.
    table->SetStandIndex(m_venue == kSapphireSalon || (m_venue == kHallOfColumns && position.x > 350)
                             ? kStandRight
                             : standIndex);
    return table;
}

// Falls back to the given depth when no row holds. In the sapphire salon y = 600 gives 9602, but y
// = 599 matches nothing and keeps the cabinet's own depth.
int KLoaderMapObjects::CabinetLayer(int venue, const TVec2& at, int number, int depth) {
    for (const sCabinetLayerRule& rule : kCabinetLayerRules)
        if (rule.venue == venue && rule.holds(at, number)) return rule.layer(at);
    return depth;
}

std::shared_ptr<KMapObject> KLoaderMapObjects::BuildCabinet(const TVec2& position, const str& text, int,
                                                            int number) {
    const std::shared_ptr<KMap> map = m_map.lock();
    const std::shared_ptr<KFloorStage> stage = m_stage.lock();
    if (!map || !stage) return nullptr;
    // For a cabinet the entry's text is its number of stands, checked before anything is created.
    const int size = text.ToInt();
    if (size < 1 || size > KCabinet::kMaxStands) {
        TraceLog(str::Printf("KLoaderMapObjects: a cabinet of %d stands refused (1 to 3)", size));
        return nullptr;
    }
    // The palace hall numbers its cabinets in building order and ignores the entry's number: with
    // two already on the map, the next becomes 3. The count must be taken before the new cabinet
    // is added, or it would include itself.
    if (m_venue == kPalaceHall)
        number = static_cast<int>(map->GetMapObjects(KMapObject::kTypeCabinet, kAnySubtype).size()) + 1;
    auto cabinet = std::make_shared<KCabinet>(size, position, number);
    map->AddChild(cabinet, CabinetLayer(m_venue, position, cabinet->GetSubtype(), cabinet->GetDepth()));
    cabinet->SetStage(stage);
    cabinet->CreateGraphics();
    return cabinet;
}

// The entry's position only reaches the constructor; the final place comes from the venue's
// globals further down.
std::shared_ptr<KMapObject> KLoaderMapObjects::BuildAssistant(const TVec2& position, const str&,
                                                              int standIndex, int) {
    const std::shared_ptr<KMap> map = m_map.lock();
    const std::shared_ptr<KFloorStage> stage = m_stage.lock();
    if (!map || !stage) return nullptr;
    auto assistant = std::make_shared<KTobin>(position, stage);
    m_assistant = assistant;
    assistant->SetName("tobin");
    // Only the thief lesson's level makes the assistant clickable for the tutorial, starting at
    // step 0.
    if (stage->GetLevelNumber() == kLessonThief) {
        assistant->SetTutorialClickable(true);
        assistant->SetTutorialStep(0);
    }
    const TVec2 place = GlobalPlace("xtobin%d", "ytobin%d", m_venue);
    // Guards the index into the layer table, which starts at the velvet parlour; a venue outside
    // the range gets layer 0. A new venue needs its own entry in that table.
    const bool known = m_venue >= kVelvetParlour && m_venue <= kVenueCount;
    map->AddChild(assistant, known ? kAssistantLayers[m_venue - kVelvetParlour] : 0);
    assistant->CreateGraphics();
    assistant->SetPosition(place);
    assistant->SetStandIndex(standIndex);
    assistant->SetStandPoint(standIndex, GlobalPlace("v%d_tobin_stand_x", "v%d_tobin_stand_y", m_venue));
    return assistant;
}

// The entry's position and text are ignored: the safe stands where the venue's globals put it.
std::shared_ptr<KMapObject> KLoaderMapObjects::BuildSafe(const TVec2&, const str&, int standIndex, int) {
    const std::shared_ptr<KMap> map = m_map.lock();
    const std::shared_ptr<KFloorStage> stage = m_stage.lock();
    if (!map || !stage) return nullptr;
    auto safe = std::make_shared<KSafe>(KMap::GetWalkImagePath(m_venue, "safe"),
                                        "elements/playermarla/carryingitems/elementsafe");
    m_safe = safe;
    map->AddChild(safe, m_venue == kHallOfColumns || m_venue == kSapphireSalon ? -60 : -100);
    safe->SetPosition(GlobalPlace("xsafe%d", "ysafe%d", m_venue));
    safe->SetupHighlight();
    // A venue without a row leaves the safe's stand index and points as its construction set them.
    for (const sSafeStand& stand : kSafeStands) {
        if (stand.venue != m_venue) continue;
        // The palace hall's row has no index of its own, so the map entry's is used there; the
        // other rows overrule the entry.
        safe->SetStandIndex(stand.index == kMapEntryStand ? standIndex : stand.index);
        safe->SetStandPoint(stand.slot, stand.x ? TVec2(static_cast<float>(GlobalInt(stand.x)),
                                                        static_cast<float>(GlobalInt(stand.y)))
                                                : stand.fixed);
    }
    safe->SetKindName("safe");
    return safe;
}

} // namespace TS50
