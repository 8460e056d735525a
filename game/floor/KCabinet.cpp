/*
 * Runs a jewel cabinet on the shop floor. Creation and upgrades both go through ApplySize, which
 * swaps in the picture for the size, blocks the floor around it and rebuilds the stands with a
 * jewel on each. A jewel's visibility is the stock record: taking hides the last visible one,
 * refilling shows the first hidden one, and both adjust a count of missing jewels shared by all
 * cabinets, from which OnUpdate sets the safe's highlight. A click is judged first by the
 * tutorial, then by the thief's keys, then by the shop item being dragged. Upgrades and effects
 * end later, through queued messages.
 */
#include "game/floor/KCabinet.h"

#include "core/render/TDrawState.h"
#include "core/render/TTexture.h"
#include "core/sprite/TSprite.h"
#include "game/assets/GameSounds.h"
#include "game/floor/FloorPixels.h"
#include "game/floor/JewelType.h"
#include "game/floor/KCarryingItem.h"
#include "game/floor/KClockAnim.h"
#include "game/floor/KFloorCustomer.h"
#include "game/floor/KFloorPlayer.h"
#include "game/floor/KFloorStage.h"
#include "game/floor/KFloorTutorial.h"
#include "game/floor/KJewel.h"
#include "game/floor/KLoaderMapObjects.h"
#include "game/floor/KMap.h"
#include "game/floor/KRequest.h"
#include "game/floor/KSafe.h"
#include "game/floor/Lesson.h"
#include "game/floor/RequestKind.h"
#include "game/floor/ScoreKind.h"
#include "game/framework/CursorKind.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/fx/FxScript.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/KShopDrag.h"
#include "game/progress/MedalKind.h"
#include "game/progress/UpgradeItem.h"
#include "game/progress/Venue.h"
#include "game/sprites/FxCreation.h"
#include "game/sprites/KFxSprite.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/SpriteCreation.h"

#include <algorithm>
#include <cmath>

