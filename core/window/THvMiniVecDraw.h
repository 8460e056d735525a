#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "core/render/TVertex.h"

namespace TS50 {

// The vector-path rasteriser behind all text. A path (a glyph outline, see TVecFont) is turned
// into anti-aliased horizontal spans at 4 x 4 sub-samples per pixel, with round-ended strokes for
// outlines and bold. Each distinct rasterisation is kept as span records and replayed when the
// same path is drawn again at the same scale, rotation, strokes and quarter-pixel phase.
//
// Spans go either into a target's 32-bit pixels (bytes blue, green, red, alpha), or, without a
// target, to the screen as batches of one-pixel line vertices handed to the screen sink, which
// draws them as a line list with the renderer's 2D effect and no texture.
class THvMiniVecDraw {
public:
    // Locked pixels to draw into: `pitch` bytes from one row to the next.
    struct TPixelTarget {
        uint8_t* pixels = nullptr;
        int pitch = 0;
        int width = 0;
        int height = 0;
    };

    // Screen spans: two line-list vertices each (x, y, depth 0.1, 0.5, colour, texture coordinates 0).
    using TScreenVertex = TS50::TScreenVertex;
    // Draws a batch of screen span vertices.
    using TScreenSink = std::function<void(const TScreenVertex* vertices, int count)>;

    // Where the screen calibration draws: an offscreen render target read back afterwards.
    class TCalibrationSurface {
    public:
        virtual ~TCalibrationSurface() = default;
        // Makes a target of this size and starts drawing into it, cleared; false when there is none.
        virtual bool Begin(int width, int height) = 0;
        virtual void DrawLines(const TScreenVertex* vertices, int count) = 0;
        // Ends drawing into the target, restores the screen's viewport and reads the pixels back
        // (row by row, alpha in the top byte, then red, green, blue); false when that fails.
        virtual bool End(std::vector<uint32_t>& pixels) = 0;
    };

    static constexpr int kBufferCells = 3200;  // coverage cells (pixels) per colour slot
    static constexpr int kBufferOrigin = 1600; // the cell of the draw origin
    static constexpr int kBatchVertices = 256;
    static constexpr int kSmallBatchVertices = 64; // for devices that show nothing with the large batch
    static constexpr int kCalibrationWidth = 800;
    static constexpr int kCalibrationHeight = 64;
    static constexpr int kCalibrationTests = 128;
    static constexpr int kSlots = 4;
    // The most edge crossings (an edge met on a quarter-pixel row) one path's scan may take: a
    // glyph 250 pixels tall with 250 edges across every row fits, and so does one of 1000 pixels
    // with 64.
    static constexpr uint64_t kScanBudget = uint64_t(1) << 18;
    static constexpr int kOutlineStyle = 255;
    static constexpr int kBoldStyle = 254;

    THvMiniVecDraw();
    virtual ~THvMiniVecDraw();
    THvMiniVecDraw(const THvMiniVecDraw&) = delete;
    THvMiniVecDraw& operator=(const THvMiniVecDraw&) = delete;

    // The process's rasteriser, made on first use; destroyed at shutdown.
    static THvMiniVecDraw* GetInstance();
    static void DestroyInstance();
    // Drops the process rasteriser's cached rasterisations of paths inside [begin, end): a font
    // calls it when its image goes away, so that a later image at the same address is never
    // drawn from stale spans.
    static void ForgetPaths(const uint8_t* begin, const uint8_t* end);

    // Sets the origin from pixel coordinates (whole pixels and quarter-pixel remainders) and the
    // target: pixels the caller has locked (a texture's, locked for reading and writing), or null
    // for the screen. A new target first flushes the old one.
    void BeginDraw(float x, float y, const TPixelTarget* target);
    // The style's colour (alpha in the top byte, then red, green, blue); the slot of the style
    // gets the colour and its coverage ramp (alpha = colour alpha x alpha factor).
    void SetStyleColour(int style, uint32_t colour, float alphaFactor);

    // Transform of the next paths: quarter pixels per font unit, rotation, italic shear by one
    // third, and stroke widths in pixels (0 = no stroke).
    void SetScale(float horizontal, float vertical);
    void SetRotation(float cosine, float sine);
    void SetItalic(bool italic);
    void SetStrokeWidths(float outline, float bold);
    // Overwrite: spans replace pixels. Alpha-merge: spans merge into targets with their own
    // alpha. Neither: spans blend over the pixels, which keep their alpha.
    void SetWriteModes(bool overwrite, bool alphaMerge);

