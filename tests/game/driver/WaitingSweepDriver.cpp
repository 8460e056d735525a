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
// a lesson skipped), the next behind the loading screen as its door opens it. Its showcases are
// looked at as the map gives them, then grown as a player's upgrades would grow them: where the
// level's upgrade shop sells a stand, every showcase with at least 2, then 3 stands (each count
// beyond the fewest the map gives). For each of these, its own customers sent away, for each look
// of customer (0 to 2) in turn a group of that look waits at every showcase the level sends
// customers to, as large as the largest group it sends there. Each of them is looked at: her figure
// is what she changes when drawn once more over the whole frame, her head the top kHeadShare of it;
// the pixels of her head that a showcase shows in place of her are counted, and more than
// kHiddenSlack of them under one showcase is a fault. Then the shopkeeper is looked at wherever
// she stands to serve: where her walk ends at each showcase's stand point (the corner of its cell),
// at the lower of her two layers there (the floor's, as she walks on and off it, and the one over
// the showcase that she takes while she serves it), and at the floor's layer where her walk ends at
// the safe, at the assistant, at each table where she serves its customers and where she takes its
// bags. None of her figure may be hidden by a showcase she serves, beyond kHiddenSlack pixels, at
// any count of stands; nor anywhere, with the map's stands and in every look, by the customers
// waiting at a showcase, groups as large as the largest the level sends there (the waiting places
// do not move as a showcase grows), where a waiting place lies near enough to reach over her. Showcases
// (numbers, stands, places) and largest groups looked at before, in an earlier level or with fewer stands,
// are not looked at again, nor, grown, a head that no showcase has grown over (by where it was drawn before),
// nor a place of the shopkeeper's looked at before at the same layers with the same showcases reaching over
// her, or among the same waiting places. Each fault is printed as one line starting "FAULT"; where the
// floor's own layers are known to hide her (kKnownHidden), the line starts "KNOWN" instead. The program exits
// with 0 when there was no fault, 1 otherwise and 3 when a level never came to be looked at.
// TS_WAITING_SIGHTS=<folder> writes each frame looked at, the heads, the shopkeeper and what a showcase hides
// of them marked; TS_WAITING_FRAMES=<folder> writes them as they are drawn.
#include "core/render/TTexture.h"
#include "core/sprite/TSprite.h"
#include "game/customers/KCustomer.h"
#include "game/customers/KCustomerHandler.h"
#include "game/customers/KCustomerPs.h"
#include "game/floor/KBag.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KJewel.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/KTable.h"
#include "game/framework/KGameState.h"
#include "game/framework/KMessages.h"
#include "game/level/KGameData.h"
#include "game/level/KGameMain.h"
#include "game/level/KStage.h"
#include "game/meta/shop/KDynamicShop.h"
#include "game/people/KPlayerHandler.h"
#include "game/people/KPlayerMarla.h"
#include "game/progress/KEconomyHandler.h"
#include "game/progress/KItemUpgrade.h"
#include "game/progress/UpgradeItem.h"
#include "game/progress/Venue.h"
#include "game/sprites/KGameSprite.h"
#include "tests/game/driver/DriverWindows.h"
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
#include <span>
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
// Pixels of a head, or of the shopkeeper, that a showcase may hide: its anti-aliased rim touching hers.
constexpr int kHiddenSlack = 12;
// Nobody runs out of patience while being looked at.
constexpr int kPatience = 60000;
// How far from the shopkeeper's feet a waiting customer's feet may be to reach over her: both
// figures are about 40 wide and 120 high, each drawn over its feet.
const TVec2 kWaitingReach(120, 200);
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

// The most stands the level's upgrade shop can give a showcase: a unit of a stand upgrade gives one
// stand, up to as many as a showcase holds, and the shop sells up to nine units of each of them once
// it sells one at all; none on a level without a shop (a venue's first, level 2).
int StandsTheShopGives(KStage& stage) {
    KGameMain* main = DriverWindows::GameMain();
    if (!main || !dynamic_cast<KDynamicShop*>(main->GetDynamicShop().get())) return 0;
    const std::shared_ptr<KGameData> data = stage.GetGameData();
    const std::shared_ptr<KEconomyHandler> economy = data ? data->GetEconomyHandler() : nullptr;
    if (!economy) return 0;
    for (const int item : {kUpgradeBronzeStand, kUpgradeSilverStand, kUpgradeGoldStand})
        if (const std::shared_ptr<KItemUpgrade> upgrade = economy->GetItemUpgrade(item);
            upgrade && upgrade->IsUnlocked())
            return KCabinet::kMaxStands;
    return 0;
}

