/*
 * Handles a bag at a table from its set-up to its pick-up. CreateVisuals reads the click margins
 * and the picture size that HitTest depends on, so it has to come first. OnBagClick works out
 * where the player should stand, using the table of stand rules, and passes a player action to the
 * stage. TakeItem gives the bag out once, frees the table's seat and drops the link to the table,
 * after which further clicks do nothing.
 */
#include "game/floor/KBag.h"

#include "core/render/TTexture.h"
#include "core/sprite/TSprite.h"
#include "game/floor/FloorPixels.h"
#include "game/floor/KFloorStage.h"
#include "game/floor/KFloorTutorial.h"
#include "game/floor/KLoaderMapObjects.h"
#include "game/floor/KMap.h"
#include "game/floor/KTable.h"
#include "game/floor/KTobin.h"
#include "game/framework/CursorKind.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/Venue.h"
#include "game/sprites/KGameSprite.h"

#include <cmath>

namespace TS50 {

namespace {

float Float(int value) {
    return static_cast<float>(value);
}

// Where the player stands to take a bag, by venue, the first row whose condition holds. Positions
// are the table's, compared exactly. "w * 0.5" keeps the half pixel; "w / 2" is whole pixels.
struct sBagStandRule {
    eVenue venue;
    // Gets the place whose rules the table follows, which can differ from where the table really
    // stands.
    bool (*holds)(const TVec2& p, int level);
    // Answers for that same place, with w as the table's picture width. StandPoint then shifts the
    // result to the real table.
    TVec2 (*stand)(const TVec2& p, int w, int level);
};

// Order matters: exact places come before ranges, and each venue ends with a row that takes
// whatever is left. The place (895, 497), for instance, also fits the later row for x above 630
// and would get that stand if the rows were swapped.
const sBagStandRule kBagStandRules[] = {
    {kVelvetParlour, [](const TVec2&, int) { return true; },
     [](const TVec2& p, int w, int) {
         // A table at x 300 with a width of 80 gives x 260. The script global is read on each
         // call, so a changed value takes effect at the next click.
         return TVec2(p.x - Float(w) * 0.5f, p.y + Float(GlobalInt("v1_table_stand_y")));
     }},
    {kFountainCourt, [](const TVec2& p, int) { return At(p, 895, 122); },
     [](const TVec2&, int, int) { return TVec2(667, 202); }},
    // The single chair at the back right: in front of its table, as the cells beside it are the
    // table for two's and the wall's.
    {kFountainCourt, [](const TVec2& p, int) { return At(p, 855, 202); },
     [](const TVec2& p, int w, int) {
         // With a width of 100 this gives x 805, and y 268 plus the global.
         return TVec2(p.x - Float(w) * 0.5f, p.y + 66 + Float(GlobalInt("v2_table_stand_y")));
     }},
    // The back table for two: left of it on the first row below the band behind the back wall's
    // showcases, where the floor draws the shopkeeper under those waiting at the middle one.
    {kFountainCourt, [](const TVec2& p, int) { return At(p, 690, 202); },
     [](const TVec2& p, int w, int) {
         // The row below would fit this place too, being right of 630, but would put the stand 38
         // pixels higher, at 192 plus the global instead of 230.
         return TVec2(p.x - Float(w) * 0.5f, p.y + 28 + Float(GlobalInt("v2_table_stand_y")));
     }},
    {kFountainCourt, [](const TVec2& p, int) { return At(p, 875, 122); },
     [](const TVec2&, int, int) { return TVec2(626, 202); }},
    {kFountainCourt, [](const TVec2& p, int) { return At(p, 895, 497); },
     [](const TVec2&, int, int) { return TVec2(810, 475); }},
    {kFountainCourt, [](const TVec2& p, int) { return p.x > 630; },
     [](const TVec2& p, int w, int) {
         // Serves the places right of 630 that have no exact row above.
         return TVec2(p.x - Float(w) * 0.5f, p.y - 10 + Float(GlobalInt("v2_table_stand_y")));
     }},
    {kFountainCourt, [](const TVec2& p, int) { return p.x >= 380 && p.x <= 640 && p.y < 250; },
     [](const TVec2& p, int w, int) {
         // The row above has already taken x over 630, so in effect this one covers 380 to 630
         // where y is under 250. It stands the player at the table's right edge instead of left of
         // it.
         return TVec2(p.x + Float(w), p.y - 15 + Float(GlobalInt("v2_table_stand_y")));
     }},
    {kFountainCourt, [](const TVec2&, int) { return true; },
     [](const TVec2& p, int w, int) {
         // What remains is x below 380, or x from 380 to 630 with y at 250 or more.
         return TVec2(p.x - Float(w) * 0.5f, p.y + Float(GlobalInt("v2_table_stand_y")));
     }},
    {kHallOfColumns, [](const TVec2& p, int) { return At(p, 90, 300); },
     [](const TVec2&, int, int) { return TVec2(95, 240); }},
    {kHallOfColumns, [](const TVec2& p, int) { return At(p, 840, 300) || At(p, 850, 300); },
     [](const TVec2&, int, int) { return TVec2(971, 240); }},
    {kHallOfColumns, [](const TVec2& p, int) { return At(p, 100, 565); },
     [](const TVec2&, int, int) { return TVec2(70, 515); }},
    {kHallOfColumns, [](const TVec2& p, int) { return At(p, 60, 555); },
     [](const TVec2&, int, int) { return TVec2(90, 495); }},
    {kHallOfColumns, [](const TVec2& p, int) { return At(p, 800, 555); },
     [](const TVec2&, int, int level) { return level == 32 ? TVec2(971, 525) : TVec2(960, 495); }},
    {kHallOfColumns, [](const TVec2& p, int) { return At(p, 840, 555); },
     [](const TVec2&, int, int) { return TVec2(971, 495); }},
    {kHallOfColumns, [](const TVec2& p, int) { return At(p, 820, 300); },
     [](const TVec2&, int, int) { return TVec2(971, 240); }},
    {kHallOfColumns, [](const TVec2& p, int) { return p.x < 300; },
     [](const TVec2& p, int, int) { return TVec2(p.x - 40, p.y + 80); }},
    {kHallOfColumns, [](const TVec2&, int) { return true; },
     [](const TVec2& p, int w, int) { return TVec2(p.x + Float(w), p.y - 30); }},
    // The table before the counter: left of it on the row behind the counter, as the point right
    // of it and below would be on the counter.
    {kSapphireSalon, [](const TVec2& p, int) { return At(p, 560, 470); },
     [](const TVec2& p, int, int) { return TVec2(p.x - 40, p.y + 50); }},
    {kSapphireSalon, [](const TVec2&, int) { return true; },
     [](const TVec2& p, int w, int) { return TVec2(p.x + Float(w) + 40, p.y + 80); }},
    {kPalaceHall, [](const TVec2& p, int) { return At(p, 50, 166); },
     [](const TVec2& p, int w, int) { return TVec2(p.x + Float(w / 2) - 60, 296); }},
    {kPalaceHall, [](const TVec2& p, int) { return At(p, 160, 166); },
     [](const TVec2& p, int w, int) { return TVec2(p.x + Float(w / 2) - 40, 266); }},
    {kPalaceHall, [](const TVec2& p, int) { return At(p, 836, 166); },
     [](const TVec2& p, int w, int) { return TVec2(p.x + Float(w / 2) - 50, 296); }},
    {kPalaceHall, [](const TVec2&, int) { return true; },
     [](const TVec2& p, int w, int) { return TVec2(p.x + Float(w / 2), p.y + 100); }},
};

} // namespace

KBag::KBag()
    : KMapObjectGrab(kTypeBag, "elements/bagjewel", "elements/playermarla/carryingitems/elementbagjewel") {}

KBag::~KBag() = default;

void KBag::CreateVisuals(const std::shared_ptr<KMap>& map) {
    KMapObject::CreateVisuals(map);
    // Building the visuals again makes the bag available again.
    m_used = false;
    SetTutorialClickable(true);
    SetTutorialStep(0);
    // The four margins are read once here, so later changes to these globals do not reach HitTest.
    m_zoneLeft = GlobalInt("zonebag_l");
    m_zoneRight = GlobalInt("zonebag_r");
    m_zoneUp = GlobalInt("zonebag_u");
    m_zoneDown = GlobalInt("zonebag_d");
    const std::shared_ptr<KGameSprite>& sprite = GetNormalSprite();
    const std::shared_ptr<TTexture> texture =
        sprite && sprite->GetSprite() ? sprite->GetSprite()->GetTexture() : nullptr;
    // Without a texture the size is 0, and the clickable area consists of the margins alone.
    m_imageWidth = texture ? static_cast<int>(texture->GetWidth()) : 0;
    m_imageHeight = texture ? static_cast<int>(texture->GetHeight()) : 0;
}

// The margins are added to the picture's edges, so a negative left or upper margin widens the
// area. With the picture at (100, 200), 40 by 30 in size, and margins of -5 left and up and 5
// right and down, x runs from 95 to 144 and y from 195 to 234; the right and bottom ends are
// excluded.
bool KBag::HitTest(int x, int y) {
    const std::shared_ptr<KGameSprite>& sprite = GetNormalSprite();
    const TVec2 p = sprite ? sprite->GetWorldPosition() : GetWorldPosition();
    const int left = TruncPixel(p.x + Float(m_zoneLeft));
    const int top = TruncPixel(p.y + Float(m_zoneUp));
    const int right = TruncPixel(p.x + Float(m_imageWidth) + Float(m_zoneRight));
    const int bottom = TruncPixel(p.y + Float(m_imageHeight) + Float(m_zoneDown));
    if (x < left || x >= right || y < top || y >= bottom) return false;
    // Set only on a hit; a miss leaves the cursor as another object may have set it.
    gCursorKind = kCursorOver;
    return true;
}

std::shared_ptr<KCarryingItem> KBag::TakeItem() {
    // A second call gets null and stops here, before it could free the seat again.
    if (m_used) return nullptr;
    const std::shared_ptr<KMap> map = GetMap();
    const std::shared_ptr<KLoaderMapObjects> factory = map ? map->GetLoaderMapObjects() : nullptr;
    if (const std::shared_ptr<KTobin> assistant = factory ? factory->GetAssistant() : nullptr)
        assistant->SetHighlightVisible(true);
    m_used = true;
    // The seat is freed while the link still exists. The link is then cleared, which makes
    // OnBagClick return early from now on.
    if (const std::shared_ptr<KTable> table = m_table.lock()) table->FreeSeat();
    m_table.reset();
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const std::shared_ptr<KFloorTutorial> tutorial = stage ? stage->GetFloorTutorial() : nullptr;
    // Only this tutorial step reacts to the pick-up. The action reported has a different name from
    // the step's id, so the two texts must not be merged.
    if (tutorial && tutorial->IsActive() && tutorial->GetCurrentStepId() == str("click_bag"))
        tutorial->ReportAction("click_tobinn");
    return KMapObjectGrab::TakeItem();
}

// A table at (905, 142) that follows the fountain court's rules for (895, 122) gets that row's
// (667, 202) moved by (10, 20), so (677, 222).
TVec2 KBag::StandPoint(int venue, int level, const TVec2& table, int width) {
    // A table keeps the stand of the place whose rules it follows, moved with it.
    const TVec2 place = KTable::RulePlace(venue, table, KTable::kStandRules);
    for (const sBagStandRule& rule : kBagStandRules)
        if (rule.venue == venue && rule.holds(place, level))
            return rule.stand(place, width, level) + (table - place);
    // Reached for a venue without rows: the player stands at the table's own position.
    return table;
}

// Does nothing without both a table and a stage. The venue is derived from the stage's level
// number, and the level is passed on as well because a rule may depend on it, as one in the hall
// of columns does for level 32.
void KBag::OnBagClick() {
    const std::shared_ptr<KTable> table = m_table.lock();
    const std::shared_ptr<KFloorStage> stage = GetStage();
    if (!table || !stage) return;
    const int level = stage->GetLevelNumber();
    const TVec2 stand =
        StandPoint(VenueOfLevel(level), level, table->GetWorldPosition(), table->GetImageWidth());
    stage->AddPlayerAction(true, stand, GetSharedThis(), TVec2(0, 0));
}

} // namespace TS50
