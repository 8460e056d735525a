/*
 * Builds a table from its chair count and lets groups, bags and highlights work on its chairs.
 * CreateGraphics adds the chairs first, then picks the picture from how many were made, sets the
 * stand points and blocks the walk cells last, since the block is measured from the picture's
 * texture. ChairOffset, RulePlace and WalkBlockFor hold the placement rules and touch no table
 * state. The free seat count is shared: AddChair raises it, PlaySitEffects lowers it by one a
 * member, and FreeSeat has no upper limit, so its callers must match it to seats taken.
 */
#include "game/floor/KTable.h"

#include "core/render/TTexture.h"
#include "core/script/TWindowScript.h"
#include "core/sprite/TSprite.h"
#include "core/window/TWindowManager.h"
#include "game/floor/FloorPixels.h"
#include "game/floor/KBag.h"
#include "game/floor/KChair.h"
#include "game/floor/KFloorCustomer.h"
#include "game/floor/KFloorStage.h"
#include "game/floor/KFloorTutorial.h"
#include "game/floor/KLoaderMapObjects.h"
#include "game/floor/KMap.h"
#include "game/floor/KRequest.h"
#include "game/floor/KTobin.h"
#include "game/floor/Lesson.h"
#include "game/floor/RequestKind.h"
#include "game/framework/HitTestChildren.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/ScriptGlobals.h"
#include "game/progress/Venue.h"
#include "game/sprites/FxCreation.h"
#include "game/sprites/KFxFactory.h"
#include "game/sprites/KFxSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/SpriteCreation.h"

#include <algorithm>
#include <cmath>