std::vector<std::shared_ptr<KCabinet>> Showcases(KStage& stage) {
    std::vector<std::shared_ptr<KCabinet>> showcases;
    for (const std::shared_ptr<KMapObject>& object :
         stage.GetMap()->GetMapObjects(KMapObject::kTypeCabinet, kAnySubtype))
        if (auto cabinet = std::dynamic_pointer_cast<KCabinet>(object))
            showcases.push_back(std::move(cabinet));
    return showcases;
}

// How wide a showcase's picture is: it stands left of its place, which is its bottom-right corner.
float PictureWidth(const KCabinet& showcase) {
    const std::shared_ptr<KGameSprite>& picture = showcase.GetNormalSprite();
    const std::shared_ptr<TTexture> texture =
        picture && picture->GetSprite() ? picture->GetSprite()->GetTexture() : nullptr;
    return texture ? static_cast<float>(texture->GetWidth()) : 0.0f;
}

std::string Name(const KCabinet& showcase) {
    return "showcase " + std::to_string(showcase.GetNumber()) + " at " + Place(showcase.GetPosition());
}

std::string ShopkeeperKey(const TVec2& at) {
    return "the shopkeeper at " + Place(at);
}

// A showcase given stands as a finished upgrade gives them: its pictures, stands and walk block for
// the new size, every stand filled.
void Grow(KCabinet& showcase, int stands) {
    if (showcase.GetSize() >= stands) return;
    showcase.SetSize(stands);
    showcase.ApplySize(stands, true);
    for (const std::shared_ptr<KJewel>& jewel : showcase.GetJewels())
        jewel->SetVisible(true);
}

KPlayerMarla* Shopkeeper(KStage& stage) {
    auto* players = dynamic_cast<KPlayerHandler*>(stage.GetPlayerHandler().get());
    return players ? players->GetPlayer().get() : nullptr;
}

// Where the floor's own layers draw the shopkeeper behind a showcase as she walks on and off its
// stand point, known and left for the venue's layout: told as KNOWN rather than as a fault, and a
// fault once she shows there, so that the entry goes. No place is known now; an entry is
// {venue, showcase's place, why}.
struct sKnownHidden {
    int venue;
    TVec2 showcase;
    const char* why;
};
const std::span<const sKnownHidden> kKnownHidden;

const sKnownHidden* KnownHidden(int venue, const KCabinet& showcase) {
    for (const sKnownHidden& known : kKnownHidden)
        if (known.venue == venue && known.showcase == showcase.GetPosition()) return &known;
    return nullptr;
}

// What earlier looks saw, over the levels of a sweep: the layouts looked at (the showcases with the
// groups waiting at them), the shopkeeper's places looked at (where, at which layers and over which
// showcases), and how far across each head and each place of hers was drawn, by who and where
// ("look 0 at (224,283)", "the shopkeeper at (160,260)"), left and right.
struct sSeen {
    std::set<std::string> layouts;
    std::set<std::string> stops;
    // The shopkeeper's places looked at among waiting customers: where, at which layers and among
    // which waiting places (the showcases and their largest groups).
    std::set<std::string> amongWaiting;
    std::map<std::string, std::pair<int, int>> extents;
};

// One layer the shopkeeper is drawn at where she serves something.
struct sStop {
    // The floor's layer, as she walks on and off the place; otherwise the one over the showcase
    // she serves.
    bool walking;
    const char* what;
    int layer;
};

// A place where the shopkeeper stands to serve something: where her walk there ends, and the
// layers she is drawn at there.
struct sServePlace {
    // What she serves, as told ("showcase 3", "the table of 2 at (690,202)") and in a frame's name.
    std::string what;
    std::string name;
    // The showcase she serves there, if it is one.
    std::shared_ptr<KCabinet> showcase;
    TVec2 at;
    std::vector<sStop> stops;
    std::string layers;
};

// What is looked at with the showcases at one count of stands.
struct sGrowth {
    // Each showcase with at least this many stands (as many as the map gives where that is more);
    // 0 for the map's own.
    int stands = 0;
    // Whether the waiting customers' heads are looked at: their showcases and groups not seen before.
    bool heads = false;
};

