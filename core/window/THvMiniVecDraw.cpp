/*
 * Turns byte-coded vector paths into horizontal spans with a coverage value and draws them into a
 * pixel target or, as line vertices, to the screen sink. DrawPath replays spans from the cache
 * when path, sub-pixel position and shape settings match; otherwise Rasterise collects edges, Scan
 * sweeps them in quarter-pixel rows, and EmitRow both records and outputs the spans. Cache entries
 * are index ranges into the shared m_spans. Colours, write modes and offsets are applied at
 * output, so changing them needs no new rasterisation. BeginDraw and the setters come before
 * DrawPath, and Flush sends the vertices still queued.
 */
#include "core/window/THvMiniVecDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>

#include "core/base/TTraceLog.h"
#include "core/system/Settings.h"

namespace TS50 {

namespace {

THvMiniVecDraw* g_instance = nullptr;

// Pixel rows either side of a path's origin that a rasterisation covers (span rows are 16-bit).
constexpr int kRowLimit = 8000;
// Quarter-pixel coordinates are held to this range so that rounding them stays defined.
constexpr float kCoordLimit = 1.0e7f;
constexpr float kPi = 3.14159265358979f;

float Tame(float v) {
    if (!(v == v)) return 0; // NaN
    return std::clamp(v, -kCoordLimit, kCoordLimit);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Tame keeps the value within what an int
// can hold.
int RoundHalfAway(float v) {
    return static_cast<int>(std::lround(Tame(v)));
}

// Low byte first, read bytewise so that the path data needs no alignment; the bytes 0xff 0xff give
// -1.
int16_t ReadS16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

// The settings that pass through here become part of the cache key. A NaN never equals itself, so
// a key holding one would miss on each draw and add another entry.
float Finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

} // namespace

// A setting that changes the shape of the spans must be compared here, or DrawPath would replay
// spans made with the old value. Colours are left out because they are looked up at output.
bool THvMiniVecDraw::TKey::operator==(const TKey& o) const {
    return path == o.path && remainderX == o.remainderX && remainderY == o.remainderY && scaleX == o.scaleX &&
           scaleY == o.scaleY && outline == o.outline && bold == o.bold && cosine == o.cosine &&
           sine == o.sine && italic == o.italic;
}

size_t THvMiniVecDraw::TKeyHash::operator()(const TKey& k) const {
    size_t h = std::hash<const void*>()(k.path);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    // Both remainders lie in 0 to 3, so this packs them into one distinct number from 0 to 15.
    mix(static_cast<size_t>(k.remainderX * 4 + k.remainderY));
    for (float f : {k.scaleX, k.scaleY, k.outline, k.bold, k.cosine, k.sine})
        mix(std::hash<float>()(f));
    mix(k.italic);
    return h;
}

THvMiniVecDraw::THvMiniVecDraw() : m_coverage(kSlots * kBufferCells, 0) {
    // Low above high marks a slot as untouched; EmitRow restores this state after each pixel row.
    m_touchedLow.fill(kBufferCells);
    m_touchedHigh.fill(-1);
    m_edges.reserve(512);
    m_batch.reserve(kBatchVertices);
    // These four styles reach the four different slots, so each slot has a colour and a ramp
    // before the first draw.
    for (int style : {kOutlineStyle, kBoldStyle, 2, 1})
        SetStyleColour(style, 0xffffffffu, 1.0f);
}

THvMiniVecDraw::~THvMiniVecDraw() = default;

THvMiniVecDraw* THvMiniVecDraw::GetInstance() {
    if (!g_instance) g_instance = new THvMiniVecDraw();
    return g_instance;
}

void THvMiniVecDraw::DestroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

// Must run before the bytes in [begin, end) are reused for other paths, because the key holds only
// the address. Just the cache entries go: m_spans is left as it is, so the index ranges of the
// other entries stay valid.
void THvMiniVecDraw::ForgetPaths(const uint8_t* begin, const uint8_t* end) {
    if (!g_instance || begin == end) return;
    // std::less gives a total order even for pointers into unrelated buffers, which the built-in <
    // does not promise.
    std::less<const uint8_t*> before;
    auto& cache = g_instance->m_cache;
    for (auto it = cache.begin(); it != cache.end();) {
        const bool inside = !before(it->first.path, begin) && before(it->first.path, end);
        it = inside ? cache.erase(it) : std::next(it);
    }
}

// The slot number is also the painting order in EmitRow, so style 1 ends up on top. Styles without
// a slot of their own share slot 2, and the colour set last for any of them applies.
int THvMiniVecDraw::SlotOf(int style) {
    if (style == kOutlineStyle) return 0;
    if (style == kBoldStyle) return 1;
    if (style == 1) return 3;
    return 2;
}

void THvMiniVecDraw::BeginDraw(float x, float y, const TPixelTarget* target) {
    const bool changed = (target != nullptr) != m_hasTarget ||
                         (target && (target->pixels != m_target.pixels || target->pitch != m_target.pitch ||
                                     target->width != m_target.width || target->height != m_target.height));
    if (changed) {
        // The queued vertices belong to the previous destination and must go out first. Flush also
        // resets m_hasTarget and m_target, so the new target is stored after it.
        Flush();
        m_hasTarget = target && target->pixels && target->width > 0 && target->height > 0;
        m_target = m_hasTarget ? *target : TPixelTarget{};
    }
    SetOrigin(x, y);
}

void THvMiniVecDraw::SetOrigin(float x, float y) {
    // Positions are split into whole pixels and quarters: 10.3 becomes 41 quarters, pixel 10 and
    // remainder 1. The shift rounds down, so -1 quarter becomes pixel -1 and remainder 3, and the
    // remainder is never negative.
    const int qx = RoundHalfAway(x * 4), qy = RoundHalfAway(y * 4);
    m_originX = qx >> 2, m_remainderX = qx & 3;
    m_originY = qy >> 2, m_remainderY = qy & 3;
}

void THvMiniVecDraw::SetStyleColour(int style, uint32_t colour, float alphaFactor) {
    if (style < 0 || style > 255) return;
    m_styleColour[style] = colour;
    const int slot = SlotOf(style);
    const float scaled = Finite(static_cast<float>(colour >> 24) * alphaFactor);
    const uint32_t alpha = static_cast<uint32_t>(std::clamp(std::lround(scaled), 0l, 255l));
    m_slotColour[slot] = (colour & 0x00ffffffu) | (alpha << 24);
    // Entry i is the alpha for coverage i + 1. A fully covered pixel has coverage 16, from where
    // the factor stays at 255: with alpha 255, coverage 1 gives 15 and coverage 16 gives 254.
    for (int i = 0; i < 32; ++i)
        m_ramp[slot][i] = static_cast<uint8_t>(alpha * std::min(16 * (i + 1), 255) / 256);
}

void THvMiniVecDraw::SetScale(float horizontal, float vertical) {
    m_scaleX = Finite(horizontal);
    m_scaleY = Finite(vertical);
}

void THvMiniVecDraw::SetRotation(float cosine, float sine) {
    m_cos = Finite(cosine);
    m_sin = Finite(sine);
}

void THvMiniVecDraw::SetItalic(bool italic) {
    m_italic = italic;
}

void THvMiniVecDraw::SetStrokeWidths(float outline, float bold) {
    // A width of zero switches the stroke off, as AddPiece adds strokes only for widths above
    // zero.
    m_outline = std::max(0.0f, Finite(outline));
    m_bold = std::max(0.0f, Finite(bold));
}

void THvMiniVecDraw::SetWriteModes(bool overwrite, bool alphaMerge) {
    m_overwrite = overwrite;
    m_alphaMerge = alphaMerge;
}

// Vertices already queued keep the offsets they were built with.
void THvMiniVecDraw::SetScreenOffsets(float xStart, float xEnd, float y) {
    m_offsetXStart = xStart;
    m_offsetXEnd = xEnd;
    m_offsetY = y;
}

// The position is in quarter pixels relative to the origin. Only its remainder enters the key, so
// the same path moved by whole pixels reuses its spans with another base.
void THvMiniVecDraw::DrawPath(const uint8_t* path, float x, float y) {
    if (!path) return;
    // A remainder of 3 plus an x of 6 gives 9 quarters: 2 pixels further, with remainder 1.
    const int qx = RoundHalfAway(m_remainderX + x), qy = RoundHalfAway(m_remainderY + y);
    const int baseX = m_originX + (qx >> 2), baseY = m_originY + (qy >> 2);
    const TKey key{path, qx & 3, qy & 3, m_scaleX, m_scaleY, m_outline, m_bold, m_cos, m_sin, m_italic};
    auto found = m_cache.find(key);
    if (found != m_cache.end()) {
        const TEntry& entry = found->second;
        for (size_t i = entry.first; i < entry.first + entry.count; ++i)
            Output(m_spans[i], baseX, baseY);
        return;
    }
    // On a miss the spans are appended to m_spans and drawn while they are made, using the base
    // stored here. A path that yields no spans is cached too, with a count of 0, and is not
    // rasterised again.
    TEntry entry{m_spans.size(), 0};
    m_emitBaseX = baseX;
    m_emitBaseY = baseY;
    Rasterise(path, qx & 3, qy & 3);
    entry.count = m_spans.size() - entry.first;
    m_cache.emplace(key, entry);
}

// Runs the path's byte commands, turning its lines and curves into edges, and scans them at the
// end command. The base position plays no part in it, so the spans can be reused elsewhere.
void THvMiniVecDraw::Rasterise(const uint8_t* path, int remainderX, int remainderY) {
    m_edges.clear();
    m_pieceRemainderX = static_cast<float>(remainderX);
    m_pieceRemainderY = static_cast<float>(remainderY);
    // Path coordinates (font units x 128) to quarter pixels.
    auto transform = [this](float fx, float fy, float& outX, float& outY) {
        float x = fx / 128.0f, y = fy / 128.0f;
        // The slant is taken before scaling and rotation, so it follows the glyph's own axes: the
        // point (10, 3) moves to (9, 3).
        if (m_italic) x -= y / 3.0f;
        x *= m_scaleX;
        y *= m_scaleY;
        outX = Tame(x * m_cos - y * m_sin + m_pieceRemainderX);
        outY = Tame(x * m_sin + y * m_cos + m_pieceRemainderY);
    };

    // Path layers start at 2 because AddPiece uses 0 and 1 for the two strokes.
    int layer = 2, styleBase = 0, defined = 0, fillA = 0, fillB = 0;
    float penX = 0, penY = 0; // path units
    auto line = [&](float toX, float toY) {
        float ax, ay, bx, by;
        transform(penX, penY, ax, ay);
        transform(toX, toY, bx, by);
        // A piece takes one fill style: fillA when it is set, else fillB. With neither it adds no
        // fill edge but still gets its strokes.
        AddPiece(ax, ay, bx, by, fillA ? fillA : fillB, layer);
        // The pen stays in untransformed path units, so each piece starts from exactly the point
        // where the last one ended.
        penX = toX, penY = toY;
    };

    const uint8_t* p = path;
    for (;;) {
        const uint8_t command = *p++;
        switch (command) {
        case 1:
            ++layer;
            // Style numbers in the new layer count from the styles defined so far.
            styleBase = defined;
            break;
        case 2:
        case 3: {
            // With styleBase 2, a byte of 1 means style 3. Zero is not shifted, as it stands for
            // no fill.
            const int style = *p ? styleBase + *p : 0;
            (command == 2 ? fillA : fillB) = style;
            ++p;
            break;
        }
        case 4:
            penX = ReadS16(p), penY = ReadS16(p + 2);
            p += 4;
            break;
        case 5:
            line(ReadS16(p), ReadS16(p + 2));
            p += 4;
            break;
        case 6: {
            // The start is saved because line() moves the pen, while all three points of the
            // quadratic curve are computed from the original start. The points lie at t = 1/3, 2/3
            // and 1, the last being the end point itself.
            const float sx = penX, sy = penY;
            const float cx = ReadS16(p), cy = ReadS16(p + 2), ex = ReadS16(p + 4), ey = ReadS16(p + 6);
            for (int i = 1; i <= 3; ++i) {
                const float t = i / 3.0f, u = 1 - t;
                line(u * u * sx + 2 * t * u * cx + t * t * ex, u * u * sy + 2 * t * u * cy + t * t * ey);
            }
            p += 8;
            break;
        }
        case 7:
            ++defined;
            // Numbers from kBoldStyle on are counted but set no colour, so a path cannot recolour
            // the bold stroke this way.
            if (defined < kBoldStyle)
                SetStyleColour(defined, 0xff000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2],
                               1.0f);
            p += 3;
            break;
        default: // 8 ends the path; fonts check their paths, and anything else ends it too
            Scan();
            return;
        }
    }
}

void THvMiniVecDraw::AddPiece(float ax, float ay, float bx, float by, int style, int layer) {
    // The direction is worked out here, since AddEdge swaps the ends to run downwards and would
    // lose it.
    if (style != 0) AddEdge(ax, ay, bx, by, ay <= by ? 1 : -1, style, layer);
    if (m_outline > 0) AddStroke(ax, ay, bx, by, m_outline, 0);
    if (m_bold > 0) AddStroke(ax, ay, bx, by, m_bold, 1);
}

void THvMiniVecDraw::AddStroke(float ax, float ay, float bx, float by, float width, int layer) {
    // A capsule around the piece: half circles round both ends, joined by the two sides.
    const int points = width > 4 ? 14 : width > 2 ? 10 : 6;
    // A width of 3 gives 10 points, 5 for each end at -90, -45, 0, 45 and 90 degrees, with a
    // radius of 6 quarter pixels.
    const int half = points / 2;
    const float radius = width * 2; // half the width, in quarter pixels
    float dx = bx - ax, dy = by - ay;
    // A piece without length has no direction; taking (1, 0) makes its capsule a circle and avoids
    // dividing by zero.
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 1e-6f)
        dx /= length, dy /= length;
    else
        dx = 1, dy = 0;
    const float nx = -dy, ny = dx;

