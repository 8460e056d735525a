// The game's program with a scripted user who seats customers of every look at every chair of a
// level's tables and serves them, aiming where things are drawn, as a person plays:
//
//     ts_seat_sweep_driver <level>         sweeps that level's tables
//     ts_seat_sweep_driver --cover=<venue> prints the levels whose tables together are every table
//                                          place of the venue's map files
//     ts_seat_sweep_driver <level> --level-files=<folder>
//                                          sweeps the level and map files of that number in the
//                                          folder in place of the shipped ones
//
// The level opens as the scripted player opens it (LevelSession; its lesson is skipped). Its own
// customers are sent away before they come, and for each look (0 to 2) in turn every table gets a
// group of that look, one customer per chair: the group comes in at a showcase and is dragged by the
// figure a person sees onto the drawn picture of the table's first chair. Once all of them ask to
// order, groups of the look wait at every showcase as large as the level's own groups there, and
// each seated customer is looked at: her figure shows, and her request bubble and her patience
// hearts are drawn beside it (within 40 pixels of its box), show almost whole (nothing of the floor,
// the display or the lessons' notes and buttons covers more than a tenth of them) and lie over
// nobody: no other seated customer, no waiting customer, not the assistant (the king in the palace
// hall) and not the shopkeeper at her home or at any point she walks to (each showcase, the safe,
// the assistant, where she serves at each table and where she takes its bags, but for her own
// table's places, where the shopkeeper comes for her requests). Then the waiting groups go and the
// scripted player's own rules serve the seated: her order and her checkout are taken by a click on
// the middle of her drawn figure, the bag she leaves by a click on the drawn bag. A click that the
// game does not take shows as the same move made again and again. At every step of the level the
// shopkeeper's feet (the middle of the lowest row of her drawn figure) stay out of every table's
// drawn picture, and she serves a table's customers and takes its bags standing beside its
// picture, where she arrives. A sweep that sweeps nothing fails too: a level without a table, a look
// nobody of which sat down, a table at which nobody sat. Each fault is printed as one line starting
// "FAULT"; the program exits with 0 when there was none, 1 otherwise, and 3 when the sweep never
// finished.
#include "game/customers/KCustomer.h"
#include "game/customers/KCustomerHandler.h"
#include "game/customers/KCustomerPs.h"
#include "game/customers/KHearts.h"
#include "game/floor/KBag.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KChair.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/KRequest.h"
#include "game/floor/KTable.h"
#include "game/floor/RequestKind.h"
#include "game/framework/KEntityUpdate.h"
#include "game/framework/KGameState.h"
#include "game/framework/KMessages.h"
#include "game/level/KLevelHud.h"
#include "game/level/KStage.h"
#include "game/people/KPlayerHandler.h"
#include "game/people/KPlayerMarla.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/Venue.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/KGameSprite.h"
#include "tests/game/driver/FolderLevelFiles.h"
#include "tests/game/driver/LevelSession.h"
#include "tests/game/driver/PixelSets.h"
#include "tests/game/driver/PlayPolicy.h"
#include "tests/game/driver/ScriptedUser.h"
#include "tests/game/driver/SweepCustomers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace TS50;
using namespace PixelSets;