// Looks at the customers waiting at one level's showcases and at the shopkeeper serving them,
// with the showcases as the map gives them and grown as the level's upgrade shop can grow them.
class LevelLook {
public:
    explicit LevelLook(int level) : m_level(level) {
        PlayPolicy::Options options;
        options.skipTutorial = true;
        options.buyNothing = true;
        options.ignoreThief = true;
        m_policy = std::make_unique<PlayPolicy>(options);
    }

    // One frame of the level; true once it has been looked at (or need not be), with what the
    // sweep's earlier looks saw.
    bool Frame(KStage& stage, sSeen& seen);

private:
    enum class Phase { kOpening, kLooking };

    KCustomerHandler* Handler(KStage& stage) const {
        return dynamic_cast<KCustomerHandler*>(stage.GetCustomerHandler().get());
    }
    // The showcases (number, stands, place), each with at least that many stands.
    static std::string ShowcaseLayout(KStage& stage, int stands);
    void Prepare(KStage& stage);
    // Who is looked at, with the showcases' stands: "level 3 look 0" or "level 3 (2 stands) look 0".
    std::string Who(const std::string& what) const;
    // A frame's file name: the level, the stands and what was looked at.
    std::string FrameName(const std::string& what) const;
    void WriteFrames(const std::string& name, const std::vector<PlayerEye::Sight>& marks);
    // Whether a head (by its key in the extents seen) may show otherwise than with the map's stands:
    // a showcase grown since covers where it was drawn then, or that is not known. With the map's
    // stands, every one may.
    bool NearGrowth(KStage& stage, const std::string& key) const;
    // The shopkeeper's place at a showcase as looked at: where, at which layers, over which
    // showcases (those whose pictures reach across where she was drawn there; all when unknown).
    std::string StopKey(KStage& stage, const TVec2& at, const std::string& layers) const;
    // Looks at the waiting customers' heads; false when, in their places, no look's need be.
    bool LookAtWaiting(KStage& stage);
    // Where the shopkeeper stands to serve each thing she serves, as her walk from home ends there;
    // a showcase no way leads to is a fault when told.
    std::vector<sServePlace> ServePlaces(KStage& stage, const TVec2& home, bool tell) const;
    // A place of hers as looked at among the waiting customers: where, at which layers and among
    // which waiting places near enough to reach over her; empty where none is.
    std::string AmongWaitingKey(const sServePlace& place) const;
    // Whether she is yet to be looked at there among the waiting customers.
    bool AmongWaitingDue(const sServePlace& place) const {
        const std::string key = AmongWaitingKey(place);
        return !key.empty() && !m_seen->amongWaiting.count(key);
    }
    // Looks at the shopkeeper where she serves: hidden by no showcase, and, when `amongWaiting`
    // (the groups of the look wait at every showcase), by no waiting customer; `lastLook` when the
    // waiting groups of every look have been there.
    void LookAtShopkeeper(KStage& stage, bool amongWaiting, bool lastLook);
    // Whether the shopkeeper is looked at among this look's waiting groups: with the map's stands.
    bool AmongWaitingNow() const { return m_amongWaiting && m_growth == 0; }
    // What of a figure (the pixels that show of it given) each showcase shows in place of it,
    // marked and told; answers those that hide more than kHiddenSlack of it, as "<count> of the
    // <all> pixels of her <part> <box> are hidden by <showcase> at <box>".
    static std::vector<std::string> Hiders(const Pixels& figure, const Pixels& shown, const char* part,
                                           const std::vector<std::pair<std::string, Pixels>>& showcases,
                                           std::vector<PlayerEye::Sight>& marks, std::string& told);

    int m_level;
    std::unique_ptr<PlayPolicy> m_policy;
    Phase m_phase = Phase::kOpening;
    sSeen* m_seen = nullptr;
    std::vector<sGrowth> m_growths;
    size_t m_growth = 0;
    int m_look = 0;
    int m_frames = 0;
    // How far left of its place each showcase's picture reaches with the map's stands.
    std::map<const KCabinet*, float> m_mapWidths;
    // The groups of each growth and look, by their place and their index in the handler.
    std::vector<std::vector<std::vector<std::pair<int, int>>>> m_groups;
    std::vector<Customer> m_waiting;
    // Where the customers of the largest group at each showcase wait, one place each.
    std::vector<TVec2> m_waitingPlaces;
    // Whether the shopkeeper is looked at among the waiting groups of every look, with the map's
    // stands: some place of hers was not looked at among these waiting places before.
    bool m_amongWaiting = false;
};

