// The game's program with a scripted user who looks at the customers waiting at the showcases, as a
// person sees them:
//
//     ts_waiting_sweep_driver --venue=<venue>   looks at every level of the venue, one after another
//     ts_waiting_sweep_driver <level>           looks at that level
//     ts_waiting_sweep_driver <level> --level-files=<folder>
//                                               looks at that level, its level and map files read
//                                               from the folder in place of the shipped ones
//
// Each level opens as the scripted player opens it (LevelSession; the shop closed without buying,
// a lesson skipped), the next behind the loading screen as its door opens it. A level whose
// showcases (their numbers, stands and places) and the largest groups it sends to each are those
// of a level looked at before is not looked at again. Otherwise its own customers are sent away
// before they come and, for each look of customer (0 to 2) in turn, a group of that look waits at
// every showcase the level sends customers to, as large as the largest group it sends there. Each
// of them is looked at: her figure is what she changes when drawn once more over the whole frame,
// her head the top kHeadShare of it; the pixels of her head that a showcase shows in place of her
// are counted, and more than kHiddenSlack of them under one showcase is a fault. Each fault is
// printed as one line starting "FAULT"; the program exits with 0 when there was none, 1 otherwise
// and 3 when a level never came to be looked at. TS_WAITING_SIGHTS=<folder> writes each frame
// looked at, her head's box and what a showcase hides of it marked; TS_WAITING_FRAMES=<folder>
// writes them as they are drawn.
#include "game/customers/KCustomer.h"
#include "game/customers/KCustomerHandler.h"
#include "game/customers/KCustomerPs.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/framework/KGameState.h"
#include "game/framework/KMessages.h"
#include "game/level/KStage.h"
#include "game/progress/Venue.h"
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
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace TS50;
using namespace PixelSets;

namespace {

constexpr int kLooks = 3;
// A customer's head: the top of her drawn figure, by this share of its height (the hair, a hat or
// a plume and the face down to the chin).
constexpr double kHeadShare = 0.3;
// Pixels of a head that a showcase may hide: its anti-aliased rim touching hers.
constexpr int kHiddenSlack = 12;
// Nobody runs out of patience while being looked at.
constexpr int kPatience = 60000;
// Frames from the groups' coming in to the look: every one of them on the floor at her own layer.
constexpr int kSettleFrames = 3;

using Customer = std::shared_ptr<KCustomer>;
using Pixels = PlayerEye::Pixels;

int gFaults = 0;

void Fault(const std::string& what) {
    ++gFaults;
    ScriptedUser::Say("FAULT " + what);
}

std::string Place(const TVec2& at) {
    return "(" + std::to_string(static_cast<int>(at.x)) + "," + std::to_string(static_cast<int>(at.y)) + ")";
}

std::string Ordinal(int n) {
    static const char* const kNames[] = {"first", "second", "third", "fourth"};
    return n >= 0 && n < 4 ? kNames[n] : std::to_string(n + 1) + "th";
}

// The pixels of a figure in the top share of its box's height.
Pixels TopOf(const Pixels& figure, double share) {
    const PlayerEye::Sight box = BoxOf(figure);
    const int bottom = box.top + static_cast<int>(std::ceil(share * (box.bottom - box.top)));
    Pixels top;
    for (const int i : figure)
        if (i / PlayerEye::kWidth < bottom) top.push_back(i);
    return top;
}

// Looks at the waiting customers of one level.
class LevelLook {
public:
    explicit LevelLook(int level) : m_level(level) {
        PlayPolicy::Options options;
        options.skipTutorial = true;
        options.buyNothing = true;
        options.ignoreThief = true;
        m_policy = std::make_unique<PlayPolicy>(options);
    }

    // One frame of the level; true once it has been looked at (or need not be).
    bool Frame(KStage& stage, std::set<std::string>& layoutsSeen);

private:
    enum class Phase { kOpening, kLooking };

    KCustomerHandler* Handler(KStage& stage) const {
        return dynamic_cast<KCustomerHandler*>(stage.GetCustomerHandler().get());
    }
    bool Ready(KStage& stage) const;
    // The showcases (number, stands, place) and the largest group the level sends to each.
    std::string Layout(KStage& stage) const;
    void Prepare(KStage& stage);
    void LookAtWaiting(KStage& stage);

