#pragma once

#include "core/base/TVec2.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace TS50 {

// The walk grid of one shop floor and the path search over it. Cells are (column, row); a cell is
// blocked while it holds more blocks than releases. The search moves in eight directions at 10 per
// straight and 14 per diagonal step, charges 10 more for leaving a straight run, never cuts a
// blocked corner and never enters column 0 or row 0. It keeps its estimate (10 per row and per
// column) even where that overestimates, so a path is the one these rules find, not always the
// cheapest. The first search on a grid of the sapphire salon opens and closes some cells of that
// venue for good. Cells outside the grid are never blocked, released or searched from.
class KAStart {
public:
    struct node {
        int x = 0;
        int y = 0;
        int g = 0;
        int h = 0;
        int f = 0;
        node* parent = nullptr;
        int state = kFree;
        int blockCount = 0;
    };
    enum { kClosed = 0, kOpen = 1, kBlocked = 2, kFree = 3 };

    // columns x rows free cells.
    explicit KAStart(const TVec2& gridSize);
    virtual ~KAStart();
    KAStart(const KAStart&) = delete;
    KAStart& operator=(const KAStart&) = delete;

    // Every cell from `from` to `to` inclusive, in steps of one (the coordinates truncated), gets one
    // block more (BlockCells) or one fewer (UnblockCells); a cell whose count falls below 1 is free
    // again with a count of 0. Cells outside the grid are skipped.
    void BlockCells(const TVec2& from, const TVec2& to);
    void UnblockCells(const TVec2& from, const TVec2& to);
    // Outside the grid counts as blocked.
    bool IsBlocked(int x, int y) const;
    // The cells from the start cell to the goal cell (both truncated to whole cells): empty when the
    // goal is blocked or the start lies outside the grid; the goal alone when it cannot be reached.
    // The venue is the script global "gCurrentVenue".
    std::vector<TVec2> Search(const TVec2& from, const TVec2& to);
    // The same for a given venue (0: none of the venue rules).
    std::vector<TVec2> Search(const TVec2& from, const TVec2& to, int venue);

    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }
    // Null outside the grid.
    const node* GetNode(int x, int y) const;

private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_columns && y < m_rows; }
    node& At(int x, int y) { return m_nodes[static_cast<size_t>(x) * static_cast<size_t>(m_rows) + y]; }
    const node& At(int x, int y) const {
        return m_nodes[static_cast<size_t>(x) * static_cast<size_t>(m_rows) + y];
    }
    template <class Visit> void ForEachCell(const TVec2& from, const TVec2& to, Visit visit);
    void SetState(int x, int y, int state);
    void ApplyVenueEdits(int venue);
    void Reopen(node& n);

    int m_columns;
    int m_rows;
    std::vector<node> m_nodes; // [column][row]
    std::multimap<int, node*> m_open;
    bool m_venueEditsDone = false;
};

} // namespace TS50