namespace TS50 {

namespace {

const char* const kBagName = "mybag";
const char* const kSitFolder = "animations/fluidfx/customersit/";
const TVec2 kSeatEffectLift(0, 100);

// The hall of columns' changes to the block, by the table's place: the first row of the first list that
// holds, then the first row of the second.
struct sBlockRow {
    bool (*holds)(const TVec2& at, int chairs);
    void (*apply)(KTable::sWalkBlock& block);
};

// Only the first row that holds is applied, so the order matters: a table for two at (60, 350)
// meets the x <= 200 row and gets one extra column, while a table for three there passes it and
// gets two from a later row. The broad x < 280 row has to stay last.
const sBlockRow kHallOfColumnsFirst[] = {
    {[](const TVec2& at, int) { return At(at, 840, 555); },
     [](KTable::sWalkBlock& b) { b.topLeft.x += static_cast<float>(GlobalInt("offset_table_block3x")); }},
    {[](const TVec2& at, int) { return At(at, 60, 555); }, [](KTable::sWalkBlock& b) { b.topLeft.y += 80; }},
    {[](const TVec2& at, int chairs) { return at.x <= 200 && chairs < 3; },
     [](KTable::sWalkBlock& b) {
         b.extraColumns = 1;
         b.extraRows = 0;
         b.topLeft.x -= 40;
     }},
    {[](const TVec2& at, int) { return At(at, 865, 350); },
     [](KTable::sWalkBlock& b) {
         b.extraColumns = 1;
         b.extraRows = 1;
         b.topLeft.x -= 40;
     }},
    {[](const TVec2& at, int) { return At(at, 840, 350); },
     [](KTable::sWalkBlock& b) {
         b.extraColumns = 1;
         b.extraRows = 1;
     }},
    {[](const TVec2& at, int) { return At(at, 850, 555); }, [](KTable::sWalkBlock& b) { b.topLeft.x -= 80; }},
    {[](const TVec2& at, int) { return At(at, 850, 300) || At(at, 820, 300); },
     [](KTable::sWalkBlock& b) {
         b.extraColumns = 2;
         b.extraRows = 4;
         b.topLeft.x -= 20;
     }},
    {[](const TVec2& at, int) { return At(at, 855, 555); },
     [](KTable::sWalkBlock& b) { b.extraColumns = 4; }},
    {[](const TVec2& at, int) { return At(at, 60, 350) || At(at, 100, 350); },
     [](KTable::sWalkBlock& b) { b.extraColumns = 2; }},
    {[](const TVec2& at, int) { return at.x < 280; }, [](KTable::sWalkBlock& b) { b.extraColumns = 1; }},
};

// Runs after the first list and adds to the extra counts that one left. A table at (865, 350) gets
// one extra column and one extra row there, and its row here makes that two extra rows.
const sBlockRow kHallOfColumnsSecond[] = {
    {[](const TVec2& at, int) { return At(at, 90, 300); }, [](KTable::sWalkBlock& b) { b.extraRows += 4; }},
    {[](const TVec2& at, int) { return At(at, 865, 350); }, [](KTable::sWalkBlock& b) { b.extraRows += 1; }},
    {[](const TVec2& at, int) { return At(at, 840, 300); },
     [](KTable::sWalkBlock& b) {
         b.extraRows += 4;
         b.extraColumns += 2;
     }},
    {[](const TVec2& at, int) { return At(at, 105, 280); }, [](KTable::sWalkBlock& b) { b.extraRows += 2; }},
};

// Tables the map files moved away from places the rules name, by venue: where they stand now, the
// place whose rules they keep and whether they keep its stands too. The hall of columns' left table
// moved clear of the safe and its right one below the right-hand showcase's waiting customers; the
// palace hall's back tables moved down, so that their customers' bubbles show below the display,
// and its front right table for one became a table for two. Each keeps its old place's walk block
// and, but for the palace hall's right back tables, where the shopkeeper served and took bags
// there: at those it would put her under the bubbles of the customers at the table in front.
struct sKeptPlace {
    eVenue venue;
    TVec2 now;
    TVec2 was;
    bool stands;
};

const sKeptPlace kKeptPlaces[] = {
    {kHallOfColumns, TVec2(130, 300), TVec2(90, 300), true},
    {kHallOfColumns, TVec2(740, 420), TVec2(840, 300), true},
    {kPalaceHall, TVec2(50, 216), TVec2(50, 166), true},
    {kPalaceHall, TVec2(160, 216), TVec2(160, 166), true},
    {kPalaceHall, TVec2(852, 216), TVec2(836, 166), false},
    {kPalaceHall, TVec2(928, 216), TVec2(836, 166), false},
    {kPalaceHall, TVec2(880, 500), TVec2(890, 500), true},
};

template <size_t N>
void ApplyFirst(const sBlockRow (&rows)[N], const TVec2& at, int chairs, KTable::sWalkBlock& b) {
    for (const sBlockRow& row : rows)
        if (row.holds(at, chairs)) {
            row.apply(b);
            return;
        }
}

} // namespace

// The table's own venue is kept apart from the current level's: the first picks the picture, the
// second the stand points and, but for one rule, the walk block.
KTable::KTable(int venue, int chairs, const TVec2& position) : m_venue(venue) {
    SetType(kTypeTable);
    SetSubtype(chairs);
    SetPosition(position);
}

KTable::~KTable() = default;

void KTable::SetMapAndStage(std::weak_ptr<KMap> map, std::weak_ptr<KFloorStage> stage) {
    SetMap(std::move(map));
    SetStage(std::move(stage));
}

// Chairs stand 66 apart, or 56 in a row of three, and i counts from 1. With two chairs the start
// differs for each, so they stand at x 16 and 71; three stand at 20, 76 and 132, and four at 5,
// 71, 137 and 203.
TVec2 KTable::ChairOffset(int n, int i) {
    int a = 66;
    int b = 5;
    if (n == 2) {
        b = i == 1 ? 16 : 5;
    } else if (n == 3) {
        a = 56;
        b = 20;
    }
    return TVec2(static_cast<float>(b + (i - 1) * a), static_cast<float>(kChairRow));
}

// Chairs must be added in order from 1 to n: i picks the upgrade and tutorial cases, but the
// chair's place comes from how many chairs the block holds once this one is in it.
void KTable::AddChair(int n, int i) {
    if (m_chairBlocks.empty()) m_chairBlocks.emplace_back();
    std::vector<std::shared_ptr<KChair>>& block = m_chairBlocks.front();
    auto chair = std::make_shared<KChair>(i, CurrentVenue());
    block.push_back(chair);
    AddChild(chair, 0);

    const std::shared_ptr<KFloorStage> stage = GetStage();
    const int level = CurrentLevel();
    int upgrade = -1;
    // Only the last chair can start upgraded, and not on level 2. The key is built from the
    // table's position and the level, so a table at (130, 300) on level 12 reads chupg_130_300_12;
    // a table moved in the map no longer finds the value stored for its old place.
    if (i == n && (stage ? stage->GetLevelNumber() : 0) != 2) {
        const TVec2 at = GetPosition();
        upgrade = KGameGlobal::GetInstance()->GetGlobalInt(
            str::Printf("chupg_%d_%d_%d", TruncPixel(at.x), TruncPixel(at.y), level), -1);
    }
    const std::shared_ptr<KFloorTutorial> tutorial = stage ? stage->GetFloorTutorial() : nullptr;
    // In an active tutorial the swap lesson makes the last two chairs clickable, the serving
    // lesson just the chair of a table for one.
    if (tutorial && tutorial->IsActive() &&
        ((i == n && (level == kLessonSwap || (level == kLessonServing && n == 1))) ||
         (i == n - 1 && level == kLessonSwap))) {
        chair->SetTutorialClickable(true);
        chair->SetTutorialStep(0);
    }
    chair->SetTable(std::static_pointer_cast<KTable>(GetSharedThis()));
    chair->SetStage(GetStage());
    chair->LoadVisuals(upgrade);

    const TVec2 offset = ChairOffset(n, static_cast<int>(block.size()));
    chair->SetPosition(offset);
    chair->SetSpritePositions(GetPosition() + offset);
    ++m_chairsCreated;
    ++m_freeSeats;
}

void KTable::CreateGraphics() {
    const int chairs = GetSubtype();
    for (int i = 1; i <= chairs; ++i)
        AddChair(chairs, i);

    // The picture number stops at 3, so a table with four chairs shows the third picture.
    const int picture = std::clamp(m_chairsCreated, 1, 3);
    SetNormalSprite(CreateSprite(str::Printf("elements/venues/venue%d/table%d", m_venue, picture)));
    CreateVisuals(GetMap());
    TVec2 cells(0, 0);
    if (const std::shared_ptr<KGameSprite>& image = GetNormalSprite()) {
        image->ApplyDrawSpec(str::Printf("offsetTable%d", picture));
        const std::shared_ptr<KMap> map = GetMap();
        const TVec2 cell = map ? map->GetCellSize() : TVec2(KMap::kCellWidth, KMap::kCellHeight);
        const TVec2 at = image->GetPosition();
        // The draw spec has just placed the picture, and its offset is turned from pixels into
        // cells here. With cells 30 wide, an offset of 60 would be 2, and the stand below would
        // get 3 after the extra column.
        cells = TVec2(at.x / cell.x, at.y / cell.y);
    }
    SetStandOffset(kStandBelow, cells + TVec2(1, 0));
    SetKindName("chair");
    SetStandPoint(kStandRight, TVec2(GetStandOffset(kStandRight).x, 100));

    const std::shared_ptr<KFloorStage> stage = GetStage();
    const int venue = VenueOfLevel(stage ? stage->GetLevelNumber() : 0);
    if (venue == kHallOfColumns) {
        SetStandPoint(kStandLeft, TVec2(-60, GetStandOffset(kStandLeft).y));
        SetStandPoint(kStandRight, TVec2(60, GetStandOffset(kStandRight).y));
    }
    const std::shared_ptr<KGameSprite>& image = GetNormalSprite();
    const std::shared_ptr<TTexture> texture =
        image && image->GetSprite() ? image->GetSprite()->GetTexture() : nullptr;
    const TVec2 size =
        texture ? TVec2(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()))
                : TVec2(0, 0);
    sWalkBlock block;
    const std::shared_ptr<KMap> map = GetMap();
    if (map && WalkBlockFor(venue, m_venue, GetWorldPosition(), chairs, size, block))
        map->BlockArea(block.extraColumns, block.extraRows, block.topLeft, block.bottomRight);
}