namespace TS50 {

namespace {

// Missing jewels over all cabinets together, not per cabinet. A hidden jewel must be matched by
// one increment and a refilled one by one decrement, or the safe's highlight no longer agrees with
// the stands.
int gMissingJewels = 0;

constexpr int kTutorialAdvanceDelay = 250;
constexpr int kRefillEffectTime = 2000;
constexpr float kCarriedSignScale = 0.7f;
// Added to the horizontal shift of every stand once the cabinet has three: a specification offset
// of 10 becomes -34.
constexpr float kThirdStandShift = -44.0f;
const char* const kFillEffect = "fillefect";
const char* const kSpeedClock = "cab_speed_clock";
constexpr int kApplyEffectTime = 1000;
constexpr int kEffectLayer = 9999;

// The score index of a cabinet item: 1, 2, 3 for the bronze, silver and gold stands and for the
// one-jewel pouch, the two-jewel pouch and the casket; 0 for any other.
int CabinetItemIndex(int item) {
    switch (item) {
    case kUpgradeBronzeStand:
    case kUpgradeOneJewel:
        return 1;
    case kUpgradeSilverStand:
    case kUpgradeTwoJewels:
        return 2;
    case kUpgradeGoldStand:
    case kUpgradeCasket:
        return 3;
    default:
        return 0;
    }
}

// Overwrites the whole flag field, so flags set on the sprite before this call are lost.
void AnchorAt(KGameSprite& sprite, const TVec2& origin) {
    TDrawState& state = sprite.GetDrawState();
    state.origin = origin;
    state.flags = TDrawState::kOriginAtPivot;
}

// Measures the texture, not the sprite as drawn. A missing sprite or texture gives (0, 0), so
// callers go on with a zero size instead of failing.
TVec2 TextureSize(const std::shared_ptr<KGameSprite>& sprite) {
    const std::shared_ptr<TTexture> texture =
        sprite && sprite->GetSprite() ? sprite->GetSprite()->GetTexture() : nullptr;
    return texture ? TVec2(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()))
                   : TVec2(0, 0);
}

// False without a tutorial or while it is inactive, so callers need no check of their own.
bool StepIs(const std::shared_ptr<KFloorTutorial>& tutorial, const char* id) {
    return tutorial && tutorial->IsActive() && tutorial->GetCurrentStepId() == str(id);
}

// The stand point's suffixes by venue, the first row that holds. Places are compared exactly.
struct sStandPointRule {
    eVenue venue;
    bool (*holds)(const TVec2& at, int level, int number);
    // Suffixes of the two level globals that UpdateStandOffset reads. They are kept apart because
    // x and y may use different ones, as in the Fountain Court row with "2" and "2_3".
    const char* x;
    const char* y;
};

// Order matters within a venue, as the narrow rows must precede the wide ones. In the Velvet
// Parlour above level 6, x = 160 also satisfies the 190 test and gets "1_2" only because the 170
// row is first. The Fountain Court place (545, 206) likewise lies inside the range of the "2_2"
// row. Each venue here ends with a row that holds for any place.
const sStandPointRule kStandPointRules[] = {
    {kVelvetParlour, [](const TVec2& at, int level, int) { return level > 6 && at.x <= 170; }, "1_2", "1_2"},
    {kVelvetParlour, [](const TVec2& at, int level, int) { return level > 6 && at.x <= 190; }, "1_1", "1_1"},
    {kVelvetParlour, [](const TVec2&, int, int number) { return number == kJewelBangle; }, "1_4", "1_4"},
    {kVelvetParlour, [](const TVec2&, int, int) { return true; }, "1", "1"},
    {kFountainCourt,
     [](const TVec2& at, int, int) { return (at.x == 545 || at.x == 495 || at.x == 494) && at.y == 594; },
     "2", "2_3"},
    {kFountainCourt, [](const TVec2& at, int, int) { return At(at, 240, 206); }, "2_4", "2_4"},
    {kFountainCourt, [](const TVec2& at, int, int) { return At(at, 545, 206); }, "2_5", "2_5"},
    {kFountainCourt, [](const TVec2& at, int, int) { return At(at, 165, 665); }, "2_6", "2_6"},
    {kFountainCourt, [](const TVec2& at, int, int) { return at.x > 350 && at.x < 700 && at.y < 420; }, "2_2",
     "2_2"},
    {kFountainCourt, [](const TVec2&, int, int) { return true; }, "2", "2"},
    {kHallOfColumns, [](const TVec2& at, int, int) { return At(at, 390, 230); }, "3_6", "3_6"},
    {kHallOfColumns, [](const TVec2& at, int, int) { return At(at, 390, 630); }, "3_1", "3_1"},
    {kHallOfColumns, [](const TVec2& at, int, int) { return At(at, 710, 230); }, "3_7", "3_7"},
    {kHallOfColumns, [](const TVec2& at, int, int) { return At(at, 450, 670); }, "3_4", "3_4"},
    {kHallOfColumns, [](const TVec2& at, int, int) { return At(at, 500, 505); }, "3_5", "3_5"},
    {kHallOfColumns, [](const TVec2& at, int, int) { return At(at, 455, 570); }, "3_9", "3_9"},
    {kHallOfColumns, [](const TVec2& at, int, int) { return At(at, 410, 575); }, "3_8", "3_8"},
    {kHallOfColumns, [](const TVec2& at, int, int) { return at.x > 590; }, "3", "3"},
    {kHallOfColumns, [](const TVec2& at, int, int) { return at.y <= 230; }, "3_2", "3_2"},
    {kHallOfColumns, [](const TVec2&, int, int) { return true; }, "3_1", "3_1"},
    {kSapphireSalon, [](const TVec2& at, int, int) { return At(at, 760, 330); }, "4_2", "4_2"},
    {kSapphireSalon, [](const TVec2&, int, int) { return true; }, "4_1", "4_1"},
    {kPalaceHall, [](const TVec2&, int, int) { return true; }, "5_1", "5_1"},
};

// The walk block by venue, the first row that holds: extra columns and rows and the two corners
// from the cabinet's place (x, y) and picture size (w, h); A = (x - w, y - h), B = (x, y).
enum class eBlockSkip { kNever, kWhenUpgraded, kAlways };
struct sWalkBlockRule {
    eVenue venue;
    bool (*holds)(const TVec2& at);
    // Says when a matching row blocks nothing. kWhenUpgraded is for a block laid at creation that
    // must not be laid again when the cabinet grows.
    eBlockSkip skip;
    // Null in the rows marked kAlways, so the skip must be tested before this is called.
    void (*block)(const TVec2& at, float w, float h, KCabinet::sWalkBlock& out);
};

TVec2 CornerA(const TVec2& at, float w, float h) {
    return TVec2(at.x - w, at.y - h);
}

// Keeps the right edge of the block from falling left of the map's zero column: x = -15 becomes 0,
// while y is left alone.
TVec2 CornerBNotLeftOfZero(const TVec2& at) {
    return TVec2(std::max(at.x, 0.0f), at.y);
}

// The last row of each venue holds for any place, so special places must stand above it. A
// matching row that skips still ends the search.
const sWalkBlockRule kWalkBlockRules[] = {
    {kVelvetParlour, [](const TVec2&) { return true; }, eBlockSkip::kNever,
     [](const TVec2& at, float w, float h, KCabinet::sWalkBlock& out) {
         out = {4, 1, CornerA(at, w, h), CornerBNotLeftOfZero(at)};
     }},
    {kFountainCourt, [](const TVec2& at) { return at.x < 400 && at.y < 250; }, eBlockSkip::kWhenUpgraded,
     [](const TVec2& at, float w, float h, KCabinet::sWalkBlock& out) {
         out = {2, 1, CornerA(at, w, h), CornerBNotLeftOfZero(at)};
     }},
    {kFountainCourt, [](const TVec2& at) { return at.x >= 400 && at.x <= 630 && at.y <= 250; },
     eBlockSkip::kAlways, nullptr},
    {kFountainCourt, [](const TVec2&) { return true; }, eBlockSkip::kWhenUpgraded,
     [](const TVec2& at, float w, float h, KCabinet::sWalkBlock& out) {
         out = {3, 1, CornerA(at, w, h), CornerBNotLeftOfZero(at)};
     }},
    {kHallOfColumns, [](const TVec2& at) { return At(at, 710, 230); }, eBlockSkip::kNever,
     [](const TVec2& at, float w, float h, KCabinet::sWalkBlock& out) {
         // The globals are read at each call, and the end offset moves the left corner while the
         // start offset moves the right one. At (710, 230) with a picture of 200 by 180, start 10
         // and end 20, the corners are (490, 170) and (660, 230).
         const float start = static_cast<float>(GlobalInt("venue3_startblock_offset_x"));
         const float end = static_cast<float>(GlobalInt("venue3_endblock_offset_x"));
         out = {GlobalInt("venue3_offsetblock_x"), 4, TVec2(at.x - w - end, at.y - h + 120),
                TVec2(at.x - start - 40, at.y)};
     }},
    {kHallOfColumns, [](const TVec2&) { return true; }, eBlockSkip::kAlways, nullptr},
    {kSapphireSalon, [](const TVec2&) { return true; }, eBlockSkip::kNever,
     [](const TVec2& at, float w, float h, KCabinet::sWalkBlock& out) {
         out = {1, 1, CornerA(at, w, h) + TVec2(20, 40), at};
     }},
    {kPalaceHall, [](const TVec2& at) { return At(at, 430, 460); }, eBlockSkip::kNever,
     [](const TVec2& at, float w, float h, KCabinet::sWalkBlock& out) {
         out = {3, 1, CornerA(at, w, h) + TVec2(20, 40), CornerBNotLeftOfZero(at)};
     }},
    {kPalaceHall, [](const TVec2&) { return true; }, eBlockSkip::kNever,
     [](const TVec2& at, float w, float h, KCabinet::sWalkBlock& out) {
         out = {1, 1, CornerA(at, w, h) + TVec2(20, 40), CornerBNotLeftOfZero(at)};
     }},
};

// The stands' pictures by cabinet number: white, red and black.
const char* StandImage(int number, int stand) {
    // The stand index counts from 0 and is not checked here. BuildStands caps it with kMaxStands,
    // so raising that limit above three needs more pictures in each of these arrays.
    static const char* const kNecklace[] = {"standnecklacewhite", "standnecklacered", "standnecklaceblack"};
    static const char* const kBracelet[] = {"standbraceletwhite", "standbraceletred", "standbraceletblack"};
    static const char* const kEarrings[] = {"standearringswhite", "standearringsred", "standearringsblack"};
    switch (number) {
    case kJewelNecklace:
        return kNecklace[stand];
    case kJewelBracelet:
    case kJewelBangle:
        return kBracelet[stand];
    case kJewelEarrings:
        return kEarrings[stand];
    default:
        // No picture for this number; BuildStands then puts a blank sprite in its place.
        return "";
    }
}

} // namespace