std::string LevelLook::ShowcaseLayout(KStage& stage, int stands) {
    std::set<std::string> showcases;
    for (const std::shared_ptr<KCabinet>& cabinet : Showcases(stage))
        showcases.insert("showcase " + std::to_string(cabinet->GetNumber()) + " of " +
                         std::to_string(std::max(cabinet->GetSize(), stands)) + " at " +
                         Place(cabinet->GetPosition()));
    std::string layout;
    for (const std::string& showcase : showcases)
        layout += showcase + "; ";
    return layout;
}

void LevelLook::Prepare(KStage& stage) {
    // Where no heads are looked at, the level's own customers stay: the day goes on while only the
    // shopkeeper is looked at.
    if (!m_amongWaiting &&
        std::none_of(m_growths.begin(), m_growths.end(), [](const sGrowth& growth) { return growth.heads; }))
        return;
    KCustomerHandler* handler = Handler(stage);
    const std::map<int, int> widest = SweepCustomers::WidestGroups(*handler);
    SweepCustomers::ReplaceTypes(*handler, kLooks, "waiting", kPatience);
    m_groups.assign(m_growths.size(), std::vector<std::vector<std::pair<int, int>>>(kLooks));
    for (size_t growth = 0; growth < m_growths.size(); ++growth) {
        if (!m_growths[growth].heads && !(growth == 0 && m_amongWaiting)) continue;
        for (int look = 0; look < kLooks; ++look)
            for (const auto& [place, size] : widest) {
                if (stage.GetCabinets(place).empty()) continue;
                SweepCustomers::RegisterGroup(*handler, look, place, size);
                m_groups[growth][static_cast<size_t>(look)].emplace_back(
                    place, static_cast<int>(handler->GetGroups().size()) - 1);
            }
    }
}

std::string LevelLook::Who(const std::string& what) const {
    const int stands = m_growths[m_growth].stands;
    return "level " + std::to_string(m_level) + (stands ? " (" + std::to_string(stands) + " stands)" : "") +
           " " + what;
}

std::string LevelLook::FrameName(const std::string& what) const {
    const int stands = m_growths[m_growth].stands;
    return "/level" + std::to_string(m_level) + (stands ? "-stands" + std::to_string(stands) : "") + "-" +
           what + ".png";
}

void LevelLook::WriteFrames(const std::string& name, const std::vector<PlayerEye::Sight>& marks) {
    PlayerEye& eye = m_policy->Eye();
    if (const char* folder = std::getenv("TS_WAITING_SIGHTS"))
        eye.WriteMarked(std::string(folder) + name, marks);
    if (const char* folder = std::getenv("TS_WAITING_FRAMES"))
        eye.WriteMarked(std::string(folder) + name, {});
}

bool LevelLook::NearGrowth(KStage& stage, const std::string& key) const {
    const auto extent = m_seen->extents.find(key);
    if (m_growths[m_growth].stands == 0 || extent == m_seen->extents.end()) return true;
    for (const std::shared_ptr<KCabinet>& showcase : Showcases(stage)) {
        const auto width = m_mapWidths.find(showcase.get());
        if (width == m_mapWidths.end()) return true;
        // What the showcase's picture covers now that it did not with the map's stands.
        const float from = showcase->GetPosition().x - PictureWidth(*showcase);
        const float to = showcase->GetPosition().x - width->second;
        const float left = static_cast<float>(extent->second.first);
        const float right = static_cast<float>(extent->second.second);
        if (from < to && right > from && left < to) return true;
    }
    return false;
}

std::string LevelLook::StopKey(KStage& stage, const TVec2& at, const std::string& layers) const {
    const auto extent = m_seen->extents.find(ShopkeeperKey(at));
    std::string key = ShopkeeperKey(at) + " at " + layers + " over";
    for (const std::shared_ptr<KCabinet>& showcase : Showcases(stage)) {
        const float right = showcase->GetPosition().x;
        const float left = right - PictureWidth(*showcase);
        if (extent == m_seen->extents.end() || (static_cast<float>(extent->second.second) > left &&
                                                static_cast<float>(extent->second.first) < right))
            key += " " + Name(*showcase) + " of " + std::to_string(showcase->GetSize());
    }
    return key;
}