    float outline[14][2];
    // The first half circle runs round b from one side to the other, and the second, with its sign
    // reversed, goes on round a from that same side. The points thus form one closed loop in
    // order.
    for (int end = 0; end < 2; ++end) {
        const float cx = end == 0 ? bx : ax, cy = end == 0 ? by : ay;
        const float sign = end == 0 ? 1.0f : -1.0f;
        for (int k = 0; k < half; ++k) {
            const float angle = -kPi / 2 + kPi * k / (half - 1);
            const float c = std::cos(angle) * sign, s = std::sin(angle) * sign;
            outline[end * half + k][0] = cx + radius * (c * dx + s * nx);
            outline[end * half + k][1] = cy + radius * (c * dy + s * ny);
        }
    }
    const int style = layer == 0 ? kOutlineStyle : kBoldStyle;
    // Each capsule runs round in the same sense whatever its piece's direction, so where capsules
    // overlap their windings add up instead of cancelling.
    for (int i = 0; i < points; ++i) {
        const float* a = outline[i];
        const float* b = outline[(i + 1) % points];
        AddEdge(Tame(a[0]), Tame(a[1]), Tame(b[0]), Tame(b[1]), a[1] <= b[1] ? 1 : -1, style, layer);
    }
}

void THvMiniVecDraw::AddEdge(float ax, float ay, float bx, float by, int direction, int style, int layer) {
    if (ay > by) std::swap(ax, bx), std::swap(ay, by);
    // An edge covers the rows from top up to but not including bottom: 1.6 to 4.4 covers rows 2
    // and 3. Edges that cover no row are dropped, which also keeps level ones out of the division
    // below.
    const int top = RoundHalfAway(ay), bottom = RoundHalfAway(by);
    if (top == bottom) return;
    m_edges.push_back(TEdge{ax, ay, by, (bx - ax) / (by - ay), top, bottom, direction, style, layer});
}