KCabinet::KCabinet(int size, const TVec2& position, int number) {
    SetPosition(position);
    // The balloon does not exist yet, so this only stores the size; CreateGraphics applies the
    // balloon's specification itself.
    SetSize(size);
    SetType(kTypeCabinet);
    // A number of 0 stands for a necklace cabinet.
    SetSubtype(number == 0 ? kJewelNecklace : number);
}

KCabinet::~KCabinet() {
    // The count is shared, so destroying one cabinet clears it for all of them. Cabinets are
    // therefore to be torn down together.
    gMissingJewels = 0;
}

int KCabinet::GetMissingJewels() {
    return gMissingJewels;
}

void KCabinet::RaiseMissingJewels() {
    ++gMissingJewels;
}

// Gives 0 while the cabinet has no stage. Pictures, stand point and walk block all depend on the
// level or its venue, so the stage must be reachable before CreateGraphics runs.
int KCabinet::Level() const {
    const std::shared_ptr<KFloorStage> stage = GetStage();
    return stage ? stage->GetLevelNumber() : 0;
}

int KCabinet::Venue() const {
    return VenueOfLevel(Level());
}

// Changes only the number and the balloon's place. The picture, stands and walk block follow in
// ApplySize, so between the two calls m_size may be larger than the list of jewels.
void KCabinet::SetSize(int n) {
    m_size = n;
    if (m_balloon) m_balloon->ApplyDrawSpec(str::Printf("cabinet_bubble_%d", n));
}

void KCabinet::CreateGraphics() {
    SetNormalSprite(CreateSprite(str()));
    CreateVisuals(nullptr);
    const TRect footprint = GetFootprint();
    // Moves the top edge down by one, so the footprint is one unit shorter than the one
    // CreateVisuals left.
    SetFootprint(TRect(footprint.left, footprint.top + 1, footprint.right, footprint.bottom));
    SetKindName("cabinet");
    SetGrabbable(true);
    m_busy = false;

    m_balloon = CreateSprite("elements/request/disaster/reqballoon");
    if (m_balloon) {
        AddChild(m_balloon, 0);
        m_balloon->ApplyDrawSpec(str::Printf("cabinet_bubble_%d", m_size));
        m_balloonHighlight = CreateSprite("elements/request/disaster/reqballoonhl");
        if (m_balloonHighlight) m_balloon->AddChild(m_balloonHighlight, 0);
        if (const std::shared_ptr<KGameSprite> keys = CreateSprite("elements/request/disaster/reqkeys")) {
            m_balloon->AddChild(keys, 0);
            keys->ApplyDrawSpec("req_keys_marla");
        }
        // Built hidden together with its highlight and keys. Its visibility is the state that
        // tells the click, wish and hand-over code that the cabinet is waiting for the keys.
        m_balloon->SetVisible(false);
    }

    const std::shared_ptr<KFloorStage> stage = GetStage();
    const std::shared_ptr<KFloorTutorial> tutorial = stage ? stage->GetFloorTutorial() : nullptr;
    const bool teaching = tutorial && tutorial->IsActive();
    const int level = Level();
    // The serving and shop lessons need a running tutorial, while in the thief's lesson the
    // necklace cabinet is marked whether or not the tutorial is active.
    if ((level == kLessonServing && teaching) || (level == kLessonShop && teaching) ||
        (level == kLessonThief && GetNumber() == kJewelNecklace)) {
        SetTutorialClickable(true);
        SetTutorialStep(level == kLessonServing ? kServingCabinetStep : 0);
    }
    UpdateStandOffset();
    ApplySize(m_size, false);
}

