#pragma once

#include "core/render/TGfxTexture.h"
#include "platform/gl/TGlGarbage.h"

#include <GL/glcorearb.h>
#include <memory>
#include <mutex>
#include <vector>

namespace TS50 {

class TGlStateCache;

// A plain texture of the OpenGL device. An ordinary texture is filled in memory (on any thread) and
// sent to GL by the device on the main thread when it is next drawn with. Once sent, the levels of a
// texture that is not dynamic let their memory go, since the driver holds a copy of its own; a lock
// after that reads the level back from GL on the thread that draws, or starts from zero for a level
// never written. Until a large level is first sent it is kept packed (PixelRuns.h): many pictures are
// loaded a screen ahead and some are seldom drawn. A render target lives in GL only.
class TGlTexture : public TGfxTexture, public std::enable_shared_from_this<TGlTexture> {
public:
    TGlTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
               uint32_t pool, std::shared_ptr<TGlGarbage> garbage);
    ~TGlTexture() override;

    uint32_t GetLevelCount() const override { return static_cast<uint32_t>(m_levels.size()); }
    void PreLoad() override {}
    TGfxResult GetLevelDesc(uint32_t level, TGfxSurfaceDesc& desc) const override;
    TGfxResult GetSurfaceLevel(uint32_t level, std::shared_ptr<TGfxSurface>& surface) override;
    TGfxResult LockRect(uint32_t level, TGfxLockedRect& locked, const TGfxRect* rect,
                        uint32_t flags) override;
    TGfxResult UnlockRect(uint32_t level) override;
    // The pixels become the level's storage until they are sent (4-byte formats, not render targets).
    bool TakeLevelPixels(uint32_t level, uint8_t* pixels, void (*release)(uint8_t*)) override;

    // --- For the device (main thread) ---
    bool IsRenderTarget() const { return (m_usage & 0x1u) != 0; }
    bool AutoMipmaps() const;
    uint32_t Format() const { return m_format; }
    uint32_t Width(uint32_t level = 0) const { return m_levels[level].width; }
    uint32_t Height(uint32_t level = 0) const { return m_levels[level].height; }
    // The GL texture; 0 before the first Prepare.
    uint32_t Name() const { return m_name; }
    // Bytes a level's pixels take in memory, packed or plain (0 when they are in GL only).
    size_t HeldBytes(uint32_t level) const;
    // The GL texture, made when missing, with the levels that changed since the last call uploaded.
    // Binds it to the unit only when it has to make or fill it.
    uint32_t Prepare(struct TGlFunctions& gl, TGlStateCache& state, uint32_t unit);
    // The depth buffer used when this render target is drawn into with the screen's depth surface.
    uint32_t PrivateDepth(struct TGlFunctions& gl);
    // Sampler parameters last set on the GL texture (so they are set only when they change).
    int appliedParams[4] = {-1, -1, -1, -1};
    // Which blocks of kCoverBlock x kCoverBlock texels a draw needs: those with a texel of some alpha
    // within two texels (the reach of filtering, across the edges for wrapping), and the blocks next
    // to them. Known for a texture with alpha and one level, from the pixels last sent; false when not
    // known or when every block is needed.
    static constexpr uint32_t kCoverBlock = 16;
    bool GetCover(const uint8_t*& cells, uint32_t& columns, uint32_t& rows) const;
    // The rectangles the device last found for a draw of this texture (the draw's place on the target
    // and in the texture, and the target's bounds), kept for the next draw in the same place: finding
    // them for a full-screen picture costs tens of microseconds. Forgotten when the cover changes.
    struct TDrawnRectsMemo {
        bool known = false;
        float place[8] = {};
        TGfxRect bounds{};
        bool found = false;
        std::vector<TGfxRect> rects;
    };
    TDrawnRectsMemo drawnRectsMemo;
    // Drops the GL objects (when the texture ends); levels held in GL only go with them.
    void ReleaseGl();

private:
    // Large levels are mapped from the system apart from the heap, so that a level let go returns its
    // memory at once: the process keeps freed heap for the driver (DriverFrameMemory.h), and pixels
    // filled on the loader thread and freed on the main one would stay with the loader's heap.
    // Pixels taken from a caller go back through the caller's release function.
    struct TFreePixels {
        size_t mappedBytes;        // 0 for heap memory
        void (*release)(uint8_t*); // pixels taken from a caller (null otherwise)
        void operator()(uint8_t* pixels) const;
    };
    using TPixels = std::unique_ptr<uint8_t, TFreePixels>;
    // Zeroed storage of a level's size; empty when there is no memory.
    static TPixels AllocatePixels(size_t bytes);
    struct Level {
        uint32_t width = 0;
        uint32_t height = 0;
        // Zeroed when made, without writing pages the system hands out zeroed (calloc): a picture
        // that fills the level at once costs no clearing pass first.
        TPixels pixels;
        bool locked = false;
        bool writing = false; // the open lock may change the pixels
        bool dirty = true;
        bool written = false;  // a lock that could change the pixels was ever opened
        bool released = false; // the pixels are in GL only
        bool lockedWhole = false;
        // Unpacked for a lock before its first draw: it is being drawn into (a rectangle at a
        // time), so it is not packed again at each unlock.
        bool drawnInto = false;
        std::vector<uint32_t> packed; // when not empty, holds the pixels in place of `pixels`
    };
    // What reading a level back takes: the context holding the texture and a few entry points
    // (copied, since the texture may outlive the device).
    struct TReadBack {
        void* context = nullptr;
        PFNGLGETTEXIMAGEPROC getTexImage = nullptr;
        PFNGLBINDTEXTUREPROC bindTexture = nullptr;
        PFNGLGETINTEGERVPROC getIntegerv = nullptr;
        PFNGLPIXELSTOREIPROC pixelStorei = nullptr;
    };
    // Makes a released level's pixels again; false when they cannot be read on this thread.
    bool Reclaim(uint32_t index, Level& level);
    // Whether the level, packed, is one colour to keep as one texel (m_singlePixel gets it).
    bool IsSingle(const Level& level);
    // Packs a large level written whole, when that saves enough; keeps it as it is otherwise.
    void Pack(Level& level) const;
    // Unpacks a packed level back into its pixels; false when there is no memory.
    bool Unpack(Level& level) const;
    size_t LevelBytes(const Level& level) const;

    uint32_t m_usage;
    uint32_t m_format;
    uint32_t m_pool;
    std::vector<Level> m_levels;
    mutable std::mutex m_mutex;
    std::shared_ptr<TGlGarbage> m_garbage;
    uint32_t m_name = 0;
    uint32_t m_depth = 0;
    TReadBack m_readBack;
    // A single level of one colour (and not transparent) is kept in GL as one texel of it: sampled
    // anywhere it gives that colour, as the whole picture would.
    bool m_single = false;
    uint32_t m_singlePixel = 0;
    std::vector<uint8_t> m_cover; // one cell a block, rows of m_coverColumns; empty when not known or full
    uint32_t m_coverColumns = 0;
    void FindCover(const Level& level);
};

} // namespace TS50