std::string HeadKey(int look, const KCustomer& customer) {
    return "look " + std::to_string(look) + " at " + Place(customer.GetWorldPosition());
}

std::vector<std::string> LevelLook::Hiders(const Pixels& figure, const Pixels& shown, const char* part,
                                           const std::vector<std::pair<std::string, Pixels>>& showcases,
                                           std::vector<PlayerEye::Sight>& marks, std::string& told) {
    std::vector<std::string> hiders;
    const Pixels covered = Apart(figure, shown);
    for (const auto& [name, pixels] : showcases) {
        const Pixels hidden = Common(covered, pixels);
        if (hidden.empty()) continue;
        marks.push_back(BoxOf(hidden));
        told += ", " + std::to_string(hidden.size()) + " under " + name;
        if (static_cast<int>(hidden.size()) > kHiddenSlack)
            hiders.push_back(std::to_string(hidden.size()) + " of the " + std::to_string(figure.size()) +
                             " pixels of her " + part + " " + Box(BoxOf(figure)) + " are hidden by " + name +
                             " at " + Box(BoxOf(hidden)));
    }
    return hiders;
}

bool LevelLook::LookAtWaiting(KStage& stage) {
    // Once grown, the customers no showcase has grown over show as they did with the map's stands.
    std::vector<Customer> looked;
    bool anyLook = false;
    for (const Customer& customer : m_waiting) {
        if (NearGrowth(stage, HeadKey(m_look, *customer))) looked.push_back(customer);
        for (int look = 0; look < kLooks; ++look)
            anyLook = anyLook || NearGrowth(stage, HeadKey(look, *customer));
    }
    PlayerEye& eye = m_policy->Eye();
    eye.NewFrame();
    if (looked.empty()) {
        // Written all the same, to be looked at by eye.
        WriteFrames(FrameName("look" + std::to_string(m_look)), {});
        return anyLook;
    }
    std::vector<std::pair<std::string, Pixels>> showcases;
    for (const std::shared_ptr<KCabinet>& showcase : Showcases(stage)) {
        showcases.emplace_back(Name(*showcase), Pixels());
        eye.Look({showcase.get()}, &showcases.back().second);
    }
    std::vector<PlayerEye::Sight> marks;
    for (const Customer& customer : looked) {
        const TVec2 at = customer->GetWorldPosition();
        const std::string who =
            Who("look " + std::to_string(m_look) + ": the " + Ordinal(customer->GetQueueIndex()) +
                " waiting at showcase " + std::to_string(customer->GetSpawnCabinet()) + " " + Place(at));
        const std::shared_ptr<KCustomerPs> looks = customer->GetLooks();
        const PlayerEye::Cover cover = looks ? eye.LookWhole({looks.get()}) : PlayerEye::Cover();
        const Pixels head = TopOf(cover.drawn, kHeadShare);
        if (head.empty()) {
            Fault(who + ": her figure is not drawn");
            continue;
        }
        const PlayerEye::Sight headBox = BoxOf(head);
        m_seen->extents[HeadKey(m_look, *customer)] = {headBox.left, headBox.right};
        marks.push_back(headBox);
        std::string told;
        for (const std::string& hider : Hiders(head, cover.shown, "head", showcases, marks, told))
            Fault(who + ": " + hider);
        ScriptedUser::Say(who + ": her head " + Box(headBox) + ", " + std::to_string(head.size()) + " px" +
                          told);
    }
    WriteFrames(FrameName("look" + std::to_string(m_look)), marks);
    return true;
}

