/*
 * Builds and runs one level's shop floor: the venue's pictures and effects, the walk grid, and
 * lookups over the objects standing on it. Init reads the venue's walk image into two obstacle
 * lists, attaches the dressing rows as children and then creates the object factory; it needs the
 * floor to be owned by a shared pointer already. The lists leave the grid untouched until the
 * blocking and releasing methods apply them. Lookups filter the child map afresh on each call, so
 * the children themselves are the only record of what is on the floor. Layer changes that must
 * wait go through queued messages.
 */
#include "game/floor/KMap.h"

#include "core/base/TVec4.h"
#include "core/render/TDrawState.h"
#include "core/render/TTexture.h"
#include "core/sprite/TSprite.h"
#include "game/floor/FloorPixels.h"
#include "game/floor/KAStart.h"
#include "game/floor/KFloorStage.h"
#include "game/floor/KLoaderMapObjects.h"
#include "game/floor/KMapObject.h"
#include "game/floor/KMapObjectGrab.h"
#include "game/floor/KRequest.h"
#include "game/floor/KTobin.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/fx/FxScript.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/Venue.h"
#include "game/sprites/FxCreation.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KRectRender.h"
#include "game/sprites/SpriteCreation.h"

#include <algorithm>
#include <cmath>

namespace TS50 {

namespace {

// Divided by the cell size to get how many cells the screen holds, and used again as the size of
// the overlay textures.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// The walk image is read at the places of 40 x 26 cells on a 1024 x 768 screen, whatever its size.
constexpr double kSampleCellWidth = 40.0;
constexpr double kSampleCellHeight = 26.0;
constexpr int kWalkAlphaThreshold = 100;
// Integer division turns the greys 0 to 254 into ids 0 to 14: grey 34 gives 2, and 0 to 16 all
// give 0.
constexpr int kGreyStep = 17;

constexpr int32_t kObstacleOverlayLayer = 1000;
constexpr int32_t kGridOverlayLayer = 10;
const char* const kObstacleOverlay = "showAllMapObstacles";
const char* const kGridOverlay = "showGrid";
const char* const kWalkImage = "bloks_walk";
const char* const kHandrailDepth = "handrail_depth2";

// Each row of a venue's dressing: the picture (in the venue's folder), the entity's name, its layer
// and its offset on the floor. A row without picture runs the venue's floor effect; the fountain
// court's back handrail takes its layer from the level (kFromLevel).
constexpr int32_t kFromLevel = INT32_MIN;
struct sDressing {
    eVenue venue;
    const char* image;
    const char* name;
    int32_t layer;
    float x, y;
};
// Rows are added in this order, which settles the child order of pictures sharing a layer, such as
// the parlour's desk, curtains and side columns at -70.
const sDressing kDressing[] = {
    {kVelvetParlour, "lowerfloor", "lowerfloor", -100, 0, 0},
    {kVelvetParlour, nullptr, nullptr, -100, 0, 0},
    {kVelvetParlour, "upperfloor", "upperfloor", -80, 0, 0},
    {kVelvetParlour, nullptr, nullptr, -100, 0, 0},
    {kVelvetParlour, "desk", "desk", -70, 0, 0},
    {kVelvetParlour, "curtains", "curtains", -70, 0, 0},
    {kVelvetParlour, "columnsside", "columnsside", -70, 0, 0},
    {kVelvetParlour, "handrail", "handrail", 120, 0, 0},
    {kVelvetParlour, "handrail2", "handrail2", 1000, 0, 0},
    {kFountainCourt, "lowerfloor", "lowerfloor", -100, 0, 0},
    {kFountainCourt, nullptr, nullptr, -100, 0, 0},
    {kFountainCourt, "upperfloor", "upperfloor", -80, 0, 0},
    {kFountainCourt, "desk", "desk", -70, 0, 0},
    {kFountainCourt, "heliconiaplant", "heliconia_plant", -70, 0, 0},
    {kFountainCourt, "handrailback", "handrailback", kFromLevel, 0, 0},
    {kFountainCourt, "handrailfountain", "handrail", 9999, 0, 1},
    {kHallOfColumns, "lowerfloor", "lowerfloor", -100, 0, 0},
    {kHallOfColumns, nullptr, nullptr, -100, 0, 0},
    {kHallOfColumns, "upperfloor", "upperfloor", -70, 0, 0},
    {kHallOfColumns, "desk", "desk", -60, 0, 30},
    {kHallOfColumns, "lowercolumns", "lowercolumns", -80, 0, 0},
    {kHallOfColumns, "uppercolumns", "uppercolumns", -60, 0, 0},
    {kSapphireSalon, "lowerfloor", "lowerfloor", -100, 0, 0},
    {kSapphireSalon, nullptr, nullptr, -100, 0, 0},
    {kSapphireSalon, "upperfloor", "upperfloor", -80, 0, 0},
    {kSapphireSalon, "desk", "desk", 1000, 0, -30},
    {kSapphireSalon, "handrailfountain", "handrail", 120, 0, 0},
    {kPalaceHall, "lowerfloor", "lowerfloor", -100, 0, 0},
    {kPalaceHall, nullptr, nullptr, -100, 0, 0},
    {kPalaceHall, "upperfloor", "upperfloor", -80, 0, 0},
    {kPalaceHall, "heliconiaplant", "heliconia_plant", -70, 0, 0},
};
// One above the fountain court's front handrail at 9999.
constexpr int32_t kFountainLayer = 10000;

int Trunc(float value) {
    return TruncPixel(value);
}

// Reads the global anew on each call, with 0 when it is not stored. As a plain function it can
// also be handed over as the layer callback that runs later.
int HandrailDepth() {
    return KGameGlobal::GetInstance()->GetGlobalInt(kHandrailDepth, 0);
}

} // namespace

// The level screen is held weakly, so the floor does not keep it alive. Work that needs a shared
// pointer to the floor waits for Init, since none can be obtained during construction.
KMap::KMap(const TVec2& position, const TVec2& gridSize, const TVec2& cellSize,
           std::weak_ptr<KFloorStage> stage)
    : KEntityInput(str(), 0, true, position, {}), m_grid(std::make_shared<KAStart>(gridSize)),
      m_stage(std::move(stage)), m_gridSize(gridSize), m_cellSize(cellSize) {}

KMap::~KMap() = default;

// The aliasing constructor shares ownership with the base pointer while pointing at this object,
// so no cast is needed. Empty when the base has no shared pointer to give.
std::shared_ptr<KMap> KMap::GetSharedMap() {
    std::shared_ptr<KEntityDisplay> self = KEntityDisplay::GetSharedThis();
    return self ? std::shared_ptr<KMap>(self, this) : nullptr;
}

// The venue comes from the level screen, so that screen must be alive and on its level by now;
// otherwise the obstacles and pictures are those of level number 0. The factory keeps only weak
// references to floor and screen, which avoids an ownership cycle.
void KMap::Init() {
    LoadObstacles();
    const std::shared_ptr<KMap> self = GetSharedMap();
    DressVenue(GetVenue(), self);
    m_loader = std::make_shared<KLoaderMapObjects>(self, m_stage);
}

int KMap::GetVenue() const {
    const std::shared_ptr<KFloorStage> stage = m_stage.lock();
    return VenueOfLevel(stage ? stage->GetLevelNumber() : 0);
}

// Walking the child map backwards gives the front-most first, and the cast drops pictures, effects
// and other children that are not map objects. The result is a snapshot of shared pointers, so
// callers may change the children while looping over it.
KMap::MapObjectList KMap::GetAllMapObjects() const {
    MapObjectList objects;
    const ChildMap& children = *GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto object = std::dynamic_pointer_cast<KMapObject>(it->second))
            objects.push_back(std::move(object));
    return objects;
}