// A row counts for the block rules whatever its stands flag, and for the stand rules only with the
// flag set. The palace hall's table at (852, 216) follows (836, 166) for its block but its own
// place for its stands.
TVec2 KTable::RulePlace(int venue, const TVec2& at, eRules rules) {
    for (const sKeptPlace& kept : kKeptPlaces)
        if (kept.venue == venue && At(at, kept.now.x, kept.now.y) && (rules == kBlockRules || kept.stands))
            return kept.was;
    return at;
}

// Shapes the block at the rule place, then shifts both corners by the distance moved. In the hall
// of columns a table for three at (130, 300) is read at (90, 300), gets one extra column from the
// first list and four extra rows from the second, and the block then moves 40 to the right.
bool KTable::WalkBlockFor(int venue, int ownVenue, const TVec2& place, int chairs, const TVec2& size,
                          sWalkBlock& block) {
    // The rules are read at the table's rule place and the block moved back to the table.
    const TVec2 at = RulePlace(venue, place, kBlockRules);
    const TVec2 moved = place - at;
    // Returning before the block is assigned leaves the caller's value untouched. This test goes
    // by the level's venue, the next by the table's own.
    if (venue == kFountainCourt && ((at.x >= 400 && at.x <= 630 && at.y <= 250) || At(at, 690, 122)))
        return false;
    if (ownVenue == kFountainCourt && At(at, 700, 122)) return false;
    block = sWalkBlock{0, 0, at, at + size};
    switch (venue) {
    case kFountainCourt:
        block.extraColumns = 2;
        block.extraRows = 2;
        break;
    case kHallOfColumns: {
        // Only the top left corner moves, right and up by the same amount: with an offset of 10, a
        // corner at (840, 300) becomes (850, 290).
        const float d = static_cast<float>(GlobalInt("offset_table_block3"));
        block.topLeft += TVec2(d, -d);
        ApplyFirst(kHallOfColumnsFirst, at, chairs, block);
        ApplyFirst(kHallOfColumnsSecond, at, chairs, block);
        break;
    }
    case kSapphireSalon:
        block.topLeft += TVec2(static_cast<float>(GlobalInt("offset_table_block4x")),
                               static_cast<float>(GlobalInt("offset_table_block4y")));
        block.bottomRight += TVec2(static_cast<float>(GlobalInt("offset_table_block4xend")),
                                   static_cast<float>(GlobalInt("offset_table_block4yend")));
        break;
    case kPalaceHall:
        block.extraColumns = At(at, 890, 500) ? 2 : 1;
        break;
    default: // the velvet parlour's, and any other venue's
        block.extraColumns = 2;
        // The coordinates are compared exactly: a table at (500, 127) gets one extra row, one at
        // (501, 127) gets two.
        block.extraRows = (at.x == 424 || at.x == 500 || at.x == 674) && at.y == 127 ? 1 : 2;
        // Both sides are pulled in, so a picture 200 wide at x 500 blocks from 540 to 640.
        block.topLeft.x += 40;
        block.bottomRight.x -= 60;
        break;
    }
    block.topLeft += moved;
    block.bottomRight += moved;
    return true;
}