// Shared by creation and upgrade. The new texture must be set before the size is read, as the
// sign, walk block and anchor are all worked out from the picture's size.
void KCabinet::ApplySize(int n, bool upgraded) {
    const int venue = Venue();
    const std::shared_ptr<KGameSprite>& image = GetNormalSprite();
    const std::shared_ptr<KGameSprite> place =
        CreateSprite(KMap::GetWalkImagePath(venue, str::Printf("cabinets/%d_place", n)));
    // Only the texture is taken over, so the picture sprite and its other children stay. If the
    // new picture cannot be had, the old texture remains and its size is used.
    if (image && image->GetSprite() && place && place->GetSprite())
        image->GetSprite()->SetTexture(place->GetSprite()->GetTexture());
    const TVec2 size = TextureSize(image);
    const int w = static_cast<int>(size.x);
    const int h = static_cast<int>(size.y);

    if (m_sign) RemoveChild(m_sign);
    m_sign = CreateSprite(str::Printf("elements/venues/venue%d/jewels/%d/sign", venue, GetNumber()));
    if (m_sign) {
        AddChild(m_sign, 0);
        // The halves are whole numbers: a picture of 101 by 160 puts the sign at (-50, -59).
        m_sign->SetPosition(TVec2(static_cast<float>(-(w / 2)), static_cast<float>(21 - h / 2)));
    }

    BlockWalk(w, h, upgraded);
    BuildStands(upgraded);

    // BuildStands has just attached a new set of stands, so the glass is taken off and added again
    // after them instead of being left ahead of them.
    if (image && m_glass) image->RemoveChild(m_glass);
    m_glass = CreateSprite(KMap::GetWalkImagePath(venue, str::Printf("cabinets/%d_glass", n)));
    if (image && m_glass) {
        AnchorAt(*m_glass, TextureSize(m_glass));
        image->AddChild(m_glass, 0);
    }
    // The origin is the picture's full size, so the cabinet's position is its bottom right corner.
    // HitTest and the walk block corners count from the same point.
    if (image) AnchorAt(*image, size);
}

// Returns false when no row fits or the fitting row is skipped, and then leaves the block as it
// was. At (760, 330) in the Sapphire Salon, a picture of 100 by 80 gives the corners (680, 290)
// and (760, 330), with one extra column and row.
bool KCabinet::WalkBlockFor(int venue, const TVec2& at, int width, int height, bool upgraded,
                            sWalkBlock& block) {
    for (const sWalkBlockRule& rule : kWalkBlockRules) {
        if (rule.venue != venue || !rule.holds(at)) continue;
        if (rule.skip == eBlockSkip::kAlways || (rule.skip == eBlockSkip::kWhenUpgraded && upgraded))
            return false;
        rule.block(at, static_cast<float>(width), static_cast<float>(height), block);
        return true;
    }
    return false;
}

void KCabinet::BlockWalk(int width, int height, bool upgraded) {
    const std::shared_ptr<KMap> map = GetMap();
    sWalkBlock block;
    if (map && WalkBlockFor(Venue(), GetPosition(), width, height, upgraded, block))
        map->BlockArea(block.extraColumns, block.extraRows, block.topLeft, block.bottomRight);
}

// Discards all stands and jewels and makes new ones, so pointers to the old jewels no longer show
// the cabinet's state. With keepTaken the number of empty stands is carried over, but not which
// stands they were.
void KCabinet::BuildStands(bool keepTaken) {
    const int stands = std::min(m_size, kMaxStands);
    int taken = 0;
    // In an upgrade m_size is already the new size, so m_size - 1 covers just the old stands. At
    // creation the list is empty and nothing is counted.
    for (int i = 0; i < static_cast<int>(m_jewels.size()) && i < m_size - 1; ++i)
        if (!m_jewels[static_cast<size_t>(i)]->IsVisible()) ++taken;
    m_jewels.clear();

    const std::shared_ptr<KGameSprite>& image = GetNormalSprite();
    if (image && m_stands) image->RemoveChild(m_stands);
    m_stands = std::make_shared<KEntityUpdate>();
    if (image) image->AddChild(m_stands, 0);

    const int number = GetNumber();
    const str layout = m_size == 1 ? str("singular") : str::Printf("plural%d", m_size);
    // The necklace specification gives the shift for every kind of jewel; only the stand pictures
    // and the positions by type differ.
    const KDataDrawSpecification::sSpecification offset =
        KDataDrawSpecification::GetInstance()->GetSpecification(
            str::Printf("standnecklace_%s_offset_venue%d", layout.CStr(), Venue()));
    TVec2 shift(static_cast<float>(offset.positionX), static_cast<float>(offset.positionY));
    if (m_size == 3) shift.x += kThirdStandShift;

    for (int i = 1; i <= stands; ++i) {
        const str picture = StandImage(number, i - 1);
        std::shared_ptr<KGameSprite> stand =
            picture.IsEmpty() ? nullptr : CreateSprite(str("elements/stands/") + picture);
        // A cabinet number without stand pictures still holds its jewels.
        if (!stand) stand = CreateSprite(str());
        m_stands->AddChild(stand, 0);
        if (m_size == 1)
            stand->ApplyDrawSpec(str::Printf("standnecklace_singular_type%d", number));
        else
            stand->ApplyDrawSpec(str::Printf("standnecklace_plural%d_type%d_pos_%d", m_size, number, i));
        stand->SetPosition(stand->GetPosition() + shift);
        // The jewel is told its stand counted from 1, while its index in m_jewels counts from 0.
        auto jewel = std::make_shared<KJewel>(i, number);
        m_jewels.push_back(jewel);
        stand->AddChild(jewel, 0);
        jewel->CreateVisual();
    }
    // Hides one jewel more than were taken, for the stand just added, which starts empty. Growing
    // from 2 to 3 with one jewel taken hides stands 0 and 1 and leaves stand 2 filled.
    // FinishUpgrade raises the shared count by one to match.
    if (keepTaken)
        for (int i = 0; i <= taken && i < static_cast<int>(m_jewels.size()); ++i)
            m_jewels[static_cast<size_t>(i)]->SetVisible(false);
}

