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
// order, each seated customer is looked at: her figure shows, and her request bubble and her
// patience hearts are drawn beside it (within 40 pixels of its box) and over nobody else's figure.
// Then the scripted player's own rules serve them: her order and her checkout are taken by a click
// on the middle of her drawn figure, the bag she leaves by a click on the drawn bag. A click that
// the game does not take shows as the same move made again and again. A sweep that sweeps nothing
// fails too: a level without a table, a look nobody of which sat down, a table at which nobody sat.
// Each fault is printed as one line starting "FAULT"; the program exits with 0 when there was none,
// 1 otherwise, and 3 when the sweep never finished.
#include "core/files/FilePaths.h"
#include "game/customers/KCustomer.h"
#include "game/customers/KCustomerHandler.h"
#include "game/customers/KCustomerPs.h"
#include "game/customers/KHearts.h"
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
#include "game/level/KGameMain.h"
#include "game/level/KLevelStepTutorial.h"
#include "game/level/KStage.h"
#include "game/meta/shop/KDynamicShop.h"
#include "game/people/KPlayerHandler.h"
#include "game/people/KPlayerMarla.h"
#include "game/progress/KGameGlobal.h"
#include "game/sprites/KGameSprite.h"
#include "game/ui/KButton.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/LevelSession.h"
#include "tests/game/driver/PlayPolicy.h"
#include "tests/game/driver/ScriptedUser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace TS50;