void KTable::GiveStageToChairs() {
    if (m_chairBlocks.empty()) return;
    for (const std::shared_ptr<KChair>& chair : m_chairBlocks.front())
        chair->SetStage(GetStage());
}

// The whole group is checked before a seat is taken, so it is seated complete or not at all.
// Customers need their chair set before this call, since the fireworks go by that chair's upgrade
// level; a member without a chair counts as plain but still uses up a seat.
bool KTable::PlaySitEffects(const std::vector<std::shared_ptr<KMapObject>>& group) {
    if (m_freeSeats < static_cast<int>(group.size())) return false;
    const std::shared_ptr<KEntityDisplay> self = KEntityDisplay::GetSharedThis();
    for (size_t p = 0; p < group.size(); ++p) {
        const std::shared_ptr<KMapObject>& member = group[p];
        m_freeSeats = std::max(m_freeSeats - 1, 0);
        const auto* customer = dynamic_cast<const KFloorCustomer*>(member.get());
        const std::shared_ptr<KChair> chair = customer ? customer->GetChair() : nullptr;
        const int upgrade = chair ? chair->GetUpgradeLevel() : KChair::kPlain;
        if (TWindowScript* script = TWindowManager::PeekScript())
            script->SetGlobalString("last_fx_folder", kSitFolder);
        std::vector<std::shared_ptr<KFxSprite>> effects;
        if (upgrade > KChair::kPlain) {
            if (auto fx = CreateFxSpriteTimed(str(kSitFolder) + "fireworks_bottom_left.lua", -1, false, 0,
                                              true, self, TVec2(0, 0), nullptr)) {
                fx->ApplyDrawSpec("fx_seat1");
                effects.push_back(fx);
            }
            if (auto fx = CreateFxSpriteTimed(str(kSitFolder) + "explosion_fireworks01b.lua", -1, false, 0,
                                              true, self, TVec2(0, 0), nullptr)) {
                fx->ApplyDrawSpec("fx_seat2");
                effects.push_back(fx);
            }
        }
        // There are three holders, so the fourth member of a group has taken a seat by now but
        // gets no holder.
        if (p >= static_cast<size_t>(kSeatEffects)) continue;
        std::shared_ptr<KGameSprite>& holder = m_seatEffects[p];
        if (!holder) {
            holder = CreateSprite(str());
            AddChild(holder, kSeatEffectLayer);
        }
        KFxFactory::AttachEffects(effects, holder);
        holder->SetWorldPosition((member ? member->GetWorldPosition() : TVec2(0, 0)) - kSeatEffectLift);
    }
    AddMessage(
        1, str(), [this] { ClearSeatEffects(); }, kSeatEffectTime);
    return true;
}