// Moving the pointers out is harmless to the floor: they belong to the temporary list, which the
// loop keeps alive until it ends.
KMap::MapObjectList KMap::GetMapObjects(int type, int subtype) const {
    MapObjectList objects;
    for (std::shared_ptr<KMapObject>& object : GetAllMapObjects())
        if (object->GetType() == type && (subtype == kAnySubtype || object->GetSubtype() == subtype))
            objects.push_back(std::move(object));
    return objects;
}

std::shared_ptr<KMapObject> KMap::GetMapObject(int type, int subtype) const {
    MapObjectList objects = GetMapObjects(type, subtype);
    return objects.empty() ? nullptr : objects.front();
}

// Where objects overlap, the one on the highest layer wins, because the list arrives in that
// order.
std::shared_ptr<KMapObject> KMap::GetMapObjectAt(int type, int x, int y) const {
    for (const std::shared_ptr<KMapObject>& object : GetMapObjects(type, kAnySubtype))
        if (object->HitTest(x, y)) return object;
    return nullptr;
}

std::shared_ptr<KMapObject> KMap::GetCustomerAt(int x, int y) const {
    return GetMapObjectAt(KMapObject::kTypeCustomer, x, y);
}

// The any-subtype value is no wildcard here, unlike in GetMapObjects. An item's own source is
// passed over so that its wishes do not count as demand, and null entries in a wish list are
// ignored.
bool KMap::IsRequestedByAnyObject(int type, int subtype) const {
    for (const std::shared_ptr<KMapObject>& object : GetAllMapObjects()) {
        if (object->GetType() == type && object->GetSubtype() == subtype) continue;
        for (const std::shared_ptr<KRequest>& request : object->GetWantedItems())
            if (request && request->GetKind() == type && request->GetSubtype() == subtype) return true;
    }
    return false;
}