// Sweeps the edges row by row in quarter pixels: it sorts where they cross the row, decides which
// style each run between crossings shows, and adds the runs to the coverage buffer. Each fourth
// row empties the buffer into spans.
void THvMiniVecDraw::Scan() {
    if (m_edges.empty()) return;
    std::sort(m_edges.begin(), m_edges.end(), [](const TEdge& a, const TEdge& b) { return a.top < b.top; });
    int first = m_edges.front().top, last = first;
    for (const TEdge& e : m_edges)
        last = std::max(last, e.bottom);
    first = std::max(first, -kRowLimit * 4);
    last = std::min(last, kRowLimit * 4);
    if (first >= last) return;
    // EmitRow runs only after the last quarter row of a pixel, so a partial group at the end would
    // leave coverage in the buffer for the next path. Rows 5 to 9 become 4 to 12.
    first &= ~3; // start and end on whole pixel rows
    last = (last + 3) & ~3;
    // Checked before any coverage is added, so giving up here leaves the buffer clean.
    if (!WithinBudget(first, last)) return;

    struct TLayerStyle {
        int layer, style;
        bool on;
    };
    // These point into m_edges, which must not grow or be reordered during the sweep.
    std::vector<const TEdge*> active;
    std::vector<TCrossing> crossings;
    std::vector<TLayerStyle> fills;
    size_t next = 0;
    for (int row = first; row < last; ++row) {
        // Edges that begin above a clamped first row come in on that row, and the removal below
        // drops those that have already ended.
        while (next < m_edges.size() && m_edges[next].top <= row)
            active.push_back(&m_edges[next++]);
        active.erase(
            std::remove_if(active.begin(), active.end(), [row](const TEdge* e) { return e->bottom <= row; }),
            active.end());

        crossings.clear();
        for (const TEdge* e : active) {
            // A row rounded onto the edge from beyond its end meets it at that end: carried on
            // along a nearly flat edge it would land far outside the path.
            const float y = std::clamp(static_cast<float>(row), e->y0, e->y1);
            const int x = RoundHalfAway(e->x0 + (y - e->y0) * e->slope);
            crossings.push_back(TCrossing{x, e->direction, e->style, e->layer});
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const TCrossing& a, const TCrossing& b) { return a.x < b.x; });

        // Stroke layers count windings (non-zero); path layers toggle their style (even-odd).
        int winding[2] = {0, 0};
        fills.clear();
        for (size_t i = 0; i < crossings.size(); ++i) {
            const TCrossing& c = crossings[i];
            if (c.layer < 2) {
                winding[c.layer] += c.direction;
            } else {
                auto it = std::find_if(fills.begin(), fills.end(), [&c](const TLayerStyle& f) {
                    return f.layer == c.layer && f.style == c.style;
                });
                if (it == fills.end())
                    fills.push_back(TLayerStyle{c.layer, c.style, true});
                else
                    it->on = !it->on;
            }
            // Crossings at the same x are all applied before a run is coloured, so their order
            // among themselves does not matter. Nothing follows the last crossing.
            if (i + 1 == crossings.size() || crossings[i + 1].x == c.x) continue;
            // The highest layer that is on colours the run up to the next crossing.
            int style = 0, topLayer = -1;
            for (const TLayerStyle& f : fills) {
                if (f.on && (f.layer > topLayer || (f.layer == topLayer && f.style > style)))
                    topLayer = f.layer, style = f.style;
            }
            // Strokes show only where no path layer is on, bold before outline.
            if (topLayer < 0) style = winding[1] ? kBoldStyle : winding[0] ? kOutlineStyle : 0;
            // The end column is inclusive, so the run stops just short of the next crossing.
            if (style) AddCoverage(SlotOf(style), c.x, crossings[i + 1].x - 1);
        }
        // By now a cell has gathered up to 4 columns in each of 4 rows, which is why full coverage
        // is 16. The shift gives the pixel row, rounding down for negative rows too.
        if ((row & 3) == 3) EmitRow(row >> 2);
    }
}