namespace {

constexpr int kLooks = 3;
// How far a customer's bubble and hearts may be drawn from her figure's box.
constexpr int kBeside = 40;
// The share of a bubble's or the hearts' drawn pixels that must show.
constexpr double kShowsWhole = 0.9;
// Pixels of a bubble or the hearts that may fall on another person's shown pixels: their
// anti-aliased rims touching.
constexpr int kOverlapSlack = 12;
// The service a sweep needs: no customer runs out of patience, requests come soon, but only once
// the fireworks of the last seating (two seconds) have gone from over the seated.
constexpr int kPatience = 60000;
constexpr int kStartOrderTime = 2100;
// Frames a seating or a look's service may take before the sweep calls it stuck.
constexpr int kSeatFrames = 40;
constexpr int kServeFrames = 3000;
// The same move this many times in a row is a click the game did not take.
constexpr int kRepeatsTaken = 4;
// How far from a table's drawn picture the shopkeeper's feet may be when she serves its customers or
// takes its bags: beside it, as far as half a table for four is wide at most.
constexpr int kBesideTable = 100;

using Customer = std::shared_ptr<KCustomer>;
using Pixels = PlayerEye::Pixels;

struct TablePlace {
    std::shared_ptr<KTable> table;
    int x = 0, y = 0, chairs = 0;
    // The pixels its picture covers (in row order) and their box.
    Pixels drawn;
    PlayerEye::Sight box;
    std::string Name() const {
        return "table for " + std::to_string(chairs) + " at (" + std::to_string(x) + "," + std::to_string(y) +
               ")";
    }
};

// Someone a bubble must not lie over: the pixels of them that show.
struct Person {
    std::string name;
    Pixels pixels;
    // The shopkeeper where she serves a table or takes its bags: that table.
    const KTable* servedTable = nullptr;
};

int gFaults = 0;

void Fault(const std::string& what) {
    ++gFaults;
    ScriptedUser::Say("FAULT " + what);
}

// Distance between two boxes, 0 when they touch or overlap.
int BoxDistance(const PlayerEye::Sight& a, const PlayerEye::Sight& b) {
    const int dx = std::max({0, b.left - a.right, a.left - b.right});
    const int dy = std::max({0, b.top - a.bottom, a.top - b.bottom});
    return std::max(dx, dy);
}

int FrontWanted(KCustomer& customer) {
    const std::vector<std::shared_ptr<KRequest>> wanted = customer.GetWantedItems();
    return wanted.empty() ? -1 : wanted.front()->GetKind();
}

// A customer's request bubbles and patience hearts, what shows over her figure.
std::vector<KEntityDisplay*> Signs(KCustomer& customer) {
    std::vector<KEntityDisplay*> signs;
    for (const std::shared_ptr<KRequest>& request : customer.GetWantedItems())
        signs.push_back(request.get());
    if (customer.GetHearts() && customer.GetHearts()->GetHolder())
        signs.push_back(customer.GetHearts()->GetHolder().get());
    return signs;
}

// Runs a check at every step of the level, between the frames the sweep plays.
class StepWatch : public KEntityUpdate {
public:
    explicit StepWatch(std::function<void()> check) : m_check(std::move(check)) {}
    void OnUpdate(int32_t milliseconds) override {
        KEntityUpdate::OnUpdate(milliseconds);
        m_check();
    }

private:
    std::function<void()> m_check;
};

// Hides things while it lives, showing again those that were shown.
class Hiding {
public:
    void Hide(const std::vector<KEntityDisplay*>& things) {
        for (KEntityDisplay* thing : things)
            if (thing && thing->IsVisible()) {
                thing->SetVisible(false);
                m_hidden.push_back(thing);
            }
    }
    void ShowAgain() {
        for (KEntityDisplay* thing : m_hidden)
            thing->SetVisible(true);
        m_hidden.clear();
    }
    ~Hiding() { ShowAgain(); }

private:
    std::vector<KEntityDisplay*> m_hidden;
};

class SeatSweep {
public:
    explicit SeatSweep(int level) : m_level(level) {
        PlayPolicy::Options options;
        options.skipTutorial = true;
        options.buyNothing = true;
        // The sweep is about the tables: a thief is left to take what he came for.
        options.ignoreThief = true;
        m_policy = std::make_unique<PlayPolicy>(options);
    }

    void Frame(KStage& stage);
    bool Done() const { return m_phase == Phase::kDone; }
    // The last look's customers have all been served: the day may end.
    bool LastLookServed() const;

private:
    enum class Phase { kOpening, kSeating, kWaitingToOrder, kServing, kDone };

    KCustomerHandler* Handler(KStage& stage) const {
        return dynamic_cast<KCustomerHandler*>(stage.GetCustomerHandler().get());
    }
    static KPlayerMarla* Shopkeeper(KStage& stage) {
        auto* players = dynamic_cast<KPlayerHandler*>(stage.GetPlayerHandler().get());
        return players ? players->GetPlayer().get() : nullptr;
    }
    bool Ready(KStage& stage) const;
    void Prepare(KStage& stage);
    void SeatNextTable(KStage& stage);
    void LookAtSeated(KStage& stage);
    // The people a seated customer's bubble and hearts must not lie over, but the seated: the
    // waiting groups, the assistant and the shopkeeper at each of her places.
    std::vector<Person> OthersOnTheFloor(KStage& stage, const std::vector<Customer>& waiting);
    void CheckSigns(KCustomer& customer, const PlayerEye::Sight& figure, const std::vector<Person>& others,
                    const Pixels& display, std::vector<PlayerEye::Sight>& marks);
    void Serve(KStage& stage);
    // What is drawn of the tables and where the shopkeeper's feet are drawn below her place, then a
    // watch at every step of the level on where she walks and where she serves from.
    void WatchTheShopkeeper(KStage& stage);
    // Her feet never step inside a table's drawn picture; she serves a table's customers and takes
    // its bags from beside its picture.
    void CheckFeet(KPlayerMarla& shopkeeper);
    // Faults for what the sweep never did: a look nobody of which sat, a table nobody sat at.
    void CheckSwept();
    std::string Where(const Customer& customer) const;