std::vector<sServePlace> LevelLook::ServePlaces(KStage& stage, const TVec2& home, bool tell) const {
    const std::shared_ptr<KMap> map = stage.GetMap();
    const int venue = VenueOfLevel(m_level);
    // Where she is sent: a showcase, the safe and the assistant to their stand points, a table's
    // customers and its bags to the table's places.
    struct sTarget {
        std::string what;
        std::string name;
        std::shared_ptr<KCabinet> showcase;
        TVec2 stand;
    };
    std::vector<sTarget> targets;
    for (const std::shared_ptr<KCabinet>& showcase : Showcases(stage))
        targets.push_back({"showcase " + std::to_string(showcase->GetNumber()),
                           std::to_string(showcase->GetNumber()), showcase, showcase->GetStandPosition()});
    for (const int type : {int(KMapObject::kTypeSafe), int(KMapObject::kTypeAssistant)})
        for (const std::shared_ptr<KMapObject>& object : map->GetMapObjects(type, kAnySubtype)) {
            const char* what = type == KMapObject::kTypeSafe ? "safe" : "assistant";
            targets.push_back({std::string("the ") + what, what, nullptr, object->GetStandPosition()});
        }
    for (const std::shared_ptr<KMapObject>& object :
         map->GetMapObjects(KMapObject::kTypeTable, kAnySubtype)) {
        const auto table = std::dynamic_pointer_cast<KTable>(object);
        if (!table || table->IsDisabled()) continue;
        const TVec2 at = table->GetWorldPosition();
        const std::string place =
            std::to_string(static_cast<int>(at.x)) + "x" + std::to_string(static_cast<int>(at.y));
        const std::string name =
            "the table of " + std::to_string(table->GetChairs().size()) + " at " + Place(at);
        targets.push_back({"the customers at " + name, "table" + place, nullptr,
                           KCustomer::TableServicePoint(venue, m_level, *table)});
        targets.push_back({"the bags at " + name, "bag" + place, nullptr,
                           KBag::StandPoint(venue, m_level, at, table->GetImageWidth())});
    }
    std::vector<sServePlace> places;
    for (const sTarget& target : targets) {
        // She walks to the corner of her stand point's cell; where no way leads, she stays.
        const std::vector<TVec2> path = map->FindPath(home, target.stand);
        if (path.empty()) {
            if (tell && target.showcase)
                Fault(Who("the shopkeeper: no way leads from " + Place(home) + " to her stand point " +
                          Place(target.stand) + " at " + target.what));
            continue;
        }
        sServePlace place{target.what, target.name, target.showcase, path.back(), {}, {}};
        const sStop walking{true, target.showcase ? "walking on and off her stand point at " : "serving ",
                            KPlayerMarla::DepthAt(venue, place.at)};
        place.stops.push_back(walking);
        if (target.showcase) {
            // Whatever hides her at the higher of her two layers there hides her at the lower too:
            // she is looked at there, and at both where the lower is known to hide her.
            const sStop serving{false, "serving ",
                                target.showcase->GetLayer() + KPlayerMarla::kShowcaseDepthLift};
            if (serving.layer < walking.layer)
                place.stops.front() = serving;
            else if (KnownHidden(venue, *target.showcase))
                place.stops.push_back(serving);
        }
        for (const sStop& stop : place.stops)
            place.layers += std::to_string(stop.layer) + (stop.walking ? " walking " : " serving ");
        places.push_back(std::move(place));
    }
    return places;
}

std::string LevelLook::AmongWaitingKey(const sServePlace& place) const {
    std::string near;
    for (const TVec2& waiting : m_waitingPlaces)
        if (std::fabs(waiting.x - place.at.x) <= kWaitingReach.x &&
            std::fabs(waiting.y - place.at.y) <= kWaitingReach.y)
            near += " " + Place(waiting);
    return near.empty() ? near : ShopkeeperKey(place.at) + " at " + place.layers + "among" + near;
}