// Resetting each pointer is what makes PlaySitEffects create a new holder next time; one left set
// would be filled while off the table.
void KTable::ClearSeatEffects() {
    for (std::shared_ptr<KGameSprite>& holder : m_seatEffects) {
        if (!holder) continue;
        if (holder->GetSprite()) holder->GetSprite()->RemoveAllChildren();
        RemoveChild(holder);
        holder.reset();
    }
}

void KTable::ShowChairUpgradeTargets(int item) {
    if (m_chairBlocks.empty()) return;
    for (const std::shared_ptr<KChair>& chair : m_chairBlocks.front()) {
        if (chair->IsOccupied()) continue;
        if (KChair::LevelRaisedBy(item, chair->GetUpgradeLevel()) > KChair::kPlain)
            chair->ShowUpgradeHighlight();
    }
}

// A chair with a bag on it is not free, though nobody sits there; ShowChairUpgradeTargets leaves
// out only occupied chairs.
void KTable::HighlightFreeChairs() {
    if (m_chairBlocks.empty()) return;
    for (const std::shared_ptr<KChair>& chair : m_chairBlocks.front())
        if (!chair->IsOccupied() && !chair->HasBag()) chair->SetHighlightVisible(true);
}

void KTable::ClearChairHighlights() {
    if (m_chairBlocks.empty()) return;
    for (const std::shared_ptr<KChair>& chair : m_chairBlocks.front()) {
        chair->SetHighlightVisible(false);
        chair->RemoveUpgradeHighlight();
    }
}