bool THvMiniVecDraw::WithinBudget(int first, int last) const {
    // The scan meets every edge once on each row it spans: a path of many pieces that each span
    // every row would cost its length times the rows.
    uint64_t crossings = 0;
    // Only rows shared with the scanned range count: an edge from 10 to 50 with first at 20 adds
    // 30. The 64-bit sum leaves room for many long edges.
    for (const TEdge& e : m_edges)
        crossings += static_cast<uint64_t>(std::max(0, std::min(e.bottom, last) - std::max(e.top, first)));
    if (crossings <= kScanBudget) return true;
    if (!m_budgetLogged) {
        m_budgetLogged = true;
        TraceLog(str::Printf("A vector path of %d edges over %d rows is past the drawing budget; not drawn",
                             static_cast<int>(m_edges.size()), (last - first) / 4));
    }
    return false;
}

void THvMiniVecDraw::AddCoverage(int slot, int x0, int x1) {
    // Differences per cell: the running sum across the row counts covered quarter columns.
    const int end = kBufferCells * 4;
    const long c0 = std::max(0l, static_cast<long>(x0) + kBufferOrigin * 4);
    const long c1 = std::min(static_cast<long>(end), static_cast<long>(x1) + kBufferOrigin * 4 + 1);
    if (c0 >= end || c1 <= c0) return;
    int* cells = &m_coverage[slot * kBufferCells];
    const int a = static_cast<int>(c0 >> 2), ar = static_cast<int>(c0 & 3);
    // Two differences per end describe a run that starts or stops inside a cell. Quarter columns 1
    // to 6 add 3 and 1 to cells 0 and 1, then -1 and -3 to cells 1 and 2; the running sums are 3,
    // 3 and 0.
    cells[a] += 4 - ar;
    if (a + 1 < kBufferCells) cells[a + 1] += ar;
    int high = kBufferCells - 1;
    // A run that reaches past the buffer gets no closing differences. Its sum stays up to the last
    // cell, and EmitRow closes it there.
    if (c1 < end) {
        const int b = static_cast<int>(c1 >> 2), br = static_cast<int>(c1 & 3);
        cells[b] += br - 4;
        if (b + 1 < kBufferCells) cells[b + 1] -= br;
        high = std::min(b + 1, kBufferCells - 1);
    }
    m_touchedLow[slot] = std::min(m_touchedLow[slot], a);
    m_touchedHigh[slot] = std::max(m_touchedHigh[slot], high);
}