// An object that is not a grab object, is not taken once or may not be reset is left as it is.
void KMap::ResetHighlights(int type, int subtype) {
    for (const std::shared_ptr<KMapObject>& object : GetMapObjects(type, subtype))
        if (const auto grab = std::dynamic_pointer_cast<KMapObjectGrab>(object);
            grab && grab->IsTakeOnce() && grab->IsResettable())
            grab->SetTaken(false);
}

// The cast yields null both when no assistant is found and when the object found is of another
// class, so either case does nothing.
void KMap::ShowTobinDisasterBubble(bool visible) {
    if (const auto assistant =
            std::dynamic_pointer_cast<KTobin>(GetMapObject(KMapObject::kTypeAssistant, kAnySubtype)))
        assistant->SetDisasterBalloonVisible(visible);
}

// With 40 x 26 cells, cell (3, 2) gives (140, 65); 3.5 gives x = 160, the border between columns 3
// and 4.
TVec2 KMap::CellToScreen(float x, float y, const TVec2& cellSize) {
    return TVec2(x * cellSize.x + cellSize.x * 0.5f, y * cellSize.y + cellSize.y * 0.5f);
}

// The search receives fractional cell positions, not rounded ones. Its results are scaled back and
// cut to whole pixels: cell (3, 2) becomes (120, 52) with 40 x 26 cells.
std::vector<TVec2> KMap::FindPath(const TVec2& from, const TVec2& to) const {
    const TVec2 start(from.x / m_cellSize.x, from.y / m_cellSize.y);
    const TVec2 goal(to.x / m_cellSize.x, to.y / m_cellSize.y);
    std::vector<TVec2> path = m_grid->Search(start, goal);
    for (TVec2& cell : path)
        cell = TVec2(std::trunc(cell.x * m_cellSize.x), std::trunc(cell.y * m_cellSize.y));
    return path;
}

void KMap::QueueChildLayer(const std::shared_ptr<KEntityDisplay>& child, int32_t layer) {
    QueueChildLayer(child, [layer] { return layer; });
}

void KMap::QueueChildLayer(const std::shared_ptr<KEntityDisplay>& child, std::function<int32_t()> layer) {
    std::weak_ptr<KEntityDisplay> weakChild = child;
    // The weak pointer lets the child die before the message runs, and the parent check skips one
    // that has moved elsewhere meanwhile. The layer function is called only then, so it sees
    // values stored after queueing.
    AddMessage(
        1, "setChildLayer",
        [this, weakChild, layer = std::move(layer)] {
            const std::shared_ptr<KEntityDisplay> entity = weakChild.lock();
            if (entity && entity->GetParent().get() == this) KEntityDisplay::SetChildLayer(entity, layer());
        },
        1);
}

// A picture that yields no sprite is skipped without stopping the rest. A from-level row is
// attached at the placeholder layer for a moment, moved at once to the current depth, and queued
// for a second reading only when the floor is a KMap; another kind of floor keeps the first value.
void KMap::AddDressing(int venue, const std::shared_ptr<KEntityDisplay>& floor, const char* image,
                       const char* name, int32_t layer, const TVec2& offset) {
    std::shared_ptr<KGameSprite> sprite = CreateSprite(GetWalkImagePath(venue, image));
    if (!sprite) return;
    sprite->SetName(name);
    // The venue's pictures are laid out from the floor's top-left corner.
    TDrawState& state = sprite->GetDrawState();
    state.origin = TVec2(0, 0);
    state.flags = TDrawState::kOriginAtPivot;
    floor->AddChild(sprite, layer);
    sprite->SetPosition(offset);
    // The back handrail's layer belongs to the level being loaded, whose globals the level
    // reader stores after the dressing: it is read again once they are in.
    if (layer == kFromLevel) {
        floor->SetChildLayer(sprite, HandrailDepth());
        if (auto map = std::dynamic_pointer_cast<KMap>(floor)) map->QueueChildLayer(sprite, &HandrailDepth);
    }
}