namespace {

constexpr int kLooks = 3;
// How far a customer's bubble and hearts may be drawn from her figure's box.
constexpr int kBeside = 40;
// Overlap of a bubble or hearts with another customer's figure box that still reads as beside
// her: the corners of boxes, not pictures, touch.
constexpr int kOverlapSlack = 3;
// A customer group comes in long after anything else of the level could bring it.
constexpr int kNeverOnItsOwn = 100000000;
// The service a sweep needs: no customer runs out of patience, requests come soon.
constexpr int kPatience = 60000;
constexpr int kStartOrderTime = 300;
// Level time after which the day has surely started, in ms.
constexpr int kDayStarted = 400;
// Frames a seating or a look's service may take before the sweep calls it stuck.
constexpr int kSeatFrames = 40;
constexpr int kServeFrames = 3000;
// The same move this many times in a row is a click the game did not take.
constexpr int kRepeatsTaken = 4;

using Customer = std::shared_ptr<KCustomer>;

struct TablePlace {
    std::shared_ptr<KTable> table;
    int x = 0, y = 0, chairs = 0;
    std::string Name() const {
        return "table for " + std::to_string(chairs) + " at (" + std::to_string(x) + "," + std::to_string(y) +
               ")";
    }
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

// How far two boxes overlap along the lesser of their two axes (0 when they do not).
int BoxOverlap(const PlayerEye::Sight& a, const PlayerEye::Sight& b) {
    const int ox = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int oy = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return ox > 0 && oy > 0 ? std::min(ox, oy) : 0;
}

std::string Box(const PlayerEye::Sight& s) {
    return "(" + std::to_string(s.left) + "," + std::to_string(s.top) + ")-(" + std::to_string(s.right) +
           "," + std::to_string(s.bottom) + ")";
}

int FrontWanted(KCustomer& customer) {
    const std::vector<std::shared_ptr<KRequest>> wanted = customer.GetWantedItems();
    return wanted.empty() ? -1 : wanted.front()->GetKind();
}

class SeatSweep {
public:
    explicit SeatSweep(int level) : m_level(level) {
        PlayPolicy::Options options;
        options.skipTutorial = true;
        options.buyNothing = true;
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
    bool Ready(KStage& stage) const;
    void Prepare(KStage& stage);
    void SeatNextTable(KStage& stage);
    void LookAtSeated(KStage& stage);
    void Serve(KStage& stage);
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
    if (!stage.GetMap() || !Handler(stage)) return false;
    if (stage.GetIntroButton() && stage.GetIntroButton()->IsVisible()) return false;
    KGameMain* main = DriverWindows::GameMain();
    auto* shop = main ? dynamic_cast<KDynamicShop*>(main->GetDynamicShop().get()) : nullptr;
    if (shop && shop->GetPopup() && shop->GetPopup()->IsVisible()) return false;
    if (const std::shared_ptr<KLevelStepTutorial> lesson = stage.GetTutorial(); lesson && lesson->IsActive())
        return false;
    // The day has started: the customers' own clock runs (it stands while the intro, the shop or
    // a lesson holds the level).
    return stage.GetState()->GetCurrent() == 0 && Handler(stage)->GetMessages()->GetClock() >= kDayStarted;
}

void SeatSweep::Prepare(KStage& stage) {
    KCustomerHandler* handler = Handler(stage);
    // The level's own customers never come; the sweep's types take their place, one per look.
    const std::vector<std::shared_ptr<KLevelCustomers::sCustomerData>> types = handler->GetCustomerTypes();
    // Those already in leave as they would at the end of their visit.
    for (const Customer& customer : handler->GetCustomers())
        if (customer->GetParent()) customer->Leave();
    handler->GetMessages()->CancelAll();
    handler->Clear();
    for (int look = 0; look < kLooks; ++look) {
        auto type = std::make_shared<KLevelCustomers::sCustomerData>();
        if (!types.empty()) *type = *types.front();
        type->id = str::Printf("sweep%d", look);
        type->patience = kPatience;
        type->looks = {look};
        handler->AddCustomerData(type);
    }
    KGameGlobal::GetInstance()->SetGlobal("check_out_time", "300");
    for (const std::shared_ptr<KMapObject>& object :
         stage.GetMap()->GetMapObjects(KMapObject::kTypeTable, kAnySubtype))
        if (auto table = std::dynamic_pointer_cast<KTable>(object); table && !table->IsDisabled()) {
            const TVec2 at = table->GetPosition();
            m_tables.push_back({table, static_cast<int>(at.x), static_cast<int>(at.y),
                                static_cast<int>(table->GetChairs().size())});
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
    for (int look = 0; look < kLooks; ++look)
        for (const TablePlace& place : m_tables) {
            KLevelCustomers::sGroup group;
            group.time = kNeverOnItsOwn;
            group.spawnCabinet = m_place;
            for (int i = 0; i < place.chairs; ++i) {
                KLevelCustomers::sCustomer member;
                member.type = look;
                member.groupPosition = i + 1;
                member.groupTime = kNeverOnItsOwn;
                member.startOrderTime = kStartOrderTime;
                group.members.push_back(member);
            }
            handler->ScheduleGroup(group);
            m_groupIndex[static_cast<size_t>(look)].push_back(static_cast<int>(handler->GetGroups().size()) -
                                                              1);
        }
    m_seatedOfLook.assign(kLooks, 0);
    m_seatedAtTable.assign(m_tables.size(), 0);
    // The player walks quickly: the sweep is about where she is sent, not how long she takes.
    if (auto* players = dynamic_cast<KPlayerHandler*>(stage.GetPlayerHandler().get());
        players && players->GetPlayer())
        players->GetPlayer()->SetSpeed(players->GetPlayer()->GetSpeed() * 4);
    ScriptedUser::Say("sweeping level " + std::to_string(m_level) + ": " + std::to_string(m_tables.size()) +
                      " tables from showcase " + std::to_string(m_place));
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

void SeatSweep::LookAtSeated(KStage&) {
    ++m_frames;
    std::vector<Customer> seated;
    for (const std::weak_ptr<KCustomer>& weak : m_seated)
        if (Customer customer = weak.lock()) seated.push_back(customer);
    const bool allAsk = std::all_of(seated.begin(), seated.end(), [](const Customer& c) {
        return c->GetStateMachine()->GetCurrent() != KCustomer::kSeated ||
               FrontWanted(*c) == kRequestStartOrder;
    });
    if (!allAsk && m_frames < kSeatFrames) return;
    PlayerEye& eye = m_policy->Eye();
    eye.NewFrame();
    std::vector<PlayerEye::Sight> figures;
    for (const Customer& customer : seated)
        figures.push_back(eye.Look(*customer->GetLooks()));
    std::vector<PlayerEye::Sight> marks;
    for (size_t i = 0; i < seated.size(); ++i) {
        const Customer& customer = seated[i];
        const PlayerEye::Sight& figure = figures[i];
        if (customer->GetStateMachine()->GetCurrent() != KCustomer::kSeated) continue;
        if (!figure.Seen()) {
            Fault(Where(customer) + ": her figure is not seen");
            continue;
        }
        marks.push_back(figure);
        const std::vector<std::shared_ptr<KRequest>> wanted = customer->GetWantedItems();
        struct Part {
            const char* name;
            KEntityDisplay* entity;
        };
        const Part parts[] = {
            {"request bubble", wanted.empty() ? nullptr : wanted.front().get()},
            {"patience hearts", customer->GetHearts() ? customer->GetHearts()->GetHolder().get() : nullptr}};
        for (const Part& part : parts) {
            const PlayerEye::Sight sight = part.entity ? eye.Look(*part.entity) : PlayerEye::Sight();
            if (!sight.Seen()) {
                Fault(Where(customer) + ": her " + part.name + " is not seen");
                continue;
            }
            marks.push_back(sight);
            if (const int distance = BoxDistance(sight, figure); distance > kBeside)
                Fault(Where(customer) + ": her " + part.name + " " + Box(sight) + " is " +
                      std::to_string(distance) + " px from her figure " + Box(figure));
            for (size_t j = 0; j < seated.size(); ++j)
                if (j != i && figures[j].Seen() && BoxOverlap(sight, figures[j]) > kOverlapSlack)
                    Fault(Where(customer) + ": her " + part.name + " " + Box(sight) + " lies over " +
                          Where(seated[j]) + "'s figure " + Box(figures[j]));
        }
    }
    if (const char* folder = std::getenv("TS_SWEEP_SIGHTS"))
        eye.WriteMarked(std::string(folder) + "/level" + std::to_string(m_level) + "-look" +
                            std::to_string(m_look) + ".png",
                        marks);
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
    auto* players = dynamic_cast<KPlayerHandler*>(stage.GetPlayerHandler().get());
    const bool handsFree = players && players->GetPlayer() && players->GetPlayer()->CountFreeHands() == 2;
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
    const std::regex table(R"(<(chair\d?)>\s*<loc>\s*<x>([-\d.]+)</x>\s*<y>([-\d.]+)</y>)");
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

// The level's files from a folder of the caller's, read in place of the shipped ones: their texts
// stay for the program's life, as the memory files they are registered as.
std::vector<std::string> gLevelFiles;

bool UseLevelFiles(const std::string& folder, int level) {
    for (const std::string& name :
         {"level" + std::to_string(level) + ".xml", "maplevel" + std::to_string(level) + ".xml"}) {
        std::ifstream in(std::filesystem::path(folder) / name);
        if (!in) return false;
        std::stringstream text;
        text << in.rdbuf();
        gLevelFiles.push_back(text.str());
        gLevelFiles.push_back("levels/" + name);
    }
    return true;
}

void RegisterLevelFiles() {
    for (size_t i = 0; i + 1 < gLevelFiles.size(); i += 2)
        RegisterMemoryFile(str(gLevelFiles[i + 1].c_str()), gLevelFiles[i].data(),
                           static_cast<uint32_t>(gLevelFiles[i].size()));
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
        (argc == 3 && (files.rfind("--level-files=", 0) != 0 || !UseLevelFiles(files.substr(14), level)))) {
        std::fprintf(stderr,
                     "usage: ts_seat_sweep_driver <level> [--level-files=<folder>] | --cover=<venue>\n");
        return 2;
    }
    const std::string home =
        (std::filesystem::temp_directory_path() / ("ts_seat_sweep." + std::to_string(getpid()))).string();
    LevelSession::UseFreshHome(home);
    LevelSession::Options options;
    options.level = level;
    if (!gLevelFiles.empty()) options.beforeOpening = RegisterLevelFiles;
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