void THvMiniVecDraw::EmitRow(int row) {
    // Outline under bold stroke under other fills under the glyph fill.
    for (int slot = 0; slot < kSlots; ++slot) {
        // Skipping untouched slots avoids walking the whole buffer for styles the row does not
        // use.
        if (m_touchedHigh[slot] < 0) continue;
        int* cells = &m_coverage[slot * kBufferCells];
        int sum = 0, current = 0, start = 0;
        auto close = [&](int endCell) {
            if (current > 0) {
                const TSpanRecord span{
                    static_cast<int16_t>(start - kBufferOrigin),
                    static_cast<int16_t>(endCell - kBufferOrigin), static_cast<int16_t>(row),
                    static_cast<uint8_t>(std::min(current, 255)), static_cast<uint8_t>(slot)};
                // The span is a local copy, so it stays valid for Output even when m_spans
                // reallocates.
                m_spans.push_back(span);
                Output(span, m_emitBaseX, m_emitBaseY);
            }
        };
        for (int k = m_touchedLow[slot]; k < kBufferCells; ++k) {
            sum += cells[k];
            // Cells are zeroed as they are read, which readies the buffer for the next pixel row.
            cells[k] = 0;
            // A span ends where the sum changes: sums of 3, 3 and 0 give one span of coverage 3
            // over the first two cells, its end being exclusive.
            if (sum != current) {
                close(k);
                current = sum, start = k;
            }
            if (k >= m_touchedHigh[slot] && sum == 0) break;
        }
        // After an early stop the current coverage is 0 and this adds nothing; it matters for a
        // run that reaches the end of the buffer.
        close(kBufferCells);
        // Cells past the stop point were never touched: the buffer is clean again.
        m_touchedLow[slot] = kBufferCells;
        m_touchedHigh[slot] = -1;
    }
}