// Takes the floor as a parameter, so a venue can be dressed onto a display other than this map. A
// row without picture sets off the floor effect at its place in the order, and in the fountain
// court the fountain as well.
void KMap::DressVenue(int venue, const std::shared_ptr<KEntityDisplay>& floor) {
    if (!floor) return;
    for (const sDressing& row : kDressing) {
        if (row.venue != venue) continue;
        if (!row.image) {
            AddFloorEffect(venue, floor);
            if (venue == kFountainCourt) AddFountainEffect(floor);
            continue;
        }
        AddDressing(venue, floor, row.image, row.name, row.layer, TVec2(row.x, row.y));
    }
}

// The venue number selects both the place and the script: venue 2 reads the specification
// "fx_floor_venue2" and runs "floorvenue2.lua".
void KMap::AddFloorEffect(int venue, const std::shared_ptr<KEntityDisplay>& floor) {
    const KDataDrawSpecification::sSpecification spec =
        KDataDrawSpecification::GetInstance()->GetSpecification(str::Printf("fx_floor_venue%d", venue));
    const TVec2 at(static_cast<float>(spec.positionX), static_cast<float>(spec.positionY));
    CreateFxSpriteTimed(str::Printf("animations/fluidfx/floor/floorvenue%d.lua", venue), -1, true, -100, true,
                        floor, at, nullptr);
}

// An imageless sprite carries the effect. It is placed by its specification and attached to the
// floor before the script starts on its inner sprite. The specification's name is fixed, so this
// suits the fountain court only.
void KMap::AddFountainEffect(const std::shared_ptr<KEntityDisplay>& floor) {
    std::shared_ptr<KGameSprite> sprite = CreateSprite(str());
    sprite->ApplyDrawSpec("fx_fountain_venue2");
    floor->AddChild(sprite, kFountainLayer);
    RunFxScript("animations/fluidfx/fountain/fountaincontainer.lua", sprite->GetSprite());
}

// Serves the dressing pictures as well as the walk image: venue 3 and "desk" give
// "elements/venues/venue3/desk".
str KMap::GetWalkImagePath(int venue, const str& name) {
    return str::Printf("elements/venues/venue%d/", venue) + name;
}

void KMap::SampleWalkImage(const uint32_t* pixels, int pitch, int width, int height, const TVec2& cellSize,
                           const std::function<void(int column, int row, TColor pixel)>& visit) {
    // Written as a negated comparison so that a NaN cell size is refused too. The lower bound of 1
    // also keeps the divisions below from dividing by zero.
    if (!pixels || width <= 0 || height <= 0 || !(cellSize.x >= 1) || !(cellSize.y >= 1)) return;
    // Partial cells at the right and bottom are dropped: 40 x 26 cells give 25 columns (25.6) and
    // 29 rows (29.5).
    const int columns = Trunc(static_cast<float>(kScreenWidth) / cellSize.x);
    const int rows = Trunc(static_cast<float>(kScreenHeight) / cellSize.y);
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            // Samples the cell's centre, scaled to the picture: column 3 lies at 3.5 * 40 = 140 on
            // screen, which is pixel 70 in a picture 512 wide.
            const auto x = static_cast<int64_t>((c + 0.5) * kSampleCellWidth * width / kScreenWidth);
            const auto y = static_cast<int64_t>((r + 0.5) * kSampleCellHeight * height / kScreenHeight);
            // Needed when cells are smaller than the sampling step: at width 20 there are 51
            // columns, and column 50 would sample at 2020, beyond the picture.
            if (x >= width || y >= height) continue;
            // The pitch counts pixels here, not bytes, because it indexes 32-bit values.
            visit(c, r, TColor(pixels[y * pitch + x]));
        }
}

KMap::eWalkPixel KMap::ClassifyWalkPixel(TColor pixel) {
    // The limit itself still counts as free: alpha 100 is free, 101 is looked at.
    if (pixel.GetAlpha() <= kWalkAlphaThreshold) return eWalkPixel::kFree;
    const int r = pixel.GetRed(), g = pixel.GetGreen(), b = pixel.GetBlue();
    if (r == g && g == b && r != 255) return eWalkPixel::kGrey;
    if (r == 0 && g == 0 && b == 255) return eWalkPixel::kBlue;
    return eWalkPixel::kFree;
}