bool KCabinet::StandPointSuffixes(int venue, int level, const TVec2& at, int number, str& x, str& y) {
    for (const sStandPointRule& rule : kStandPointRules)
        if (rule.venue == venue && rule.holds(at, level, number)) {
            x = rule.x;
            y = rule.y;
            return true;
        }
    return false;
}

void KCabinet::UpdateStandOffset() {
    str x, y;
    if (!StandPointSuffixes(Venue(), Level(), GetPosition(), GetNumber(), x, y)) {
        // With no rule for the venue the player stands at a zero offset.
        SetStandPoint(kStandBelow, TVec2(0, 0));
        return;
    }
    SetStandPoint(kStandBelow, TVec2(static_cast<float>(GlobalInt(str("x_off_std_cab_") + x)),
                                     static_cast<float>(GlobalInt(str("y_off_std_cab_") + y))));
}

// Searches from the back, while GetFirstEmptyStand searches from the front, so the rear stand is
// emptied first and the front one filled first. The smaller of size and list length is the bound,
// as the two differ until the stands are rebuilt. Returns -1 when no jewel is left.
int KCabinet::GetLastFilledStand() const {
    for (int i = std::min(m_size, static_cast<int>(m_jewels.size())) - 1; i >= 0; --i)
        if (m_jewels[static_cast<size_t>(i)]->IsVisible()) return i;
    return -1;
}

int KCabinet::GetFirstEmptyStand() const {
    for (int i = 0; i < std::min(m_size, static_cast<int>(m_jewels.size())); ++i)
        if (!m_jewels[static_cast<size_t>(i)]->IsVisible()) return i;
    return -1;
}

bool KCabinet::HasEmptyStand() const {
    return GetFirstEmptyStand() != -1;
}

// Raises the shared count without looking whether the jewel was still there, so it must be called
// only for a filled stand. TakeItem gets its index from GetLastFilledStand, which ensures that. An
// index out of range does nothing.
void KCabinet::HideJewel(int index) {
    if (index < 0 || index >= static_cast<int>(m_jewels.size())) return;
    m_jewels[static_cast<size_t>(index)]->SetVisible(false);
    ++gMissingJewels;
}

// Fills up to n stands from the front and stops early when none is empty, so a caller may ask for
// more than are missing. A full cabinet returns at once, without effect, sound or medal progress.
void KCabinet::Refill(int n) {
    if (!HasEmptyStand()) return;
    if (const std::shared_ptr<KEntityDisplay> old = FindChild(kFillEffect, 2)) RemoveChild(old);
    const std::shared_ptr<KFloorStage> stage = GetStage();
    for (int i = 0; i < n; ++i) {
        const int stand = GetFirstEmptyStand();
        if (stand == -1) break;
        m_jewels[static_cast<size_t>(stand)]->SetVisible(true);
        --gMissingJewels;
        // The jewel and the count are settled first; without a stage only the score chain and the
        // tutorial are passed over.
        if (!stage) continue;
        stage->BreakScoreChain();
        const std::shared_ptr<KFloorTutorial> tutorial = stage->GetFloorTutorial();
        if (StepIs(tutorial, "click_safe")) {
            tutorial->ReportAction(str());
            tutorial->AdvanceStep();
        }
    }

    const std::shared_ptr<KGameSprite> effect = CreateSprite(str());
    AddChild(effect, 0);
    effect->ApplyDrawSpec(str::Printf("fx_upgrade_cabinet_complete_%d", m_size));
    // Named after its specification was applied, so that the next refill finds it.
    effect->SetName(kFillEffect);
    RunFxScript("animations/fluidfx/upgrade/cabinet/upgradecomplete.lua", effect->GetSprite());
    // Held weakly because the next refill may remove this effect before the message runs. The late
    // message then finds nothing and leaves the newer effect alone.
    std::weak_ptr<KGameSprite> weakEffect = effect;
    AddMessage(
        1, str(),
        [weakEffect] {
            if (const std::shared_ptr<KGameSprite> done = weakEffect.lock())
                if (done->GetSprite()) done->GetSprite()->RemoveAllChildren();
        },
        kRefillEffectTime);
    PlaySound("audio/sfx/showcase_refill", false);
    const int venue = Venue();
    // The medal call comes first in the condition, so it is made even without a stage. It is made
    // once per refill, however many jewels came back.
    if (KGameGlobal::GetInstance()->AchieveMedal(kMedalRefills, venue) && stage)
        stage->ShowMedalPopup(kMedalRefills, venue);
}

void KCabinet::ShowThiefBubbles() {
    const std::shared_ptr<KFloorStage> stage = GetStage();
    if (!stage) return;
    const std::vector<std::shared_ptr<KMapObject>> group = stage->GetGroupAtCabinet(GetNumber());
    // The front member speaks for the group: if it is not a customer or has no patience meter,
    // nobody gets a bubble.
    const auto* first = group.empty() ? nullptr : dynamic_cast<KFloorCustomer*>(group.front().get());
    if (!first || !first->HasPatienceMeter()) return;
    for (const std::shared_ptr<KMapObject>& member : group)
        if (auto* customer = dynamic_cast<KFloorCustomer*>(member.get())) customer->ShowDisasterBubble();
}