    int m_level;
    std::unique_ptr<PlayPolicy> m_policy;
    Phase m_phase = Phase::kOpening;
    std::vector<TablePlace> m_tables;
    int m_place = 1;
    int m_look = 0;
    size_t m_table = 0;
    // The groups registered for each look and table, by their index in the handler.
    std::vector<std::vector<int>> m_groupIndex;
    // The groups of each look that wait at the showcases while the seated are looked at: their
    // showcase and their index in the handler.
    std::vector<std::vector<std::pair<int, int>>> m_waitingIndex;
    std::vector<Customer> m_waiting;
    // Where the shopkeeper starts the day, and what shows of her at each of her places (once per
    // level: her places do not change with the customers' looks).
    TVec2 m_home;
    std::vector<Person> m_shopkeeper;
    bool m_shopkeeperSeen = false;
    // How many sat down, by look and by table.
    std::vector<int> m_seatedOfLook, m_seatedAtTable;
    // The group being seated: dragged, then waited for.
    bool m_dragged = false;
    int m_frames = 0;
    // Held weakly: a customer who has left is gone, and her chair free for her bag to be taken.
    std::vector<std::weak_ptr<KCustomer>> m_seated;
    std::map<KCustomer*, std::string> m_names;
    // The last move made and how often in a row.
    std::string m_lastMove;
    int m_repeats = 0;
    // Her feet's drawn place from her own place, and what she was last sent to (with the table it
    // belongs to until she has reached it).
    TVec2 m_feet;
    std::weak_ptr<KMapObject> m_target;
    std::shared_ptr<KTable> m_servedTable;
    std::string m_serving;
    std::set<std::string> m_feetFaults;
    std::shared_ptr<StepWatch> m_watch;
};

bool SeatSweep::LastLookServed() const {
    if (m_phase == Phase::kDone) return true;
    if (m_phase != Phase::kServing || m_look != kLooks - 1) return false;
    return std::all_of(m_seated.begin(), m_seated.end(), [](const std::weak_ptr<KCustomer>& weak) {
        const Customer customer = weak.lock();
        return !customer || customer->GetStateMachine()->GetCurrent() == KCustomer::kLeaving;
    });
}

std::string SeatSweep::Where(const Customer& customer) const {
    const auto it = m_names.find(customer.get());
    return "level " + std::to_string(m_level) + " look " + std::to_string(m_look) + " " +
           (it == m_names.end() ? std::string("a customer") : it->second);
}

bool SeatSweep::Ready(KStage& stage) const {
    return SweepCustomers::DayRunning(stage);
}

void SeatSweep::Prepare(KStage& stage) {
    KCustomerHandler* handler = Handler(stage);
    // The level's own customers never come; the sweep's types take their place, one per look. The
    // largest of the level's groups at each showcase is how many wait there at most.
    const std::map<int, int> waiting = SweepCustomers::WidestGroups(*handler);
    SweepCustomers::ReplaceTypes(*handler, kLooks, "sweep", kPatience);
    KGameGlobal::GetInstance()->SetGlobal("check_out_time", "300");
    for (const std::shared_ptr<KMapObject>& object :
         stage.GetMap()->GetMapObjects(KMapObject::kTypeTable, kAnySubtype))
        if (auto table = std::dynamic_pointer_cast<KTable>(object); table && !table->IsDisabled()) {
            const TVec2 at = table->GetPosition();
            TablePlace place;
            place.table = table;
            place.x = static_cast<int>(at.x), place.y = static_cast<int>(at.y);
            place.chairs = static_cast<int>(table->GetChairs().size());
            m_tables.push_back(std::move(place));
        }
    for (const std::shared_ptr<KMapObject>& object :
         stage.GetMap()->GetMapObjects(KMapObject::kTypeCabinet, kAnySubtype))
        if (auto cabinet = std::dynamic_pointer_cast<KCabinet>(object)) {
            m_place = cabinet->GetNumber();
            break;
        }
    if (m_tables.empty()) {
        Fault("level " + std::to_string(m_level) + ": no table found, nobody can be seated");
        m_phase = Phase::kDone;
        return;
    }
    // Every group is registered now, so that the day lasts until the last is served; each comes in
    // when the sweep lets it.
    m_groupIndex.assign(kLooks, {});
    m_waitingIndex.assign(kLooks, {});
    for (int look = 0; look < kLooks; ++look) {
        for (const TablePlace& place : m_tables) {
            SweepCustomers::RegisterGroup(*handler, look, m_place, place.chairs, kStartOrderTime);
            m_groupIndex[static_cast<size_t>(look)].push_back(static_cast<int>(handler->GetGroups().size()) -
                                                              1);
        }
        for (const auto& [place, size] : waiting) {
            if (stage.GetCabinets(place).empty()) continue;
            SweepCustomers::RegisterGroup(*handler, look, place, size, kStartOrderTime);
            m_waitingIndex[static_cast<size_t>(look)].emplace_back(
                place, static_cast<int>(handler->GetGroups().size()) - 1);
        }
    }
    m_seatedOfLook.assign(kLooks, 0);
    m_seatedAtTable.assign(m_tables.size(), 0);
    // The player walks quickly: the sweep is about where she is sent, not how long she takes.
    if (KPlayerMarla* shopkeeper = Shopkeeper(stage)) {
        m_home = shopkeeper->GetPosition();
        shopkeeper->SetSpeed(shopkeeper->GetSpeed() * 4);
    }
    WatchTheShopkeeper(stage);
    ScriptedUser::Say("sweeping level " + std::to_string(m_level) + ": " + std::to_string(m_tables.size()) +
                      " tables from showcase " + std::to_string(m_place));
}

void SeatSweep::WatchTheShopkeeper(KStage& stage) {
    KPlayerMarla* shopkeeper = Shopkeeper(stage);
    if (!shopkeeper || !shopkeeper->GetBody()) return;
    PlayerEye& eye = m_policy->Eye();
    eye.NewFrame();
    for (TablePlace& place : m_tables) {
        place.drawn = eye.LookWhole({place.table->GetNormalSprite().get()}).drawn;
        place.box = BoxOf(place.drawn);
        if (!place.box.Seen())
            Fault("level " + std::to_string(m_level) + ": the " + place.Name() + " is not drawn");
    }
    // Her feet: the middle of the lowest row of her drawn figure, standing where she starts.
    const Pixels figure = eye.LookWhole({shopkeeper->GetBody().get()}).drawn;
    if (figure.empty()) {
        Fault("level " + std::to_string(m_level) + ": the shopkeeper is not drawn");
        return;
    }
    const PlayerEye::Sight body = BoxOf(figure);
    const TVec2 at = shopkeeper->GetWorldPosition();
    m_feet = TVec2(static_cast<float>(body.left + body.right) / 2 - at.x,
                   static_cast<float>(body.bottom - 1) - at.y);
    ScriptedUser::Say("the shopkeeper's feet are drawn " + std::to_string(static_cast<int>(m_feet.y)) +
                      " px below her place");
    m_watch = std::make_shared<StepWatch>([this, &stage] {
        if (KPlayerMarla* walker = Shopkeeper(stage)) CheckFeet(*walker);
    });
    stage.AddChild(m_watch, 0);
}

void SeatSweep::CheckFeet(KPlayerMarla& shopkeeper) {
    const TVec2 feet = shopkeeper.GetWorldPosition() + m_feet;
    const int x = static_cast<int>(std::floor(feet.x)), y = static_cast<int>(std::floor(feet.y));
    const std::string where = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    for (const TablePlace& place : m_tables) {
        if (!place.box.Holds(x, y) ||
            !std::binary_search(place.drawn.begin(), place.drawn.end(), y * PlayerEye::kWidth + x))
            continue;
        // Once a table and a look: where she first stepped into it.
        const std::string fault = "level " + std::to_string(m_level) +
                                  ": the shopkeeper's feet step into the " + place.Name() + "'s picture";
        if (m_feetFaults.insert(fault + std::to_string(m_look)).second)
            Fault(fault + " at " + where + ", her place (" + std::to_string(shopkeeper.GetWorldPosition().x) +
                  "," + std::to_string(shopkeeper.GetWorldPosition().y) + ")");
    }
    // What she is sent to: a seated customer or a bag belongs to a table; she serves it on arrival.
    const std::shared_ptr<KMapObject> target = shopkeeper.GetTarget();
    if (target != m_target.lock()) {
        m_target = target;
        m_servedTable.reset();
        if (const auto customer = std::dynamic_pointer_cast<KCustomer>(target)) {
            m_servedTable = customer->GetTable();
            m_serving = "serves";
        } else if (const auto bag = std::dynamic_pointer_cast<KBag>(target)) {
            m_servedTable = bag->GetTable();
            m_serving = "takes a bag at";
        }
    }
    if (!m_servedTable || shopkeeper.GetMainState() == KPlayerMarla::kWalking) return;
    for (const TablePlace& place : m_tables) {
        if (place.table != m_servedTable) continue;
        PlayerEye::Sight feetBox;
        feetBox.pixels = 1, feetBox.left = x, feetBox.top = y, feetBox.right = x + 1, feetBox.bottom = y + 1;
        const int distance = BoxDistance(feetBox, place.box);
        ScriptedUser::Say("level " + std::to_string(m_level) + ": she " + m_serving + " the " + place.Name() +
                          " standing at " + where + ", " + std::to_string(distance) +
                          " px from its picture " + Box(place.box));
        if (distance > kBesideTable)
            Fault("level " + std::to_string(m_level) + ": the shopkeeper " + m_serving + " the " +
                  place.Name() + " from " + where + ", " + std::to_string(distance) +
                  " px from its picture " + Box(place.box));
    }
    m_servedTable.reset();
}

void SeatSweep::SeatNextTable(KStage& stage) {
    KCustomerHandler* handler = Handler(stage);
    if (m_table >= m_tables.size()) {
        m_phase = Phase::kWaitingToOrder;
        m_frames = 0;
        return;
    }
    const TablePlace& place = m_tables[m_table];
    const KCustomerHandler::Group group =
        handler->GetGroup(m_groupIndex[static_cast<size_t>(m_look)][m_table]);
    if (m_frames == 0) {
        handler->SpawnGroup(group, m_place);
        for (size_t i = 0; i < group.size(); ++i)
            m_names[group[i].get()] = place.Name() + " chair " + std::to_string(i + 1);
        m_dragged = false;
    }
    ++m_frames;
    if (group.empty()) {
        ++m_table;
        m_frames = 0;
        return;
    }
    const bool seated = std::all_of(group.begin(), group.end(), [](const Customer& c) {
        return c->GetStateMachine()->GetCurrent() == KCustomer::kSeated;
    });
    if (seated) {
        m_seated.insert(m_seated.end(), group.begin(), group.end());
        m_seatedOfLook[static_cast<size_t>(m_look)] += static_cast<int>(group.size());
        m_seatedAtTable[m_table] += static_cast<int>(group.size());
        ++m_table;
        m_frames = 0;
        return;
    }
    if (m_frames > kSeatFrames) {
        Fault(Where(group.front()) + ": the group dropped on the drawn chair did not sit");
        // Seated or not, the sweep goes on with the next table; the group is served if it sat later.
        m_seated.insert(m_seated.end(), group.begin(), group.end());
        ++m_table;
        m_frames = 0;
        return;
    }
    // The group waits at its showcase, asking for a seat, once it has been on the floor a step.
    if (m_dragged || m_frames < 3 || FrontWanted(*group.front()) != kRequestSeat) return;
    PlayPolicy::Move move;
    move.kind = PlayPolicy::Move::kDrag;
    move.target.pieces = {group.front()->GetLooks().get()};
    const std::vector<std::shared_ptr<KChair>> chairs = place.table->GetChairs();
    if (chairs.empty()) return;
    move.drop.pieces = {chairs.front()->GetChairImage().get()};
    move.what = "seat look " + std::to_string(m_look) + " at the " + place.Name();
    m_policy->Eye().NewFrame();
    if (!m_policy->SeeMove(move)) {
        Fault(Where(group.front()) + ": the group or the table's first chair cannot be seen");
        m_frames = kSeatFrames;
        return;
    }
    PlayPolicy::Perform(move);
    m_dragged = true;
}

std::vector<Person> SeatSweep::OthersOnTheFloor(KStage& stage, const std::vector<Customer>& waiting) {
    PlayerEye& eye = m_policy->Eye();
    std::vector<Person> others;
    std::map<int, std::vector<KEntityDisplay*>> groups;
    for (const Customer& customer : waiting)
        if (customer->GetLooks()) groups[customer->GetSpawnCabinet()].push_back(customer->GetLooks().get());
    for (const auto& [place, figures] : groups) {
        Person person{"a customer waiting at showcase " + std::to_string(place), {}};
        eye.Look(figures, &person.pixels);
        others.push_back(std::move(person));
    }
    const int venue = VenueOfLevel(m_level);
    if (const std::shared_ptr<KMapObject> assistant =
            stage.GetMap()->GetMapObject(KMapObject::kTypeAssistant, kAnySubtype)) {
        Person person{venue == 5 ? "the king" : "the assistant", {}};
        eye.Look({assistant.get()}, &person.pixels);
        others.push_back(std::move(person));
    }
    KPlayerMarla* shopkeeper = Shopkeeper(stage);
    const std::shared_ptr<KMap> map = stage.GetMap();
    if (!m_shopkeeperSeen && shopkeeper && shopkeeper->GetParent() == map) {
        m_shopkeeperSeen = true;
        // Her places: home, every showcase, the safe and the assistant, and at every table where
        // she serves its customers and where she takes its bags.
        struct Place {
            std::string name;
            TVec2 at;
            int layer;
            const KTable* table = nullptr;
        };
        std::vector<Place> places{{"home", m_home, KPlayerMarla::DepthAt(venue, m_home)}};
        for (const std::shared_ptr<KMapObject>& object : map->GetAllMapObjects()) {
            const int type = object->GetType();
            if (type == KMapObject::kTypeCabinet)
                places.push_back({"at showcase " + std::to_string(object->GetSubtype()),
                                  object->GetStandPosition(),
                                  object->GetLayer() + KPlayerMarla::kShowcaseDepthLift});
            else if (type == KMapObject::kTypeSafe || type == KMapObject::kTypeAssistant)
                places.push_back({type == KMapObject::kTypeSafe ? "at the safe" : "at the assistant",
                                  object->GetStandPosition(), 0});
        }
        for (const TablePlace& table : m_tables) {
            places.push_back({"taking a bag at the " + table.Name(),
                              KBag::StandPoint(venue, m_level, table.table->GetWorldPosition(),
                                               table.table->GetImageWidth()),
                              0, table.table.get()});
            for (const std::weak_ptr<KCustomer>& weak : m_seated)
                if (const Customer customer = weak.lock(); customer && customer->GetTable() == table.table) {
                    TVec2 stand, mark;
                    customer->ComputeServicePoint(stand, mark);
                    places.push_back({"serving at the " + table.Name(), stand, 0, table.table.get()});
                    break;
                }
        }
        const TVec2 before = shopkeeper->GetPosition();
        const int layer = shopkeeper->GetLayer();
        const std::shared_ptr<KEntityDisplay> self = shopkeeper->GetSharedThis();
        // She is hidden while the others are looked at, but for here.
        shopkeeper->SetVisible(true);
        for (Place& place : places) {
            shopkeeper->SetPosition(place.at);
            map->SetChildLayer(self, place.layer ? place.layer : KPlayerMarla::DepthAt(venue, place.at));
            eye.NewFrame();
            Person person{"the shopkeeper " + place.name + " (" +
                              std::to_string(static_cast<int>(place.at.x)) + "," +
                              std::to_string(static_cast<int>(place.at.y)) + ")",
                          {},
                          place.table};
            eye.Look({shopkeeper}, &person.pixels);
            m_shopkeeper.push_back(std::move(person));
        }
        shopkeeper->SetPosition(before);
        map->SetChildLayer(self, layer);
        shopkeeper->SetVisible(false);
        eye.NewFrame();
    }
    others.insert(others.end(), m_shopkeeper.begin(), m_shopkeeper.end());
    return others;
}

void SeatSweep::CheckSigns(KCustomer& customer, const PlayerEye::Sight& figure,
                           const std::vector<Person>& others, const Pixels& display,
                           std::vector<PlayerEye::Sight>& marks) {
    PlayerEye& eye = m_policy->Eye();
    const Customer self = customer.GetSharedCustomer();
    const std::vector<std::shared_ptr<KRequest>> wanted = customer.GetWantedItems();
    struct Part {
        const char* name;
        KEntityDisplay* entity;
    };
    const Part parts[] = {
        {"request bubble", wanted.empty() ? nullptr : wanted.front().get()},
        {"patience hearts", customer.GetHearts() ? customer.GetHearts()->GetHolder().get() : nullptr}};
    for (const Part& part : parts) {
        const PlayerEye::Cover cover = part.entity ? eye.LookWhole({part.entity}) : PlayerEye::Cover();
        const PlayerEye::Sight drawn = BoxOf(cover.drawn);
        if (!drawn.Seen()) {
            Fault(Where(self) + ": her " + part.name + " is not drawn");
            continue;
        }
        marks.push_back(BoxOf(cover.shown));
        const std::string hers = "her " + std::string(part.name) + " " + Box(drawn);
        const Pixels covered = Apart(cover.drawn, cover.shown);
        if (static_cast<double>(cover.drawn.size() - covered.size()) <
            kShowsWhole * static_cast<double>(cover.drawn.size())) {
            const size_t underDisplay = Common(covered, display).size();
            Fault(Where(self) + ": " + hers + " shows only " +
                  std::to_string(100 * (cover.drawn.size() - covered.size()) / cover.drawn.size()) +
                  "%, covered at " + Box(BoxOf(covered)) +
                  (2 * underDisplay >= covered.size() ? " by the display" : ""));
        }
        if (const int distance = BoxDistance(drawn, figure); distance > kBeside)
            Fault(Where(self) + ": " + hers + " is " + std::to_string(distance) + " px from her figure " +
                  Box(figure));
        for (const Person& other : others) {
            // Where the shopkeeper serves the customer's own table, behind its chairs in the hall of
            // columns, she stands there for its customers' requests, which go as she serves them.
            if (other.servedTable && other.servedTable == customer.GetTable().get()) continue;
            const size_t over = Common(cover.drawn, other.pixels).size();
            if (over > kOverlapSlack)
                Fault(Where(self) + ": " + hers + " lies over " + other.name + " (" + std::to_string(over) +
                      " px of " + Box(BoxOf(other.pixels)) + ")");
        }
    }
}

void SeatSweep::LookAtSeated(KStage& stage) {
    ++m_frames;
    KCustomerHandler* handler = Handler(stage);
    if (m_frames == 1) {
        // People wait at every showcase while the seated are looked at, as many as the level sends.
        m_waiting.clear();
        for (const auto& [place, index] : m_waitingIndex[static_cast<size_t>(m_look)]) {
            const KCustomerHandler::Group group = handler->GetGroup(index);
            handler->SpawnGroup(group, place);
            m_waiting.insert(m_waiting.end(), group.begin(), group.end());
        }
    }
    std::vector<Customer> seated;
    for (const std::weak_ptr<KCustomer>& weak : m_seated)
        if (Customer customer = weak.lock()) seated.push_back(customer);
    const bool allAsk = std::all_of(seated.begin(), seated.end(), [](const Customer& c) {
        return c->GetStateMachine()->GetCurrent() != KCustomer::kSeated ||
               FrontWanted(*c) == kRequestStartOrder;
    });
    if (!allAsk && m_frames < kSeatFrames) return;
    PlayerEye& eye = m_policy->Eye();
    Hiding hiding;
    // The waiting are looked at as figures: their own bubbles and hearts are not theirs to hide.
    for (const Customer& customer : m_waiting)
        hiding.Hide(Signs(*customer));
    // The shopkeeper is looked at on her places, not wherever the service left her.
    if (KPlayerMarla* shopkeeper = Shopkeeper(stage)) hiding.Hide({shopkeeper});
    {
        // Everybody as they show without the seated's bubbles and hearts.
        Hiding signs;
        for (const Customer& customer : seated)
            signs.Hide(Signs(*customer));
        eye.NewFrame();
        std::vector<Person> others = OthersOnTheFloor(stage, m_waiting);
        std::vector<PlayerEye::Sight> figures;
        std::vector<Pixels> figurePixels(seated.size());
        for (size_t i = 0; i < seated.size(); ++i)
            figures.push_back(eye.Look({seated[i]->GetLooks().get()}, &figurePixels[i]));
        Pixels display;
        if (stage.GetHud()) eye.Look({stage.GetHud().get()}, &display);
        signs.ShowAgain();
        eye.NewFrame();
        std::vector<PlayerEye::Sight> marks;
        for (size_t i = 0; i < seated.size(); ++i) {
            const Customer& customer = seated[i];
            if (customer->GetStateMachine()->GetCurrent() != KCustomer::kSeated) continue;
            if (!figures[i].Seen()) {
                Fault(Where(customer) + ": her figure is not seen");
                continue;
            }
            marks.push_back(figures[i]);
            std::vector<Person> people = others;
            for (size_t j = 0; j < seated.size(); ++j)
                if (j != i) people.push_back({Where(seated[j]) + "'s figure", figurePixels[j]});
            CheckSigns(*customer, figures[i], people, display, marks);
        }
        if (const char* folder = std::getenv("TS_SWEEP_SIGHTS")) {
            for (const Person& person : others)
                if (!person.pixels.empty()) marks.push_back(BoxOf(person.pixels));
            eye.WriteMarked(std::string(folder) + "/level" + std::to_string(m_level) + "-look" +
                                std::to_string(m_look) + ".png",
                            marks);
        }
    }
    hiding.ShowAgain();
    // The waiting groups go before the seated are served.
    for (const Customer& customer : m_waiting)
        if (customer->GetStateMachine()->GetCurrent() != KCustomer::kLeaving) customer->Leave();
    m_waiting.clear();
    eye.NewFrame();
    m_phase = Phase::kServing;
    m_frames = 0;
}

void SeatSweep::CheckSwept() {
    for (int look = 0; look < kLooks; ++look)
        if (m_seatedOfLook[static_cast<size_t>(look)] == 0)
            Fault("level " + std::to_string(m_level) + " look " + std::to_string(look) +
                  ": nobody of it sat down");
    for (size_t i = 0; i < m_tables.size(); ++i)
        if (m_seatedAtTable[i] == 0)
            Fault("level " + std::to_string(m_level) + ": nobody sat at the " + m_tables[i].Name());
}

void SeatSweep::Serve(KStage& stage) {
    ++m_frames;
    const bool served =
        std::none_of(m_seated.begin(), m_seated.end(), [](const std::weak_ptr<KCustomer>& weak) {
            const Customer customer = weak.lock();
            return customer && customer->GetStateMachine()->GetCurrent() != KCustomer::kLeaving;
        });
    bool bags = false;
    for (const TablePlace& place : m_tables)
        bags = bags || place.table->HasBagOnChair();
    KPlayerMarla* shopkeeper = Shopkeeper(stage);
    const bool handsFree = shopkeeper && shopkeeper->CountFreeHands() == 2;
    if (served && !bags && handsFree) {
        ScriptedUser::Say("look " + std::to_string(m_look) + " served at level " + std::to_string(m_level));
        m_seated.clear();
        m_table = 0;
        m_frames = 0;
        if (++m_look < kLooks) {
            m_phase = Phase::kSeating;
        } else {
            CheckSwept();
            m_phase = Phase::kDone;
        }
        return;
    }
    if (m_frames > kServeFrames) {
        Fault("level " + std::to_string(m_level) + " look " + std::to_string(m_look) +
              ": the service never ended");
        m_phase = Phase::kDone;
        return;
    }
    const PlayPolicy::Move move = m_policy->Next(stage, static_cast<int>(LevelSession::LevelMilliseconds()));
    if (move.kind == PlayPolicy::Move::kNone) return;
    const std::string said =
        move.what + " at " + std::to_string(move.x / 4) + "," + std::to_string(move.y / 4);
    m_repeats = said == m_lastMove ? m_repeats + 1 : 1;
    m_lastMove = said;
    if (m_repeats == kRepeatsTaken)
        Fault("level " + std::to_string(m_level) + " look " + std::to_string(m_look) + ": \"" + move.what +
              "\" by a click at (" + std::to_string(move.x) + "," + std::to_string(move.y) +
              ") on what is drawn there was not taken");
    PlayPolicy::Perform(move);
}

void SeatSweep::Frame(KStage& stage) {
    switch (m_phase) {
    case Phase::kOpening:
        if (!Ready(stage)) {
            PlayPolicy::Perform(m_policy->Next(stage, static_cast<int>(LevelSession::LevelMilliseconds())));
            return;
        }
        m_phase = Phase::kSeating;
        m_frames = 0;
        Prepare(stage);
        return;
    case Phase::kSeating:
        SeatNextTable(stage);
        return;
    case Phase::kWaitingToOrder:
        LookAtSeated(stage);
        return;
    case Phase::kServing:
        Serve(stage);
        return;
    case Phase::kDone:
        return;
    }
}

// The levels whose map files hold, together, every table place of the venue: the fewest, lowest
// numbered first, read from the program's own level files.
std::vector<int> CoveringLevels(int venue) {
    const std::filesystem::path folder =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "assets/levels";
    const std::regex table(
        R"(<(chair\d?)>\s*(?:<subtype>\s*\d+\s*</subtype>\s*)?<loc>\s*<x>([-\d.]+)</x>\s*<y>([-\d.]+)</y>)");
    std::vector<std::set<std::string>> tables;
    std::set<std::string> all;
    const int first = (venue - 1) * 12 + 1;
    for (int level = first; level < first + 12; ++level) {
        std::ifstream in(folder / ("maplevel" + std::to_string(level) + ".xml"));
        std::stringstream text;
        text << in.rdbuf();
        const std::string map = text.str();
        std::set<std::string> places;
        for (auto it = std::sregex_iterator(map.begin(), map.end(), table); it != std::sregex_iterator();
             ++it)
            places.insert((*it)[1].str() + "@" + (*it)[2].str() + "," + (*it)[3].str());
        all.insert(places.begin(), places.end());
        tables.push_back(places);
    }
    // Greedy: the level adding the most places not yet covered, the lowest on a tie.
    std::vector<int> chosen;
    std::set<std::string> covered;
    while (covered.size() < all.size()) {
        int best = -1;
        size_t gain = 0;
        for (int i = 0; i < 12; ++i) {
            size_t added = 0;
            for (const std::string& place : tables[static_cast<size_t>(i)])
                added += covered.count(place) ? 0 : 1;
            if (added > gain) gain = added, best = i;
        }
        if (best < 0) break;
        covered.insert(tables[static_cast<size_t>(best)].begin(), tables[static_cast<size_t>(best)].end());
        chosen.push_back(first + best);
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]).rfind("--cover=", 0) == 0) {
        const int venue = std::atoi(argv[1] + 8);
        if (venue < 1 || venue > 5) return 2;
        for (int level : CoveringLevels(venue))
            std::printf("%d\n", level);
        return 0;
    }
    const int level = argc == 2 || argc == 3 ? std::atoi(argv[1]) : 0;
    const std::string files = argc == 3 ? argv[2] : "";
    if (level < 1 || level > 60 ||
        (argc == 3 &&
         (files.rfind("--level-files=", 0) != 0 || !FolderLevelFiles::Read(files.substr(14), level)))) {
        std::fprintf(stderr,
                     "usage: ts_seat_sweep_driver <level> [--level-files=<folder>] | --cover=<venue>\n");
        return 2;
    }
    const std::string home =
        (std::filesystem::temp_directory_path() / ("ts_seat_sweep." + std::to_string(getpid()))).string();
    LevelSession::UseFreshHome(home);
    LevelSession::Options options;
    options.level = level;
    if (!files.empty()) options.beforeOpening = FolderLevelFiles::Register;
    SeatSweep sweep(level);
    char* programOnly[] = {argv[0], nullptr};
    const int code = LevelSession::Run(
        1, programOnly, options,
        [&sweep](KStage& stage, int) {
            sweep.Frame(stage);
            if (!sweep.Done()) return;
            ScriptedUser::Say(gFaults == 0 ? "sweep clean" : std::to_string(gFaults) + " faults");
            LevelSession::Quit(gFaults == 0 ? 0 : 1);
        },
        [&sweep](KStage&) {
            // The day ends as the last bag of the last look is taken.
            if (!sweep.LastLookServed()) Fault("the level ended before the sweep did");
            ScriptedUser::Say(gFaults == 0 ? "sweep clean" : std::to_string(gFaults) + " faults");
            LevelSession::Quit(gFaults == 0 ? 0 : 1);
        });
    std::error_code error;
    std::filesystem::remove_all(home, error);
    return code == 0 && gFaults == 0 ? 0 : code == 3 ? 3 : 1;
}