void LevelLook::LookAtShopkeeper(KStage& stage, bool amongWaiting, bool lastLook) {
    KPlayerMarla* shopkeeper = Shopkeeper(stage);
    const std::shared_ptr<KMap> map = stage.GetMap();
    if (!shopkeeper || shopkeeper->GetParent() != map) {
        Fault(Who("the shopkeeper is not on the floor"));
        return;
    }
    const TVec2 home = shopkeeper->GetPosition();
    const int venue = VenueOfLevel(m_level);
    // Each place is looked at where not looked at before at the same layers with the same showcases
    // reaching over her, and among the waiting groups of each look where not looked at before among
    // the same waiting places.
    struct sLook {
        sServePlace place;
        bool showcases;
        bool waiting;
    };
    std::vector<sLook> looks;
    for (sServePlace& place : ServePlaces(stage, home, !amongWaiting || lastLook)) {
        // Elsewhere than before a showcase she serves, a showcase in front of her may hide her feet.
        const bool showcases = place.showcase && !m_seen->stops.count(StopKey(stage, place.at, place.layers));
        const bool waiting = amongWaiting && AmongWaitingDue(place);
        if (showcases || waiting) looks.push_back({std::move(place), showcases, waiting});
    }
    if (looks.empty()) return;
    PlayerEye& eye = m_policy->Eye();
    // What shows of each showcase and of each showcase's waiting group, she left out.
    std::vector<std::pair<std::string, Pixels>> showcases;
    std::vector<std::pair<std::string, Pixels>> waiting;
    shopkeeper->SetVisible(false);
    eye.NewFrame();
    for (const std::shared_ptr<KCabinet>& showcase : Showcases(stage)) {
        showcases.emplace_back(Name(*showcase), Pixels());
        eye.Look({showcase.get()}, &showcases.back().second);
    }
    if (amongWaiting) {
        std::map<int, std::vector<KEntityDisplay*>> groups;
        for (const Customer& customer : m_waiting)
            if (customer->GetLooks())
                groups[customer->GetSpawnCabinet()].push_back(customer->GetLooks().get());
        for (const auto& [place, figures] : groups) {
            waiting.emplace_back("the customers waiting at showcase " + std::to_string(place), Pixels());
            eye.Look(figures, &waiting.back().second);
        }
    }
    shopkeeper->SetVisible(true);
    const int layer = shopkeeper->GetLayer();
    const std::shared_ptr<KEntityDisplay> self = shopkeeper->GetSharedThis();
    for (const sLook& look : looks) {
        const sServePlace& place = look.place;
        const sKnownHidden* known = place.showcase ? KnownHidden(venue, *place.showcase) : nullptr;
        for (const sStop& stop : place.stops) {
            const std::string who =
                Who((look.waiting ? "look " + std::to_string(m_look) + ": " : std::string()) +
                    "the shopkeeper " + stop.what + place.what + " " + Place(place.at));
            shopkeeper->SetPosition(place.at);
            map->SetChildLayer(self, stop.layer);
            eye.NewFrame();
            const PlayerEye::Cover cover = eye.LookWhole({shopkeeper});
            // All of her: her head and her body above the counter, her skirt and her feet below it.
            const Pixels& figure = cover.drawn;
            if (figure.empty()) {
                Fault(who + ": her figure is not drawn");
                continue;
            }
            const PlayerEye::Sight box = BoxOf(figure);
            m_seen->extents[ShopkeeperKey(place.at)] = {box.left, box.right};
            std::vector<PlayerEye::Sight> marks{box};
            std::string told;
            if (look.showcases) {
                const std::vector<std::string> hidden =
                    Hiders(figure, cover.shown, "figure", showcases, marks, told);
                const bool knownHere = known && stop.walking;
                for (const std::string& hider : hidden)
                    if (knownHere)
                        ScriptedUser::Say("KNOWN " + who + ": " + hider + " (" + known->why + ")");
                    else
                        Fault(who + ": " + hider);
                if (knownHere && hidden.empty())
                    Fault(who + ": she shows, so the entry of the known hidden at " + Name(*place.showcase) +
                          " goes");
            }
            // No waiting customer is drawn over her: none of them is known to hide her.
            if (look.waiting)
                for (const std::string& hider : Hiders(figure, cover.shown, "figure", waiting, marks, told))
                    Fault(who + ": " + hider);
            ScriptedUser::Say(who + ": her figure " + Box(box) + ", " + std::to_string(figure.size()) +
                              " px" + told);
            WriteFrames(FrameName("shopkeeper" + place.name +
                                  (place.showcase ? stop.walking ? "-walking" : "-serving" : "") +
                                  (look.waiting ? "-look" + std::to_string(m_look) : "")),
                        marks);
        }
        if (look.showcases) m_seen->stops.insert(StopKey(stage, place.at, place.layers));
        if (look.waiting && lastLook) m_seen->amongWaiting.insert(AmongWaitingKey(place));
    }
    shopkeeper->SetPosition(home);
    map->SetChildLayer(self, layer);
    eye.NewFrame();
}