void KCabinet::HideThiefBubbles() {
    const std::shared_ptr<KFloorStage> stage = GetStage();
    if (!stage) return;
    const std::vector<std::shared_ptr<KMapObject>> group = stage->GetGroupAtCabinet(GetNumber());
    const auto* first = group.empty() ? nullptr : dynamic_cast<KFloorCustomer*>(group.front().get());
    if (!first || !first->HasPatienceMeter()) return;
    for (const std::shared_ptr<KMapObject>& member : group)
        if (auto* customer = dynamic_cast<KFloorCustomer*>(member.get())) customer->HideDisasterBubble();
}

void KCabinet::SetThiefBalloonVisible(bool on) {
    if (m_balloon) m_balloon->SetVisible(on);
}

bool KCabinet::IsThiefBalloonVisible() const {
    return m_balloon && m_balloon->IsVisible();
}

void KCabinet::ShowLaser() {
    const std::shared_ptr<KGameSprite>& image = GetNormalSprite();
    m_laser = CreateAnimatedSprite(str::Printf("animations/filmstrip/laser/laser%d.xml", m_size));
    if (image && m_laser) {
        image->AddChild(m_laser, 0);
        AnchorAt(*m_laser, TextureSize(image));
        const KDataDrawSpecification::sSpecification spec =
            KDataDrawSpecification::GetInstance()->GetSpecification(str::Printf("laser%d", m_size));
        m_laser->SetPosition(TVec2(static_cast<float>(spec.positionX), static_cast<float>(spec.positionY)));
        m_laser->PlayAnimation("main");
        // The message removes the very laser it was made for. Going by m_laser instead could take
        // away a newer one if the laser were shown again in the meantime.
        std::weak_ptr<KGameAnimatedSprite> laser = m_laser;
        AddMessage(
            1, str(),
            [this, laser] {
                const std::shared_ptr<KGameAnimatedSprite> done = laser.lock();
                if (done && GetNormalSprite()) GetNormalSprite()->RemoveChild(done);
            },
            GlobalInt("timeRemoveLaser"));
    }
    // The thief's lesson moves on once he is out of sight (KStage::OnDisasterMessage), so that its
    // praise of his flight is seen to be true.
}

// Covers the picture's full width but only its lower half, each edge moved by a global for the
// size. At (500, 400) with a picture of 120 by 200 and margins left 10, up 20, right 5 and down 0,
// x from 390 to 504 and y from 320 to 399 hit.
bool KCabinet::HitTest(int x, int y) {
    const TVec2 size = TextureSize(GetNormalSprite());
    const int w = static_cast<int>(size.x);
    const int h = static_cast<int>(size.y);
    const str zone = str::Printf("zonecab%d", m_size);
    const int left = GlobalInt(zone + "_xfixleft");
    const int up = GlobalInt(zone + "_yfixup");
    const int right = GlobalInt(zone + "_xfixright");
    const int down = GlobalInt(zone + "_yfixdown");
    const long long px = TruncPixel(GetPosition().x);
    const long long py = TruncPixel(GetPosition().y);
    return px - w + left <= x && x < px + right && py - h / 2 + up <= y && y < py + down;
}

bool KCabinet::OnMouseMove(int x, int y) {
    if (HitTest(x, y)) {
        gCursorKind = IsBusy() ? kCursorNotAllowed : kCursorOver;
        OnMouseOver();
    }
    // False even on a hit, so the move is not reported as used up.
    return false;
}

bool KCabinet::OnMouseDown(int x, int y) {
    if (IsBusy()) {
        gCursorKind = kCursorNotAllowed;
        return false;
    }
    if (!HitTest(x, y)) return false;
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const std::shared_ptr<KFloorTutorial> tutorial = stage ? stage->GetFloorTutorial() : nullptr;
    if (tutorial && tutorial->IsActive()) {
        const int level = Level();
        const str step = tutorial->GetCurrentStepId();
        bool refused = false;
        // During the serving and safe lessons a cabinet answers only in the steps that ask for a
        // cabinet or the safe.
        if (level == kLessonServing || level == kLessonSafe) {
            refused = !(step == str("click_cabinet") || step == str("click_safe"));
        } else if (level == kLessonShop) {
            // In the shop lesson only the bracelet cabinet may be clicked, and the click itself
            // completes the step before normal handling goes on.
            if (GetNumber() == kJewelBracelet) {
                tutorial->ReportAction(str());
                tutorial->AdvanceStep();
            } else {
                refused = true;
            }
        } else if (level == kLessonSwap) {
            refused = true;
        }
        if (refused) {
            gCursorKind = kCursorNotAllowed;
            return false;
        }
    }
    const std::shared_ptr<KFloorPlayer> player = stage ? stage->GetFloorPlayer() : nullptr;
    // Bringing the keys comes before any dragged shop item, which is left untouched by this click.
    if (IsThiefBalloonVisible() && player && player->HoldsItemOfType(kRequestKeys))
        return KMapObject::OnMouseDown(x, y);

    // With nothing dragged the click goes to the base class. A dragged item is used on the cabinet
    // or, if it does not fit, such as a stand for a cabinet already at kMaxStands, let go through
    // DropDraggedItem.
    const int item = KShopDrag::GetDraggedItem();
    switch (item) {
    case KShopDrag::kNothing:
        gCursorKind = kCursorPress;
        return KMapObject::OnMouseDown(x, y);
    case kUpgradeBronzeStand:
    case kUpgradeSilverStand:
    case kUpgradeGoldStand:
        if (m_size < kMaxStands) {
            StartUpgrade(item);
            return true;
        }
        break;
    case kUpgradeOneJewel:
    case kUpgradeTwoJewels:
    case kUpgradeCasket:
        ApplyRefillBoost(item);
        return true;
    default:
        break;
    }
    KShopDrag::DropDraggedItem();
    return true;
}