// Combines the slot's present colour with the ramp alpha for the coverage, so cached spans follow
// later colour changes.
uint32_t THvMiniVecDraw::SpanColour(const TSpanRecord& span) const {
    const int step = std::clamp<int>(span.coverage, 1, 32) - 1;
    return (m_slotColour[span.slot] & 0x00ffffffu) | (uint32_t(m_ramp[span.slot][step]) << 24);
}

void THvMiniVecDraw::Output(const TSpanRecord& span, int baseX, int baseY) {
    if (m_hasTarget) {
        WritePixels(span, baseX, baseY);
        return;
    }
    AppendVertices(m_batch, span, baseX, baseY, m_offsetXStart, m_offsetXEnd, m_offsetY);
    // Vertices are added in pairs and the size is checked after each pair, so a line is not split
    // between two batches.
    if (static_cast<int>(m_batch.size()) >= m_batchSize) {
        DrawBatch(m_batch.data(), static_cast<int>(m_batch.size()));
        m_batch.clear();
    }
}

void THvMiniVecDraw::DrawBatch(const TScreenVertex* vertices, int count) {
    if (m_screenSink) m_screenSink(vertices, count);
}

// Each span becomes a two-vertex horizontal line from x0 to x1. The offsets shift its ends and
// row; Calibrate looks for values that light exactly the span's pixels.
void THvMiniVecDraw::AppendVertices(std::vector<TScreenVertex>& out, const TSpanRecord& span, int baseX,
                                    int baseY, float xStart, float xEnd, float yOffset) const {
    const uint32_t colour = SpanColour(span);
    const float y = static_cast<float>(baseY + span.row) + yOffset;
    // x, y, depth, rhw, colour, u, v
    out.push_back(TScreenVertex{baseX + span.x0 + xStart, y, 0.1f, 0.5f, colour, 0, 0});
    out.push_back(TScreenVertex{baseX + span.x1 + xEnd, y, 0.1f, 0.5f, colour, 0, 0});
}