bool LevelLook::Frame(KStage& stage, sSeen& seen) {
    m_seen = &seen;
    if (m_phase == Phase::kOpening) {
        if (!SweepCustomers::DayRunning(stage)) {
            PlayPolicy::Perform(m_policy->Next(stage, static_cast<int>(LevelSession::LevelMilliseconds())));
            return false;
        }
        // The map's stands, then every count beyond the fewest that the shop can give.
        int fewest = KCabinet::kMaxStands;
        for (const std::shared_ptr<KCabinet>& showcase : Showcases(stage)) {
            m_mapWidths[showcase.get()] = PictureWidth(*showcase);
            fewest = std::min(fewest, showcase->GetSize());
        }
        std::string groups;
        for (const auto& [place, size] : SweepCustomers::WidestGroups(*Handler(stage)))
            groups += std::to_string(size) + " at " + std::to_string(place) + "; ";
        for (int stands = 0, most = StandsTheShopGives(stage); stands <= most;
             stands = stands ? stands + 1 : fewest + 1) {
            sGrowth growth;
            growth.stands = stands;
            const std::string showcases = ShowcaseLayout(stage, stands);
            growth.heads = seen.layouts.insert(showcases + groups).second;
            ScriptedUser::Say("level " + std::to_string(m_level) + ": " + showcases + groups +
                              (growth.heads ? "looking" : "looked at before"));
            m_growths.push_back(growth);
        }
        // The shopkeeper among the waiting groups, where some place of hers was not looked at
        // among these waiting places before.
        for (const auto& [number, size] : SweepCustomers::WidestGroups(*Handler(stage)))
            if (const std::vector<std::shared_ptr<KMapObject>> showcases = stage.GetCabinets(number);
                !showcases.empty())
                for (int i = 0; i < size; ++i)
                    m_waitingPlaces.push_back(showcases.front()->GetPosition() +
                                              TVec2(KCustomerHandler::kQueueSpacing * static_cast<float>(i),
                                                    KCustomerHandler::kQueueDrop));
        if (const KPlayerMarla* shopkeeper = Shopkeeper(stage))
            for (const sServePlace& place : ServePlaces(stage, shopkeeper->GetPosition(), false))
                m_amongWaiting = m_amongWaiting || AmongWaitingDue(place);
        Prepare(stage);
        m_phase = Phase::kLooking;
        m_frames = 0;
        return false;
    }
    const sGrowth& growth = m_growths[m_growth];
    if (m_frames++ == 0) {
        if (m_look == 0)
            for (const std::shared_ptr<KCabinet>& showcase : Showcases(stage))
                Grow(*showcase, growth.stands);
        // The groups of this look come in at every showcase at once, those of the look before going.
        // Without heads to look at, those stay: the day goes on while they wait.
        if (growth.heads || AmongWaitingNow()) {
            for (const Customer& customer : m_waiting)
                if (customer->GetCustomerState() != KCustomer::kLeaving) customer->Leave();
            m_waiting.clear();
            KCustomerHandler* handler = Handler(stage);
            for (const auto& [place, index] : m_groups[m_growth][static_cast<size_t>(m_look)]) {
                const KCustomerHandler::Group group = handler->GetGroup(index);
                handler->SpawnGroup(group, place);
                m_waiting.insert(m_waiting.end(), group.begin(), group.end());
            }
        }
        return false;
    }
    if (m_frames < kSettleFrames) return false;
    // The customers of every look stand in the same places: where none of them need be looked at
    // in any look, nor the shopkeeper among them, the other looks are not brought in.
    const bool looked = growth.heads && LookAtWaiting(stage);
    m_frames = 0;
    const bool amongWaiting = AmongWaitingNow();
    const bool lastLook = !(looked || amongWaiting) || m_look == kLooks - 1;
    if (lastLook || amongWaiting) LookAtShopkeeper(stage, amongWaiting, lastLook);
    // After the last look the level goes as the next one opens, its last groups with it.
    if (!lastLook) {
        ++m_look;
        return false;
    }
    m_look = 0;
    return ++m_growth == m_growths.size();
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
        if (!m_look->Frame(stage, m_seen)) return;
        m_look.reset();
        if (++m_next < m_levels.size()) LevelSession::OpenLevel(m_levels[m_next]);
    }

private:
    std::vector<int> m_levels;
    size_t m_next = 0;
    std::unique_ptr<LevelLook> m_look;
    sSeen m_seen;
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
            ScriptedUser::Say(gFaults == 0 ? "everyone in view" : std::to_string(gFaults) + " faults");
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