    int m_level;
    std::unique_ptr<PlayPolicy> m_policy;
    Phase m_phase = Phase::kOpening;
    int m_look = 0;
    int m_frames = 0;
    // The groups of each look, by their place and their index in the handler.
    std::vector<std::vector<std::pair<int, int>>> m_groups;
    std::vector<Customer> m_waiting;
};

bool LevelLook::Ready(KStage& stage) const {
    return SweepCustomers::DayRunning(stage);
}

std::string LevelLook::Layout(KStage& stage) const {
    std::set<std::string> showcases;
    for (const std::shared_ptr<KMapObject>& object :
         stage.GetMap()->GetMapObjects(KMapObject::kTypeCabinet, kAnySubtype))
        if (const auto cabinet = std::dynamic_pointer_cast<KCabinet>(object))
            showcases.insert("showcase " + std::to_string(cabinet->GetNumber()) + " of " +
                             std::to_string(cabinet->GetSize()) + " at " + Place(cabinet->GetPosition()));
    std::map<int, size_t> widest;
    for (const KCustomerHandler::Group& group : Handler(stage)->GetGroups())
        if (!group.empty())
            widest[group.front()->GetSpawnCabinet()] =
                std::max(widest[group.front()->GetSpawnCabinet()], group.size());
    std::string layout;
    for (const std::string& showcase : showcases)
        layout += showcase + "; ";
    for (const auto& [place, size] : widest)
        layout += std::to_string(size) + " at " + std::to_string(place) + "; ";
    return layout;
}

void LevelLook::Prepare(KStage& stage) {
    KCustomerHandler* handler = Handler(stage);
    const std::map<int, int> widest = SweepCustomers::WidestGroups(*handler);
    SweepCustomers::ReplaceTypes(*handler, kLooks, "waiting", kPatience);
    m_groups.assign(kLooks, {});
    for (int look = 0; look < kLooks; ++look)
        for (const auto& [place, size] : widest) {
            if (stage.GetCabinets(place).empty()) continue;
            SweepCustomers::RegisterGroup(*handler, look, place, size);
            m_groups[static_cast<size_t>(look)].emplace_back(
                place, static_cast<int>(handler->GetGroups().size()) - 1);
        }
}

void LevelLook::LookAtWaiting(KStage& stage) {
    PlayerEye& eye = m_policy->Eye();
    eye.NewFrame();
    struct Showcase {
        std::string name;
        Pixels shown;
    };
    std::vector<Showcase> showcases;
    for (const std::shared_ptr<KMapObject>& object :
         stage.GetMap()->GetMapObjects(KMapObject::kTypeCabinet, kAnySubtype)) {
        Showcase showcase{
            "showcase " + std::to_string(object->GetSubtype()) + " at " + Place(object->GetPosition()), {}};
        eye.Look({object.get()}, &showcase.shown);
        showcases.push_back(std::move(showcase));
    }
    std::vector<PlayerEye::Sight> marks;
    for (const Customer& customer : m_waiting) {
        const std::string who = "level " + std::to_string(m_level) + " look " + std::to_string(m_look) +
                                ": the " + Ordinal(customer->GetQueueIndex()) + " waiting at showcase " +
                                std::to_string(customer->GetSpawnCabinet()) + " " +
                                Place(customer->GetWorldPosition());
        const std::shared_ptr<KCustomerPs> looks = customer->GetLooks();
        const PlayerEye::Cover cover = looks ? eye.LookWhole({looks.get()}) : PlayerEye::Cover();
        const Pixels head = TopOf(cover.drawn, kHeadShare);
        if (head.empty()) {
            Fault(who + ": her figure is not drawn");
            continue;
        }
        const PlayerEye::Sight headBox = BoxOf(head);
        marks.push_back(headBox);
        // What of her head does not show, and which showcase shows there instead.
        const Pixels covered = Apart(head, cover.shown);
        std::string hiders;
        for (const Showcase& showcase : showcases) {
            const Pixels hidden = Common(covered, showcase.shown);
            if (hidden.empty()) continue;
            marks.push_back(BoxOf(hidden));
            hiders += ", " + std::to_string(hidden.size()) + " under " + showcase.name;
            if (static_cast<int>(hidden.size()) > kHiddenSlack)
                Fault(who + ": " + std::to_string(hidden.size()) + " of the " + std::to_string(head.size()) +
                      " pixels of her head " + Box(headBox) + " are hidden by " + showcase.name + " at " +
                      Box(BoxOf(hidden)));
        }
        ScriptedUser::Say(who + ": her head " + Box(headBox) + ", " + std::to_string(head.size()) + " px" +
                          hiders);
    }
    const std::string name = "/level" + std::to_string(m_level) + "-look" + std::to_string(m_look) + ".png";
    if (const char* folder = std::getenv("TS_WAITING_SIGHTS"))
        eye.WriteMarked(std::string(folder) + name, marks);
    if (const char* folder = std::getenv("TS_WAITING_FRAMES"))
        eye.WriteMarked(std::string(folder) + name, {});
}

bool LevelLook::Frame(KStage& stage, std::set<std::string>& layoutsSeen) {
    if (m_phase == Phase::kOpening) {
        if (!Ready(stage)) {
            PlayPolicy::Perform(m_policy->Next(stage, static_cast<int>(LevelSession::LevelMilliseconds())));
            return false;
        }
        const std::string layout = Layout(stage);
        if (!layoutsSeen.insert(layout).second) {
            ScriptedUser::Say("level " + std::to_string(m_level) + ": " + layout + "looked at before");
            return true;
        }
        ScriptedUser::Say("level " + std::to_string(m_level) + ": " + layout + "looking");
        Prepare(stage);
        m_phase = Phase::kLooking;
        m_frames = 0;
        return false;
    }
    KCustomerHandler* handler = Handler(stage);
    if (m_frames++ == 0) {
        // The groups of this look come in at every showcase at once.
        m_waiting.clear();
        for (const auto& [place, index] : m_groups[static_cast<size_t>(m_look)]) {
            const KCustomerHandler::Group group = handler->GetGroup(index);
            handler->SpawnGroup(group, place);
            m_waiting.insert(m_waiting.end(), group.begin(), group.end());
        }
        return false;
    }
    if (m_frames < kSettleFrames) return false;
    LookAtWaiting(stage);
    m_frames = 0;
    // After the last look the level goes as the next one opens, its last groups with it.
    if (++m_look == kLooks) return true;
    for (const Customer& customer : m_waiting)
        if (customer->GetCustomerState() != KCustomer::kLeaving) customer->Leave();
    m_waiting.clear();
    return false;
}

// Looks at the levels one after another.
class WaitingSweep {
public:
    explicit WaitingSweep(std::vector<int> levels) : m_levels(std::move(levels)) {}