// A pass asks to be repeated only after lowering the batch size, which it can do once, so the loop
// ends. A skipped pass leaves m_calibrated unchanged.
void THvMiniVecDraw::Calibrate(TCalibrationSurface& surface) {
    bool skipped = false;
    while (!CalibrationPass(surface, skipped) && !skipped) {
    }
    if (!skipped) m_calibrated = true;
}

bool THvMiniVecDraw::CalibrationPass(TCalibrationSurface& surface, bool& skipped) {
    const int width = kCalibrationWidth, height = kCalibrationHeight;
    if (!surface.Begin(width, height)) {
        skipped = true;
        return false;
    }
    // Test e draws a one-pixel span at (1 + 4e, 1) and one at (2 + 4e, 2) with its offsets.
    const int slot = SlotOf(0);
    // SetStyleColour changes the style colour, the slot colour and the ramp, so all three are
    // saved here and put back once the test lines are drawn.
    const uint32_t savedStyle = m_styleColour[0], savedSlot = m_slotColour[slot];
    const auto savedRamp = m_ramp[slot];
    SetStyleColour(0, 0xffffffffu, 1.0f);
    auto offsets = [](int e, float& xStart, float& xEnd, float& y) {
        // The test number encodes the three offsets: test 45 gives xStart -0.75, xEnd 0.25 and y
        // 0.25.
        xStart = ((e / 8) % 4) * 0.25f - 1;
        xEnd = (e % 8) * 0.25f - 1;
        y = (e / 32) * 0.25f;
    };
    std::vector<TScreenVertex> batch;
    for (int e = 0; e < kCalibrationTests; ++e) {
        float xStart, xEnd, y;
        offsets(e, xStart, xEnd, y);
        for (int k = 1; k <= 2; ++k) {
            const TSpanRecord span{static_cast<int16_t>(k + 4 * e), static_cast<int16_t>(k + 4 * e + 1),
                                   static_cast<int16_t>(k), 16, static_cast<uint8_t>(slot)};
            AppendVertices(batch, span, 0, 0, xStart, xEnd, y);
            // The test lines are sent with the batch size that normal drawing uses, so a size that
            // does not work shows up here as blank tests.
            if (static_cast<int>(batch.size()) >= m_batchSize) {
                surface.DrawLines(batch.data(), static_cast<int>(batch.size()));
                batch.clear();
            }
        }
    }
    if (!batch.empty()) surface.DrawLines(batch.data(), static_cast<int>(batch.size()));
    m_styleColour[0] = savedStyle, m_slotColour[slot] = savedSlot, m_ramp[slot] = savedRamp;

    std::vector<uint32_t> pixels;
    if (!surface.End(pixels) || pixels.size() < static_cast<size_t>(width) * height) {
        skipped = true;
        return false;
    }
    const bool log = GetSettingBool(Setting::kDebugTextCalibration);
    if (log) TraceLog("TEXT CALIBRATION pass 1");
    int best = -1, blank = 0;
    uint64_t bestSum = 0;
    for (int e = 0; e < kCalibrationTests; ++e) {
        const int x = 1 + 4 * e;
        // p[1] and p[5] are the two pixels the test meant to light; the other six are neighbours
        // that must stay dark.
        const uint32_t p[8] = {pixels[1 * width + x - 1], pixels[1 * width + x],    pixels[1 * width + x + 1],
                               pixels[0 * width + x],     pixels[2 * width + x],    pixels[2 * width + x + 1],
                               pixels[2 * width + x + 2], pixels[3 * width + x + 1]};
        float xStart, xEnd, y;
        offsets(e, xStart, xEnd, y);
        if (log) {
            TraceLog(str::Format(
                "TEXT CALIBRATION PIXELS x1: %f x2: %f y: %f: %08x %08x %08x %08x %08x %08x %08x %08x",
                xStart, xEnd, y, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]));
        }
        // Lit: shares a bit with the white the spans were drawn in.
        bool lit[8], any = false;
        for (int i = 0; i < 8; ++i)
            any |= lit[i] = (p[i] & 0x00ffffffu) != 0;
        if (!any) ++blank;
        const bool success =
            lit[1] && lit[5] && !lit[0] && !lit[2] && !lit[3] && !lit[4] && !lit[6] && !lit[7];
        if (!success) continue;
        if (log) TraceLog(str::Format("TEXT CALIBRATION SUCCESS: %f %f %f", xStart, xEnd, y));
        // Among the successful offsets the largest sum of the two raw pixel values wins, and the
        // earlier test wins a tie.
        const uint64_t sum = uint64_t(p[1]) + p[5];
        if (best < 0 || sum > bestSum) best = e, bestSum = sum;
    }
    if (best >= 0) {
        offsets(best, m_offsetXStart, m_offsetXEnd, m_offsetY);
        return true;
    }
    // Mostly blank tests lead to one more pass with the small batch size. If the size is already
    // small, the fixed offsets below are used and the pass counts as done.
    if (blank > 75 && m_batchSize != kSmallBatchVertices) {
        m_batchSize = kSmallBatchVertices;
        return false;
    }
    SetScreenOffsets(-0.75f, -0.75f, 0.25f);
    return true;
}