// Starts the timed upgrade; the size itself changes only in FinishUpgrade. The target is fixed now
// as m_size + 1, and the item is kept in m_pendingUpgrade so that its score can be given at the
// end.
void KCabinet::StartUpgrade(int item) {
    m_pendingUpgrade = item;
    const int delay = GlobalInt(str::Printf("delayupgcab_%d", item));
    // With no waiting time there is no apply effect, but the upgrade still goes through a message.
    if (delay > 0) StartUpgradeEffect(item);
    const int next = m_size + 1;
    AddMessage(
        1, str(), [this, next] { FinishUpgrade(next, true); }, delay);

    const TVec2 size = TextureSize(GetNormalSprite());
    const int w = static_cast<int>(size.x);
    const int h = static_cast<int>(size.y);
    auto clock = std::make_shared<KClockAnim>(delay);
    AddChild(clock, 0);
    clock->Start("animations/filmstrip/bar/bar.xml");
    clock->SetName(kSpeedClock);
    clock->SetPosition(TVec2(static_cast<float>(-(w / 2)), static_cast<float>(-h)));

    // Its own mark rather than the busy one, which a delivery from the safe clears on the next
    // step: a second item dropped meanwhile would be spent for the same stand.
    m_upgrading = true;
    KShopDrag::CancelDrag();
    PlaySound("audio/sfx/complete_customer_upgrade_request", false);
}

void KCabinet::StartUpgradeEffect(int item) {
    const std::shared_ptr<KMap> floor = GetMap();
    // The effects hang on the map, not on the cabinet, so the middle of the picture is given in
    // world pixels: a cabinet at (500, 400) with a picture of 121 by 200 gives (440, 300).
    const TVec2 size = TextureSize(GetNormalSprite());
    const TVec2 at = GetPosition() + TVec2(static_cast<float>(-(static_cast<int>(size.x) / 2)),
                                           static_cast<float>(-(static_cast<int>(size.y) / 2)));
    m_applyEffect =
        CreateFxSpriteTimed(str::Printf("animations/fluidfx/upgrade/apply/item%d.lua", item),
                            kApplyEffectTime, true, kEffectLayer, true, floor, TVec2(0, 0), nullptr);
    if (m_applyEffect) m_applyEffect->SetWorldPosition(at);
    // The message must not keep the map alive; if it is gone by then, ShowUpgradingEffect gets
    // null and does nothing.
    std::weak_ptr<KMap> weakFloor = floor;
    AddMessage(
        1, str(), [this, weakFloor, at] { ShowUpgradingEffect(weakFloor.lock(), at); }, kApplyEffectTime);
}

void KCabinet::ShowUpgradingEffect(const std::shared_ptr<KMap>& floor, const TVec2& at) {
    // An upgrade shorter than the apply effect has finished already: no effect is left behind.
    if (!m_upgrading || !floor) return;
    RemoveUpgradingEffect();
    m_upgradingEffect = CreateFxSpriteTimed("animations/fluidfx/upgrade/upgradecabinet.lua", -1, true,
                                            kEffectLayer, true, floor, TVec2(0, 0), nullptr);
    if (m_upgradingEffect) m_upgradingEffect->SetWorldPosition(at);
}

void KCabinet::RemoveUpgradingEffect() {
    if (!m_upgradingEffect) return;
    // The effect is a child of the map, so it has to be taken off through its own parent.
    if (const std::shared_ptr<KEntityDisplay> parent = m_upgradingEffect->GetParent())
        parent->RemoveChild(m_upgradingEffect);
    m_upgradingEffect.reset();
}

// The order counts. SetSize must precede ApplySize, since BuildStands reads m_size, and the count
// must be raised for the new empty stand before Refill lowers it again. With one jewel missing
// before, the count goes from 1 to 2 and then to 0.
void KCabinet::FinishUpgrade(int n, bool upgraded) {
    if (const std::shared_ptr<KEntityDisplay> clock = FindChild(kSpeedClock, -1))
        if (const std::shared_ptr<KEntityDisplay> parent = clock->GetParent()) parent->RemoveChild(clock);
    SetSize(n);
    ApplySize(n, upgraded);
    const int index = CabinetItemIndex(m_pendingUpgrade);
    const std::shared_ptr<KFloorStage> stage = GetStage();
    // Pouches and the casket have an index above 0 too, so the bound on the item is what keeps
    // this score to the stands.
    if (upgraded && stage && index > 0 && m_pendingUpgrade <= kUpgradeGoldStand)
        stage->AddActionScore(kScoreCabinetUpgrade, index, str(), true, 0, GetPosition());
    RemoveUpgradingEffect();
    RaiseMissingJewels();
    m_busy = false;
    m_upgrading = false;
    Refill(kMaxStands);
}

void KCabinet::ApplyRefillBoost(int item) {
    Refill(item == kUpgradeOneJewel ? 1 : 2);
    if (const std::shared_ptr<KFloorStage> stage = GetStage())
        stage->AddActionScore(kScoreCabinetRefill, CabinetItemIndex(item), str(), true, 0, GetPosition());
    KShopDrag::CancelDrag();
}

// Marks the cabinet only if the dragged kind of item could be used: a refill needs an empty stand,
// an upgrade a size below kMaxStands. Any earlier highlight is removed first, so there is never a
// second one that m_upgradeHighlight no longer knows.
void KCabinet::ShowUpgradeHighlight(bool refill) {
    if (refill ? !HasEmptyStand() : m_size >= kMaxStands) return;
    const std::shared_ptr<KGameSprite>& image = GetNormalSprite();
    if (!image) return;
    RemoveUpgradeHighlight();
    const TVec2 size = TextureSize(image);
    m_upgradeHighlight =
        CreateFxSpriteTimed("animations/fluidfx/upgrade/upgrade_hl.lua", -1, true, kEffectLayer, true, image,
                            TVec2(static_cast<float>(-(static_cast<int>(size.x) / 2)),
                                  static_cast<float>(-(static_cast<int>(size.y) / 2))),
                            nullptr);
}