    int FirstLevel() const { return m_levels.front(); }
    bool Done() const { return m_next >= m_levels.size(); }
    void Frame(KStage& stage) {
        if (Done()) return;
        if (!m_look) m_look = std::make_unique<LevelLook>(m_levels[m_next]);
        if (!m_look->Frame(stage, m_layoutsSeen)) return;
        m_look.reset();
        if (++m_next < m_levels.size()) LevelSession::OpenLevel(m_levels[m_next]);
    }

private:
    std::vector<int> m_levels;
    size_t m_next = 0;
    std::unique_ptr<LevelLook> m_look;
    std::set<std::string> m_layoutsSeen;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: ts_waiting_sweep_driver --venue=<venue> | <level> [--level-files=<folder>]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int> levels;
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && first.rfind("--venue=", 0) == 0) {
        const int venue = std::atoi(first.c_str() + 8);
        if (venue < 1 || venue > kVenueCount) return Usage();
        for (int level = FirstLevelOfVenue(venue); level < FirstLevelOfVenue(venue + 1); ++level)
            levels.push_back(level);
    } else if (argc == 2 || argc == 3) {
        const int level = std::atoi(argv[1]);
        const std::string files = argc == 3 ? argv[2] : "";
        if (level < 1 || level > kLastLevel ||
            (argc == 3 &&
             (files.rfind("--level-files=", 0) != 0 || !FolderLevelFiles::Read(files.substr(14), level))))
            return Usage();
        levels.push_back(level);
    } else {
        return Usage();
    }
    const std::string home =
        (std::filesystem::temp_directory_path() / ("ts_waiting_sweep." + std::to_string(getpid()))).string();
    LevelSession::UseFreshHome(home);
    LevelSession::Options options;
    options.level = levels.front();
    if (argc == 3) options.beforeOpening = FolderLevelFiles::Register;
    WaitingSweep sweep(levels);
    char* programOnly[] = {argv[0], nullptr};
    const int code = LevelSession::Run(
        1, programOnly, options,
        [&sweep](KStage& stage, int) {
            sweep.Frame(stage);
            if (!sweep.Done()) return;
            ScriptedUser::Say(gFaults == 0 ? "every head in view" : std::to_string(gFaults) + " faults");
            LevelSession::Quit(gFaults == 0 ? 0 : 1);
        },
        [](KStage& stage) {
            Fault("level " + std::to_string(stage.GetLevelNumber()) + " ended before it was looked at");
            LevelSession::Quit(1);
        });
    std::error_code error;
    std::filesystem::remove_all(home, error);
    return code == 0 && gFaults == 0 ? 0 : code == 3 ? 3 : 1;
}