void THvMiniVecDraw::WritePixels(const TSpanRecord& span, int baseX, int baseY) {
    const long y = static_cast<long>(baseY) + span.row;
    if (y < 0 || y >= m_target.height) return;
    // Clipping comes before the pixel address is formed, so the writes stay within the target's
    // width and height.
    const long x0 = std::max(0l, static_cast<long>(baseX) + span.x0);
    const long x1 = std::min(static_cast<long>(m_target.width), static_cast<long>(baseX) + span.x1);
    if (x0 >= x1) return;
    const uint32_t colour = SpanColour(span);
    const int a = static_cast<int>(colour >> 24);
    const int source[3] = {static_cast<int>(colour & 0xff), static_cast<int>((colour >> 8) & 0xff),
                           static_cast<int>((colour >> 16) & 0xff)}; // blue, green, red
    uint8_t* p = m_target.pixels + y * m_target.pitch + x0 * 4;
    for (long x = x0; x < x1; ++x, p += 4) {
        if (m_overwrite) {
            p[0] = static_cast<uint8_t>(source[0]), p[1] = static_cast<uint8_t>(source[1]);
            p[2] = static_cast<uint8_t>(source[2]), p[3] = static_cast<uint8_t>(a);
        } else if (m_alphaMerge) {
            // Fully transparent spans change nothing, and skipping them keeps total above zero for
            // the division.
            if (a == 0) continue;
            const int old = p[3], total = a + old;
            // Colours are weighted by their alphas: source 255 with alpha 128 over 0 with alpha 64
            // gives 255 * 128 / 192 = 170, and the new alpha is 192.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>((source[c] * a + p[c] * old) / total);
            p[3] = static_cast<uint8_t>(std::min(total, 255));
        } else {
            // The target's own alpha byte is left alone. Source 200 with alpha 51 over 100 gives
            // (10200 + 20400) / 255 = 120.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>((source[c] * a + p[c] * (255 - a)) / 255);
        }
    }
}

void THvMiniVecDraw::Flush() {
    if (!m_batch.empty()) DrawBatch(m_batch.data(), static_cast<int>(m_batch.size()));
    m_batch.clear();
    // The target is forgotten as well, so drawing to pixels again needs a new BeginDraw, even for
    // the same target.
    m_hasTarget = false;
    m_target = TPixelTarget{};
}

} // namespace TS50