// Without a texture, or when the lock fails, the visitor is never called and the caller sees an
// image without obstacles. The visitor runs while the texture is locked.
void KMap::ReadWalkImage(const std::function<void(int column, int row, TColor pixel)>& visit) {
    const std::shared_ptr<KGameSprite> sprite = CreateSprite(GetWalkImagePath(GetVenue(), kWalkImage));
    const std::shared_ptr<TTexture> texture =
        sprite && sprite->GetSprite() ? sprite->GetSprite()->GetTexture() : nullptr;
    if (!texture) return;
    uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!texture->Lock(pixels, pitch, TTexture::kLockReadOnly)) return;
    SampleWalkImage(pixels, pitch, texture->GetWidth(), texture->GetHeight(), m_cellSize, visit);
    texture->Unlock();
}

// Appends without clearing, so a second call would list each cell twice. Each entry is a one-cell
// rectangle whose corners are both inclusive.
void KMap::LoadObstacles() {
    ReadWalkImage([this](int c, int r, TColor pixel) {
        switch (ClassifyWalkPixel(pixel)) {
        case eWalkPixel::kGrey:
            m_greyObstacles.push_back(
                std::make_shared<sMapObstacle>(sMapObstacle{c, r, c, r, pixel.GetRed() / kGreyStep}));
            break;
        case eWalkPixel::kBlue:
            m_blueObstacles.push_back(std::make_shared<sMapObstacle>(sMapObstacle{c, r, c, r, 0}));
            break;
        case eWalkPixel::kFree:
            break;
        }
    });
}

// Reads the image again instead of using the stored list, and passes cells on without a range
// check. At 40 x 26 they stay within 25 x 29, inside the 35 x 35 grid named in the header.
void KMap::BlockWalkCells() {
    ReadWalkImage([this](int c, int r, TColor pixel) {
        if (ClassifyWalkPixel(pixel) != eWalkPixel::kBlue) return;
        const TVec2 cell(static_cast<float>(c), static_cast<float>(r));
        m_grid->BlockCells(cell, cell);
    });
}

// The first two steps work from the lists, so they change nothing before Init has filled them. The
// objects' own releases come last, on a grid where both lists are already applied.
void KMap::ClearMapObjects() {
    ReleaseGreyObstacles();
    BlockBlueObstacles();
    for (const std::shared_ptr<KMapObject>& object : GetAllMapObjects())
        object->ReleaseCell();
}

void KMap::BlockArea(int extraColumns, int extraRows, const TVec2& topLeft, const TVec2& bottomRight) {
    const int dx = Trunc(bottomRight.x - topLeft.x);
    const int dy = Trunc(bottomRight.y - topLeft.y);
    // Counts whole cells only: from (85, 60) to (170, 115) with 40 x 26 cells gives 2 columns and
    // 2 rows, so one extra column blocks columns 2 to 4 in rows 2 and 3. An area narrower than a
    // cell blocks nothing without extras. The sum is 64-bit so that large extras cannot overflow.
    const long long columns =
        static_cast<long long>(Trunc(static_cast<float>(dx) / m_cellSize.x)) + extraColumns;
    const long long rows = static_cast<long long>(Trunc(static_cast<float>(dy) / m_cellSize.y)) + extraRows;
    const TVec2 start(topLeft.x / m_cellSize.x, topLeft.y / m_cellSize.y);
    // Jumps over steps that lie left of or above the grid instead of looping through them. A start
    // of -5.3 begins at step 4, still at column -1, so no cell on the grid is missed.
    const auto firstStep = [](float from) {
        return from < 0 ? std::max(static_cast<long long>(-from) - 1, 0LL) : 0LL;
    };
    const float gridColumns = static_cast<float>(m_grid->GetColumns());
    const float gridRows = static_cast<float>(m_grid->GetRows());
    // Only the cells on the grid: the area of a place far off the floor blocks nothing there.
    for (long long i = firstStep(start.x); i < columns; ++i) {
        const float x = std::trunc(start.x + static_cast<float>(i));
        if (x < 0) continue;
        // Positions only grow with the step, so nothing after this one can be on the grid again.
        if (x >= gridColumns) break;
        for (long long j = firstStep(start.y); j < rows; ++j) {
            const float y = std::trunc(start.y + static_cast<float>(j));
            if (y < 0) continue;
            if (y >= gridRows) break;
            m_grid->BlockCells(TVec2(x, y), TVec2(x, y));
        }
    }
}