void KCabinet::RemoveUpgradeHighlight() {
    if (!m_upgradeHighlight) return;
    if (const std::shared_ptr<KGameSprite>& image = GetNormalSprite()) image->RemoveChild(m_upgradeHighlight);
    m_upgradeHighlight.reset();
}

// Takes the jewel from the rear filled stand and returns it as a carried item, or null when
// nothing may be taken. All refusals come before HideJewel, so a refused take leaves the stock and
// the count unchanged.
std::shared_ptr<KCarryingItem> KCabinet::TakeItem() {
    const int last = GetLastFilledStand();
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const std::shared_ptr<KFloorPlayer> player = stage ? stage->GetFloorPlayer() : nullptr;
    // A player carrying a delivery to a cabinet with room has come to refill it, so no jewel is
    // handed out.
    if (HasEmptyStand() && player && player->HoldsItemOfType(kRequestDelivery)) return nullptr;
    if (last == -1 || IsBusy()) return nullptr;
    const std::shared_ptr<KFloorTutorial> tutorial = stage ? stage->GetFloorTutorial() : nullptr;
    // In the first lesson the first stand keeps its jewel.
    if (tutorial && tutorial->IsActive() && Level() == kLessonServing && last < 1) return nullptr;

    const int venue = Venue();
    std::shared_ptr<KGameSprite> picture = CreateSprite("elements/playermarla/carryingitems/elementitem");
    if (picture)
        if (const std::shared_ptr<KGameSprite> sign =
                CreateSprite(str::Printf("elements/venues/venue%d/jewels/%d/sign", venue, GetNumber()))) {
            sign->ScaleDrawTransform(kCarriedSignScale);
            picture->AddChild(sign, 0);
        }
    auto item = std::make_shared<KCarryingItem>(kRequestJewel, GetNumber(), 0, std::move(picture));
    // The colour is read from the jewel on that stand; anything but red or black counts as white.
    const int colour = m_jewels[static_cast<size_t>(last)]->GetColour();
    item->SetGrade(colour == kGradeRed || colour == kGradeBlack ? colour : kGradeWhite);
    // The item remembers the stand it came from, counted from 0.
    item->SetSourceStand(last);
    HideJewel(last);
    if (StepIs(tutorial, "click_cabinet")) {
        // The stage is held weakly and the tutorial looked up again when the message runs, since
        // either may be gone after the delay.
        std::weak_ptr<KFloorStage> weakStage = stage;
        AddMessage(
            1, str(),
            [weakStage] {
                const std::shared_ptr<KFloorStage> level = weakStage.lock();
                if (const std::shared_ptr<KFloorTutorial> now = level ? level->GetFloorTutorial() : nullptr)
                    now->AdvanceStep();
            },
            kTutorialAdvanceDelay);
    }
    return item;
}

// While the thief's balloon shows, the cabinet asks for the keys alone, and refilling waits even
// if stands are empty. Otherwise it wants a delivery as long as a stand is empty, and nothing when
// full.
std::vector<std::shared_ptr<KRequest>> KCabinet::GetWantedItems() {
    if (IsThiefBalloonVisible())
        return {std::make_shared<KRequest>(kRequestKeys, kAnySubtype, 0, str(), 0, 1,
                                           std::weak_ptr<KMapObject>())};
    if (!HasEmptyStand()) return {};
    auto delivery = std::make_shared<KRequest>(kRequestDelivery, kAnySubtype, 0, str(), 0, 1,
                                               std::weak_ptr<KMapObject>());
    delivery->SetPlayerBusy(true);
    delivery->SetHandOverTime(0);
    return {delivery};
}

// The balloon decides what is accepted: while it shows, only the keys in the player's hands count
// and the request is not looked at. Returns false when nothing was accepted.
bool KCabinet::GiveItem(const std::shared_ptr<KRequest>& request, bool) {
    const std::shared_ptr<KFloorStage> stage = GetStage();
    if (IsThiefBalloonVisible()) {
        const std::shared_ptr<KFloorPlayer> player = stage ? stage->GetFloorPlayer() : nullptr;
        if (!player || !player->HoldsItemOfType(kRequestKeys)) return false;
        SetThiefBalloonVisible(false);
        // A player was found only through the stage, so the stage cannot be null here.
        stage->LeaveDisaster();
        ShowLaser();
        player->SetSkipTake(true);
        return true;
    }
    if (!request || request->GetKind() != kRequestDelivery) return false;
    Refill(1);
    // Busy from the hand-over until the queued message runs. TakeItem refuses meanwhile, so the
    // jewel just delivered is not taken straight back.
    m_busy = true;
    AddMessage(
        1, str(), [this] { SetBusy(false); }, 0);
    return true;
}

void KCabinet::OnUpdate(int32_t milliseconds) {
    KMapObject::OnUpdate(milliseconds);
    const std::shared_ptr<KMap> map = GetMap();
    const std::shared_ptr<KLoaderMapObjects> factory = map ? map->GetLoaderMapObjects() : nullptr;
    // Every cabinet sets this on each update, which does no harm because all of them read the same
    // shared count and so write the same value.
    if (const std::shared_ptr<KSafe> safe = factory ? factory->GetSafe() : nullptr)
        safe->SetRequestHighlight(gMissingJewels > 0);
}

} // namespace TS50