    // Rasterises the path (through the glyph cache) at (x, y) quarter pixels from the origin.
    void DrawPath(const uint8_t* path, float x, float y);
    // Draws the pending screen spans; the target is released (its owner may unlock it).
    void Flush();

    // Where screen spans go; without a sink they are dropped.
    void SetScreenSink(TScreenSink sink) { m_screenSink = std::move(sink); }
    void SetScreenOffsets(float xStart, float xEnd, float y);
    // Finds the offsets at which a one-pixel span lights exactly its own pixel on this device,
    // by drawing test spans with every candidate offset into the surface. Run when the device
    // is created.
    void Calibrate(TCalibrationSurface& surface);
    // True once a calibration has read its test spans back from a surface.
    bool IsCalibrated() const { return m_calibrated; }

    // Distinct rasterisations made so far.
    size_t GetCachedGlyphCount() const { return m_cache.size(); }

private:
    struct TSpanRecord {
        int16_t x0, x1; // pixels [x0, x1) from the glyph origin
        int16_t row;
        uint8_t coverage; // covered sub-samples, 1..16
        uint8_t slot;     // colour slot
    };
    struct TKey {
        const uint8_t* path;
        int remainderX, remainderY;
        float scaleX, scaleY, outline, bold, cosine, sine;
        bool italic;
        bool operator==(const TKey& o) const;
    };
    struct TKeyHash {
        size_t operator()(const TKey& k) const;
    };
    struct TEntry {
        size_t first, count; // in m_spans
    };
    struct TEdge {
        float x0, y0, y1, slope; // quarter pixels: top end, bottom end's y, x change per row
        int top, bottom;         // quarter rows it is active on: [top, bottom)
        int direction;           // +1 downward in the path, -1 upward
        int style;
        int layer; // 0 outline stroke, 1 bold stroke, 2 and up path layers
    };
    struct TCrossing {
        int x;
        int direction, style, layer;
    };

    void Rasterise(const uint8_t* path, int remainderX, int remainderY);
    void AddPiece(float ax, float ay, float bx, float by, int style, int layer);
    void AddStroke(float ax, float ay, float bx, float by, float width, int layer);
    void AddEdge(float ax, float ay, float bx, float by, int direction, int style, int layer);
    void Scan();
    // Whether scanning the edges gathered, over these quarter-pixel rows, stays within kScanBudget;
    // logs the first refusal.
    bool WithinBudget(int first, int last) const;
    void AddCoverage(int slot, int x0, int x1);
    void EmitRow(int row);
    void Output(const TSpanRecord& span, int baseX, int baseY);
    void SetOrigin(float x, float y);
    void DrawBatch(const TScreenVertex* vertices, int count);
    void AppendVertices(std::vector<TScreenVertex>& out, const TSpanRecord& span, int baseX, int baseY,
                        float xStart, float xEnd, float y) const;
    // One calibration pass; true when it settled the offsets.
    bool CalibrationPass(TCalibrationSurface& surface, bool& skipped);
    void WritePixels(const TSpanRecord& span, int baseX, int baseY);
    uint32_t SpanColour(const TSpanRecord& span) const;
    static int SlotOf(int style);

    // Transform.
    float m_scaleX = 1, m_scaleY = 1, m_cos = 1, m_sin = 0, m_outline = 0, m_bold = 0;
    bool m_italic = false;
    bool m_calibrated = false;
    int m_originX = 0, m_originY = 0, m_remainderX = 0, m_remainderY = 0;
    float m_pieceRemainderX = 0, m_pieceRemainderY = 0;

    // Colours.
    std::array<uint32_t, 256> m_styleColour{};
    std::array<uint32_t, kSlots> m_slotColour{};
    std::array<std::array<uint8_t, 32>, kSlots> m_ramp{};

    // Rasterising state.
    std::vector<TEdge> m_edges;
    std::vector<int> m_coverage; // kSlots x kBufferCells
    std::array<int, kSlots> m_touchedLow{}, m_touchedHigh{};
    mutable bool m_budgetLogged = false;
    std::vector<TSpanRecord> m_spans;
    int m_emitBaseX = 0, m_emitBaseY = 0;

    // Output.
    bool m_hasTarget = false;
    TPixelTarget m_target;
    bool m_overwrite = false, m_alphaMerge = false;
    float m_offsetXStart = 0.25f, m_offsetXEnd = 0.25f, m_offsetY = 0.25f;
    int m_batchSize = kBatchVertices;
    std::vector<TScreenVertex> m_batch;
    TScreenSink m_screenSink;

    std::unordered_map<TKey, TEntry, TKeyHash> m_cache;
};

} // namespace TS50