// A rectangle reaching past the grid is refused whole, not clipped: with 35 columns, a right edge
// of 35 blocks nothing. The corners are inclusive.
void KMap::BlockCellRect(const TRect& rect) {
    if (rect.right < 0 || rect.bottom < 0 || rect.right >= m_grid->GetColumns() ||
        rect.bottom >= m_grid->GetRows())
        return;
    m_grid->BlockCells(TVec2(static_cast<float>(rect.left), static_cast<float>(rect.top)),
                       TVec2(static_cast<float>(rect.right), static_cast<float>(rect.bottom)));
}

void KMap::UnblockCellRect(const TRect& rect) {
    m_grid->UnblockCells(TVec2(static_cast<float>(rect.left), static_cast<float>(rect.top)),
                         TVec2(static_cast<float>(rect.right), static_cast<float>(rect.bottom)));
}

void KMap::BlockBlueObstacles() {
    for (const std::shared_ptr<sMapObstacle>& o : m_blueObstacles)
        BlockCellRect(TRect(o->left, o->top, o->right, o->bottom));
}

void KMap::ReleaseGreyObstacles() {
    for (const std::shared_ptr<sMapObstacle>& o : m_greyObstacles)
        UnblockCellRect(TRect(o->left, o->top, o->right, o->bottom));
}

// The child's name is the only record that the overlay is shown; no flag is kept. The picture does
// not follow later changes to the grid until it is toggled off and on.
void KMap::ToggleObstacleOverlay() {
    if (std::shared_ptr<KEntityDisplay> overlay = FindChild(kObstacleOverlay, -1)) {
        if (std::shared_ptr<KEntityDisplay> parent = overlay->GetParent()) parent->RemoveChild(overlay);
        return;
    }
    std::shared_ptr<KGameSprite> sprite = CreateSprite(str());
    AddChild(sprite, kObstacleOverlayLayer);
    sprite->SetName(kObstacleOverlay);
    const std::shared_ptr<TTexture> texture =
        TTexture::CreateEmpty(kScreenWidth, kScreenHeight, true, TTextureKind::kPlain);
    const TVec4 blue(0, 0, 1, 1);
    for (int x = 0; x < m_grid->GetColumns(); ++x)
        for (int y = 0; y < m_grid->GetRows(); ++y) {
            if (!m_grid->IsBlocked(x, y)) continue;
            KRectRender outline(TVec2((static_cast<float>(x) + 0.5f) * m_cellSize.x,
                                      (static_cast<float>(y) + 0.5f) * m_cellSize.y),
                                m_cellSize, blue);
            if (texture) outline.DrawInto(texture);
        }
    sprite->GetSprite()->SetTexture(texture);
    // Unlike the dressing pictures, this sprite is not given a top-left origin, so half the
    // texture size, (512, 384), is added to the floor's position.
    sprite->SetPosition(GetPosition() + TVec2(kScreenWidth / 2, kScreenHeight / 2));
}

void KMap::ToggleGridOverlay() {
    if (std::shared_ptr<KEntityDisplay> overlay = FindChild(kGridOverlay, -1)) {
        if (std::shared_ptr<KEntityDisplay> parent = overlay->GetParent()) parent->RemoveChild(overlay);
        return;
    }
    // The named node is what the next toggle finds; removing it takes the sprite below it off the
    // floor too.
    auto node = std::make_shared<KEntityDisplay>();
    node->SetName(kGridOverlay);
    AddChild(node, kGridOverlayLayer);
    std::shared_ptr<KGameSprite> sprite = CreateSprite(str());
    sprite->SetName("grid");
    const std::shared_ptr<TTexture> texture =
        TTexture::CreateEmpty(kScreenWidth, kScreenHeight, true, TTextureKind::kPlain);
    const TVec4 red(1, 0, 0, 1);
    for (int i = 0; i < m_grid->GetColumns(); ++i)
        for (int j = 0; j < m_grid->GetRows(); ++j) {
            KRectRender outline(TVec2(std::trunc(static_cast<float>(i) * m_cellSize.x),
                                      std::trunc(static_cast<float>(j) * m_cellSize.y)),
                                m_cellSize, red);
            if (texture) outline.DrawInto(texture);
        }
    sprite->GetSprite()->SetTexture(texture);
    node->AddChild(sprite, -1);
    // The outlines were drawn at plain multiples of the cell size, without the half cell the
    // obstacle overlay adds. With 40 x 26 cells the sprite ends up at (492, 371) from the floor's
    // position.
    sprite->SetPosition(GetPosition() + TVec2(kScreenWidth / 2, kScreenHeight / 2) - m_cellSize * 0.5f);
}

} // namespace TS50