// Without a map, a factory or an assistant the bag is still placed and only the request is left
// out.
void KTable::PlaceBag(const TVec2& position, const std::shared_ptr<KEntityDisplay>& parent) {
    auto bag = std::make_shared<KBag>();
    bag->SetTable(std::static_pointer_cast<KTable>(GetSharedThis()));
    bag->SetRemovedOnTake(true);
    const std::shared_ptr<KMap> map = GetMap();
    const std::shared_ptr<KLoaderMapObjects> factory = map ? map->GetLoaderMapObjects() : nullptr;
    if (const std::shared_ptr<KTobin> assistant = factory ? factory->GetAssistant() : nullptr)
        assistant->AddWantedItem(std::make_shared<KRequest>(kRequestBag, kAnySubtype, 0, str(), 0, 1,
                                                            std::weak_ptr<KMapObject>()));
    // The bag joins its parent before SetWorldPosition below, because its world position depends
    // on the parent it hangs on.
    if (parent) parent->AddChild(bag, 0);
    bag->CreateVisuals(map);
    bag->SetName(kBagName);
    bag->SetStandPoint(kStandBelow, GetPosition() + GetStandOffset(kStandBelow) - bag->GetPosition());
    bag->SetWorldPosition(position + TVec2(0, static_cast<float>(kBagLift)));
    const std::shared_ptr<KFloorStage> stage = GetStage();
    if (const std::shared_ptr<KFloorTutorial> tutorial = stage ? stage->GetFloorTutorial() : nullptr)
        tutorial->AdvanceStep();
}

bool KTable::HasBagOnChair() const {
    if (m_chairBlocks.empty()) return false;
    for (const std::shared_ptr<KChair>& chair : m_chairBlocks.front())
        if (chair->HasBag()) return true;
    return false;
}

// The vector is a copy but the chairs in it are shared, so a caller can walk it while the table's
// own list changes.
std::vector<std::shared_ptr<KChair>> KTable::GetChairs() const {
    return m_chairBlocks.empty() ? std::vector<std::shared_ptr<KChair>>() : m_chairBlocks.front();
}

int KTable::GetImageWidth() const {
    const std::shared_ptr<KGameSprite>& image = GetNormalSprite();
    if (!image) return -1;
    const std::shared_ptr<TTexture> texture = image->GetSprite() ? image->GetSprite()->GetTexture() : nullptr;
    return texture ? static_cast<int>(texture->GetWidth()) : 0;
}

// Relies on the first chair being the leftmost, which holds because ChairOffset lets x grow with i
// and keeps one row. Chairs at (316, 376) and (371, 376) give a rectangle from (266, 326) to (421,
// 426).
TRect KTable::GetChairsBounds() const {
    const std::vector<std::shared_ptr<KChair>> chairs = GetChairs();
    if (chairs.empty()) return TRect(0, 0, 0, 0);
    const TVec2 first = chairs.front()->GetWorldPosition();
    TVec2 most(0, 0);
    for (const std::shared_ptr<KChair>& chair : chairs) {
        const TVec2 at = chair->GetWorldPosition();
        most = TVec2(std::max(most.x, at.x), std::max(most.y, at.y));
    }
    constexpr long long kReach = 50;
    return TRect(ClampPixel(TruncPixel(first.x) - kReach), ClampPixel(TruncPixel(first.y) - kReach),
                 ClampPixel(TruncPixel(most.x) + kReach), ClampPixel(TruncPixel(most.y) + kReach));
}

// The right and bottom edges lie outside, so a table without chairs, whose bounds are all zero,
// can be hit only through its children.
bool KTable::HitTest(int x, int y) {
    if (!IsEnabled()) return false;
    const TRect r = GetChairsBounds();
    if (r.left <= x && x < r.right && r.top <= y && y < r.bottom) return true;
    return HitTestChildren(static_cast<float>(x), static_cast<float>(y), 1,
                           KEntityDisplay::GetSharedThis()) != nullptr;
}

// The first chair hit decides the result, even when it answers false. HitTest also accepts the
// margin around the chairs, and a press there that meets no chair is not taken.
bool KTable::OnMouseDown(int x, int y) {
    for (const std::shared_ptr<KChair>& chair : GetChairs())
        if (chair->HitTest(x, y)) return chair->OnMouseDown(x, y);
    return false;
}

} // namespace TS50
