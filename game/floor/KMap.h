#pragma once

#include "core/base/TColor.h"
#include "core/base/TRect.h"
#include "core/base/TVec2.h"
#include "core/base/str.h"
#include "game/framework/KEntityInput.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace TS50 {

class KAStart;
class KFloorStage;
class KLoaderMapObjects;
class KMapObject;

// The shop floor of one level, at the screen's origin: it dresses the level's venue (floor and
// decoration pictures on fixed layers, the light on the floor), holds the map objects and the
// player character as children and finds objects by kind, and owns the walk grid with the
// obstacles painted into the venue's walk image ("bloks_walk"), converting between cells and
// pixels and turning walks into waypoints. Children change layers only through messages queued on
// the floor (QueueChildLayer), never while the floor walks them.
class KMap : public KEntityInput {
public:
    static constexpr int kCellWidth = 40;
    static constexpr int kCellHeight = 26;
    static constexpr int kGridColumns = 35;
    static constexpr int kGridRows = 35;

    // One cell of the walk image: grey ones carry their grey level / 17, blue ones 0.
    struct sMapObstacle {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        int id = 0;
    };
    using ObstacleList = std::vector<std::shared_ptr<sMapObstacle>>;
    using MapObjectList = std::vector<std::shared_ptr<KMapObject>>;
    enum class eWalkPixel { kFree, kGrey, kBlue };

    KMap(const TVec2& position, const TVec2& gridSize, const TVec2& cellSize,
         std::weak_ptr<KFloorStage> stage);
    ~KMap() override;

    // Reads the obstacles of the venue's walk image, dresses the venue and makes the floor's
    // map-object factory. The floor must be held by a shared pointer.
    void Init();
    // The factory that builds the map file's objects on this floor; empty before Init.
    const std::shared_ptr<KLoaderMapObjects>& GetLoaderMapObjects() const { return m_loader; }
    void SetLoaderMapObjects(std::shared_ptr<KLoaderMapObjects> loader) { m_loader = std::move(loader); }

    // The venue of the level screen's level (the velvet parlour without a level screen).
    int GetVenue() const;
    std::shared_ptr<KFloorStage> GetStage() const { return m_stage.lock(); }
    const std::shared_ptr<KAStart>& GetGrid() const { return m_grid; }
    const TVec2& GetGridSize() const { return m_gridSize; }
    const TVec2& GetCellSize() const { return m_cellSize; }

    // Map objects among the floor's children, highest layer first and, within a layer, the last
    // added first; kAnySubtype takes every subtype.
    MapObjectList GetAllMapObjects() const;
    MapObjectList GetMapObjects(int type, int subtype) const;
    std::shared_ptr<KMapObject> GetMapObject(int type, int subtype) const;
    // The first object of the type whose hit test takes the point.
    std::shared_ptr<KMapObject> GetMapObjectAt(int type, int x, int y) const;
    // The first customer whose hit test takes the point.
    std::shared_ptr<KMapObject> GetCustomerAt(int x, int y) const;
    // Whether an object other than the items' own source (same type and subtype) wants a request
    // of that kind and subtype (compared exactly).
    bool IsRequestedByAnyObject(int type, int subtype) const;
    // Gives back every object of the kind that is taken once and may be reset.
    void ResetHighlights(int type, int subtype);
    // The assistant character's thief balloon; nothing without an assistant.
    void ShowTobinDisasterBubble(bool visible);

    // The pixel centre of a cell; halves are allowed.
    TVec2 CellToScreen(float x, float y) const { return CellToScreen(x, y, m_cellSize); }
    static TVec2 CellToScreen(float x, float y, const TVec2& cellSize);
    // The top-left corners of the cells of a walk from one point to another (pixels): empty when
    // the goal's cell is blocked, the goal's corner alone when it cannot be reached.
    std::vector<TVec2> FindPath(const TVec2& from, const TVec2& to) const;

    // Moves a child to another layer at the floor's next pass, after it has walked its children.
    void QueueChildLayer(const std::shared_ptr<KEntityDisplay>& child, int32_t layer);

    // The venue's pictures, in the venue's order, with the floor effects where they belong.
    void DressVenue(int venue, const std::shared_ptr<KEntityDisplay>& floor);
    void AddFloorEffect(int venue, const std::shared_ptr<KEntityDisplay>& floor);
    void AddFountainEffect(const std::shared_ptr<KEntityDisplay>& floor);

    // "elements/venues/venue<V>/" followed by the name.
    static str GetWalkImagePath(int venue, const str& name);
    // Calls visit (column, row, pixel) for each cell the walk image covers on screen, in the order
    // columns then rows, reading the picture at the same relative place whatever its size; cells
    // whose sample falls outside the picture are skipped.
    static void SampleWalkImage(const uint32_t* pixels, int pitch, int width, int height,
                                const TVec2& cellSize,
                                const std::function<void(int column, int row, TColor pixel)>& visit);
    // Alpha above 100 and blue only: blocked; alpha above 100 and an even grey (black too, not
    // white): numbered; anything else free.
    static eWalkPixel ClassifyWalkPixel(TColor pixel);

    // The walk image's grey and blue cells into the obstacle lists (the grid stays as it is).
    void LoadObstacles();
    // One block on the grid for each blue cell of the walk image.
    void BlockWalkCells();
    // Releases each grey cell once, blocks each blue cell once, then lets every map object on the
    // floor release the cell under it.
    void ClearMapObjects();
    // Blocks the cells under two pixel corners plus extra columns and rows.
    void BlockArea(int extraColumns, int extraRows, const TVec2& topLeft, const TVec2& bottomRight);
    // Blocks the rectangle's cells when its far corner lies on the grid.
    void BlockCellRect(const TRect& rect);
    void UnblockCellRect(const TRect& rect);
    void BlockBlueObstacles();
    void ReleaseGreyObstacles();
    const ObstacleList& GetBlueObstacles() const { return m_blueObstacles; }
    const ObstacleList& GetGreyObstacles() const { return m_greyObstacles; }

    // Developer overlays, each a snapshot drawn into a 1024 x 768 picture above the floor: the
    // blocked cells outlined in blue ("showAllMapObstacles"), every cell outlined in red
    // ("showGrid"). Toggling again takes them away.
    void ToggleObstacleOverlay();
    void ToggleGridOverlay();

private:
    // The layer is asked for when the message runs.
    void QueueChildLayer(const std::shared_ptr<KEntityDisplay>& child, std::function<int32_t()> layer);
    void ReadWalkImage(const std::function<void(int column, int row, TColor pixel)>& visit);
    void AddDressing(int venue, const std::shared_ptr<KEntityDisplay>& floor, const char* image,
                     const char* name, int32_t layer, const TVec2& offset);
    std::shared_ptr<KMap> GetSharedMap();

    std::shared_ptr<KAStart> m_grid;
    std::shared_ptr<KLoaderMapObjects> m_loader;
    std::weak_ptr<KFloorStage> m_stage;
    TVec2 m_gridSize;
    TVec2 m_cellSize;
    ObstacleList m_blueObstacles;
    ObstacleList m_greyObstacles;
};

} // namespace TS50
