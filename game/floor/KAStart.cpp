/*
 * Keeps a grid of cells that can be blocked and finds paths over it with an A* search. Blocking
 * changes a cell's count and state; a search resets the other cells, expands the open ones by
 * lowest f and follows the parent links back from the goal. The working values live in the grid's
 * own nodes, so each search overwrites those of the last. The open list and the parent links point
 * into the node vector, which must not be resized after construction.
 */
#include "game/floor/KAStart.h"

#include "game/progress/ScriptGlobals.h"
#include "game/progress/Venue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace TS50 {

namespace {

// trunc, kept inside int: far-off values land outside any grid.
int Cell(float value) {
    const double t = std::trunc(static_cast<double>(value));
    // The test is negated so that NaN, which fails every comparison, also ends at the lowest int
    // and thus off the grid.
    if (!(t > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (!(t < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(t);
}

} // namespace

KAStart::KAStart(const TVec2& gridSize)
    : m_columns(std::max(Cell(gridSize.x), 0)), m_rows(std::max(Cell(gridSize.y), 0)) {
    m_nodes.resize(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows));
    for (int x = 0; x < m_columns; ++x)
        for (int y = 0; y < m_rows; ++y) {
            At(x, y).x = x;
            At(x, y).y = y;
        }
}

KAStart::~KAStart() = default;

const KAStart::node* KAStart::GetNode(int x, int y) const {
    return Inside(x, y) ? &At(x, y) : nullptr;
}

template <class Visit> void KAStart::ForEachCell(const TVec2& from, const TVec2& to, Visit visit) {
    // Steps of one from `from` to `to`, both inclusive, x outer; the steps before the grid are
    // skipped in one go and the walk stops past it, so far-off corners cost nothing.
    const auto firstStep = [](float start, float limit) {
        // Keeps the fraction of the start: -5.5 with a limit of -1 skips 5 steps to -0.5. The
        // limit is -1 and not 0 because values between -1 and 0 truncate to cell 0.
        const double skip = std::ceil(static_cast<double>(limit) - static_cast<double>(start));
        return skip > 0 ? static_cast<double>(start) + skip : static_cast<double>(start);
    };
    for (double x = firstStep(from.x, -1.0f); x <= to.x && x < m_columns; x += 1.0)
        for (double y = firstStep(from.y, -1.0f); y <= to.y && y < m_rows; y += 1.0) {
            const int cx = Cell(static_cast<float>(x)), cy = Cell(static_cast<float>(y));
            if (Inside(cx, cy)) visit(At(cx, cy));
        }
}

void KAStart::BlockCells(const TVec2& from, const TVec2& to) {
    ForEachCell(from, to, [](node& n) {
        n.state = kBlocked;
        // Counted, so where two objects overlap the cell stays blocked until both have released
        // it.
        ++n.blockCount;
    });
}

void KAStart::UnblockCells(const TVec2& from, const TVec2& to) {
    ForEachCell(from, to, [](node& n) {
        // The count stops at 0, so a surplus release does not cancel a later block. A cell closed
        // only by a venue edit has a count of 0, and a single release opens it.
        if (--n.blockCount < 1) {
            n.state = kFree;
            n.blockCount = 0;
        }
    });
}

bool KAStart::IsBlocked(int x, int y) const {
    return !Inside(x, y) || At(x, y).state == kBlocked;
}

void KAStart::SetState(int x, int y, int state) {
    if (Inside(x, y)) At(x, y).state = state;
}

void KAStart::ApplyVenueEdits(int venue) {
    if (m_venueEditsDone) return;
    // Set for any venue, so the first search settles the matter for this grid, and a later search
    // with another venue changes nothing here.
    m_venueEditsDone = true;
    if (venue != kSapphireSalon) return;
    // Block counts stay as they are: only the states change.
    for (int x = 25; x < m_columns; ++x)
        for (int y = 12; y <= 17; ++y)
            SetState(x, y, kBlocked);
    for (int y = 21; y <= 23; ++y)
        SetState(14, y, kBlocked);
    for (int x = 6; x <= 15; ++x)
        SetState(x, 8, kFree);
    SetState(4, 20, kFree);
    SetState(19, 20, kFree);
    SetState(20, 20, kFree);
}

std::vector<TVec2> KAStart::Search(const TVec2& from, const TVec2& to) {
    return Search(from, to, CurrentVenue());
}

// Needs n.f to be the key the node was entered under, so it must run before f is changed. Several
// nodes can share an f, hence the comparison by pointer.
void KAStart::Reopen(node& n) {
    // The node's entry is the one of its old f that points at it.
    auto [first, last] = m_open.equal_range(n.f);
    for (auto it = first; it != last; ++it)
        if (it->second == &n) {
            m_open.erase(it);
            break;
        }
}

std::vector<TVec2> KAStart::Search(const TVec2& from, const TVec2& to, int venue) {
    ApplyVenueEdits(venue);
    const int gx = Cell(to.x), gy = Cell(to.y);
    // Has to come before the blocked test, which would otherwise refuse these goals. The cell
    // stays open after the search.
    if (venue == kSapphireSalon && (gx == 4 || gx == 5 || gx == 21 || gx == 22) && (gy == 8 || gy == 25))
        SetState(gx, gy, kFree);
    if (IsBlocked(gx, gy)) return {};
    const int sx = Cell(from.x), sy = Cell(from.y);
    // A start off the grid has no cell to leave from.
    if (!Inside(sx, sy)) return {};

    // Blocked cells keep their state from one search to the next. Old parent links must go, or an
    // unreachable goal would return part of an earlier path.
    for (node& n : m_nodes)
        if (n.state != kBlocked) {
            n.state = kFree;
            n.parent = nullptr;
        }
    m_open.clear();

    node& start = At(sx, sy);
    node& goal = At(gx, gy);
    // Whatever the start cell was, it is opened: a blocked start counts as free from now on.
    start.state = kOpen;
    start.g = start.h = start.f = 0;
    start.parent = nullptr;
    m_open.emplace(0, &start);

    node* current = &start;
    while (current != &goal && !m_open.empty()) {
        // The lowest f comes first, and among equal ones the entry nearest the front of the
        // multimap.
        current = m_open.begin()->second;
        m_open.erase(m_open.begin());
        current->state = kClosed;
        const node* parent = current->parent;
        for (int y = current->y - 1; y <= current->y + 1; ++y)
            for (int x = current->x - 1; x <= current->x + 1; ++x) {
                if (!(x > 0 && x < m_columns && y > 0 && y < m_rows)) continue;
                node& n = At(x, y);
                const bool straight = x == current->x || y == current->y;
                int cost = straight ? 10 : 14;
                // Coming from (3, 5) to (4, 5), a step to (5, 5) costs 10 but one to (5, 6) costs
                // 14 + 10 = 24. After a diagonal step neither test holds, so no turn is charged.
                if (parent && ((parent->x == current->x && x != current->x) ||
                               (parent->y == current->y && y != current->y)))
                    cost += 10;
                // The step from (4, 5) to (5, 6) needs both (5, 5) and (4, 6) unblocked.
                if (!straight && (IsBlocked(x, current->y) || IsBlocked(current->x, y))) continue;
                // Also drops the current cell, which is among the nine visited and has just been
                // closed.
                if (n.state == kClosed || n.state == kBlocked) continue;
                if (n.state == kFree) {
                    n.state = kOpen;
                    n.parent = current;
                    n.g = current->g + cost;
                    // A goal 3 columns and 2 rows away is estimated at 50, though two diagonal
                    // steps and a straight one cost 38.
                    n.h = 10 * (std::abs(gx - x) + std::abs(gy - y));
                    n.f = n.g + n.h;
                    // After every entry of the same f.
                    m_open.emplace(n.f, &n);
                } else if (n.g > current->g + 20) {
                    // An open cell changes its parent only when its g is more than 20 above the
                    // current one: with a current g of 30, a cell at 50 stays and one at 54 is
                    // entered again.
                    Reopen(n);
                    n.parent = current;
                    n.g = current->g + cost;
                    n.h = 10 * (std::abs(gx - x) + std::abs(gy - y));
                    n.f = n.g + n.h;
                    // A cell that now has the lowest f goes ahead of entries with the same f,
                    // whereas newly opened cells queue behind them.
                    if (m_open.empty() || n.f <= m_open.begin()->first)
                        m_open.emplace_hint(m_open.begin(), n.f, &n);
                    else
                        m_open.emplace(n.f, &n);
                }
            }
    }

    std::vector<TVec2> path;
    // The start's null parent ends the walk. A goal that was never reached has a null parent too,
    // which leaves it alone in the path.
    for (const node* n = &goal; n; n = n->parent)
        path.emplace_back(static_cast<float>(n->x), static_cast<float>(n->y));
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace TS50
