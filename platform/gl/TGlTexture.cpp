/*
 * Keeps a texture's levels in memory until they are drawn with, then moves them into GL. Locks and
 * taken pixels change a level and mark it dirty; Prepare sends the dirty ones and, unless the
 * texture is dynamic, drops their memory. A later lock brings such a level back through Reclaim. A
 * level's pixels are therefore plain, packed or in GL only, and `pixels`, `packed` and `released`
 * must agree on which. The mutex guards these level states, while GL names and the cover are used
 * without it on the drawing side.
 */
#include "platform/gl/TGlTexture.h"

#include "platform/gl/PixelRuns.h"
#include "platform/gl/TGlFormat.h"
#include "platform/gl/TGlFunctions.h"
#include "platform/gl/TGlStateCache.h"
#include "platform/gl/TGlSurface.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace TS50 {

TGlTexture::TGlTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                       uint32_t pool, std::shared_ptr<TGlGarbage> garbage)
    : m_usage(usage), m_format(format), m_pool(pool), m_garbage(std::move(garbage)) {
    if (usage & (Gfx::USAGE_AUTOGENMIPMAP | Gfx::USAGE_RENDERTARGET)) levels = 1;
    // Zero asks for the whole chain down to 1 x 1. For 256 x 64 the longer side is halved eight
    // times, which gives 9 levels; the shorter side stops at 1, so level 7 is 2 x 1.
    if (levels == 0) {
        levels = 1;
        for (uint32_t side = std::max(width, height); side > 1; side /= 2)
            ++levels;
    }
    const uint32_t bytes = Gfx::BytesPerPixel(format);
    for (uint32_t i = 0; i < levels; ++i) {
        Level level;
        level.width = std::max(width >> i, 1u);
        level.height = std::max(height >> i, 1u);
        if (!IsRenderTarget()) {
            level.pixels = AllocatePixels(static_cast<size_t>(level.width) * level.height * bytes);
            if (!level.pixels) throw std::bad_alloc();
        }
        m_levels.push_back(std::move(level));
    }
}

// The three sources of pixels need three ways back. `release` is tested first because taken pixels
// carry mappedBytes of 0 and would otherwise go to free.
void TGlTexture::TFreePixels::operator()(uint8_t* pixels) const {
    if (release)
        release(pixels);
    else if (mappedBytes)
        munmap(pixels, mappedBytes);
    else
        std::free(pixels);
}

TGlTexture::TPixels TGlTexture::AllocatePixels(size_t bytes) {
    constexpr size_t kMapFrom = size_t{64} << 10;
    // At least one byte is asked for, since calloc may answer null for zero bytes and callers read
    // null as no memory.
    if (bytes < kMapFrom)
        return TPixels(static_cast<uint8_t*>(std::calloc(std::max<size_t>(bytes, 1), 1)),
                       TFreePixels{0, nullptr});
    // Fresh mapped pages read as zero.
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return TPixels(nullptr, TFreePixels{0, nullptr});
    return TPixels(static_cast<uint8_t*>(mapped), TFreePixels{bytes, nullptr});
}

size_t TGlTexture::LevelBytes(const Level& level) const {
    return static_cast<size_t>(level.width) * level.height * Gfx::BytesPerPixel(m_format);
}

void TGlTexture::Pack(Level& level) const {
    // Small levels are not worth it; a dynamic texture is changed and sent too often.
    constexpr size_t kPackFrom = size_t{64} << 10;
    // A 128 x 128 level of 4-byte texels is 65536 bytes, just large enough to pack.
    const size_t bytes = LevelBytes(level);
    if (bytes < kPackFrom || Gfx::BytesPerPixel(m_format) != 4 || (m_usage & Gfx::USAGE_DYNAMIC) ||
        !level.pixels)
        return;
    std::vector<uint32_t> packed =
        PixelRuns::Pack(reinterpret_cast<const uint32_t*>(level.pixels.get()), bytes / 4);
    if (packed.empty()) return;
    level.packed = std::move(packed);
    // Dropped only once the packed copy is in place, so the level has its pixels in one form or
    // the other at every exit.
    level.pixels.reset();
}

// Works into new storage and swaps it in at the end: on failure the level is still packed and can
// be tried again.
bool TGlTexture::Unpack(Level& level) const {
    const size_t bytes = LevelBytes(level);
    TPixels pixels = AllocatePixels(bytes);
    if (!pixels || !PixelRuns::Unpack(level.packed.data(), level.packed.size(),
                                      reinterpret_cast<uint32_t*>(pixels.get()), bytes / 4))
        return false;
    level.pixels = std::move(pixels);
    level.packed = {};
    return true;
}

size_t TGlTexture::HeldBytes(uint32_t index) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Level& level = m_levels.at(index);
    if (!level.packed.empty()) return level.packed.size() * sizeof(uint32_t);
    return level.pixels ? LevelBytes(level) : 0;
}

TGlTexture::~TGlTexture() {
    ReleaseGl();
}

// The names go to the garbage list instead of being deleted here, so this makes no GL call.
// Zeroing them makes a second call add nothing.
void TGlTexture::ReleaseGl() {
    if (m_name) m_garbage->AddTexture(m_name);
    if (m_depth) m_garbage->AddRenderbuffer(m_depth);
    m_name = 0;
    m_depth = 0;
    // A new GL texture starts with default sampler parameters, so the remembered ones must not
    // pass for already set.
    std::fill(std::begin(appliedParams), std::end(appliedParams), -1);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Level& level : m_levels)
        level.dirty = true;
}

bool TGlTexture::AutoMipmaps() const {
    return (m_usage & Gfx::USAGE_AUTOGENMIPMAP) != 0;
}

TGfxResult TGlTexture::GetLevelDesc(uint32_t level, TGfxSurfaceDesc& desc) const {
    if (level >= m_levels.size()) return Gfx::ERR_INVALIDCALL;
    desc = TGfxSurfaceDesc{m_format, m_usage, m_pool, m_levels[level].width, m_levels[level].height, 0};
    return Gfx::OK;
}

// Each call makes a new surface that shares ownership of this texture, so the texture must itself
// be held by a shared_ptr. On a bad level the caller's pointer is left empty.
TGfxResult TGlTexture::GetSurfaceLevel(uint32_t level, std::shared_ptr<TGfxSurface>& surface) {
    surface.reset();
    if (level >= m_levels.size()) return Gfx::ERR_INVALIDCALL;
    surface = std::make_shared<TGlSurface>(shared_from_this(), level);
    return Gfx::OK;
}

TGfxResult TGlTexture::LockRect(uint32_t index, TGfxLockedRect& locked, const TGfxRect* rect,
                                uint32_t flags) {
    if (index >= m_levels.size() || IsRenderTarget()) return Gfx::ERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(m_mutex);
    Level& level = m_levels[index];
    if (level.locked) return Gfx::ERR_INVALIDCALL;
    // May read from GL, so for a level that was written this works only on the thread where the
    // texture's context is current; elsewhere the lock fails.
    if (level.released && !Reclaim(index, level)) return Gfx::ERR_INVALIDCALL;
    if (!level.packed.empty()) {
        if (!Unpack(level)) return Gfx::ERR_OUTOFMEMORY;
        // Set for a read-only lock as well. From here on UnlockRect leaves the level plain.
        level.drawnInto = true;
    }
    const uint32_t bytes = Gfx::BytesPerPixel(m_format);
    const uint32_t pitch = level.width * bytes;
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            rect->right > static_cast<int32_t>(level.width) ||
            rect->bottom > static_cast<int32_t>(level.height))
            return Gfx::ERR_INVALIDCALL;
        offset = static_cast<size_t>(rect->top) * pitch + static_cast<size_t>(rect->left) * bytes;
    }
    level.locked = true;
    level.lockedWhole =
        !rect || (rect->left == 0 && rect->top == 0 && rect->right == static_cast<int32_t>(level.width) &&
                  rect->bottom == static_cast<int32_t>(level.height));
    level.writing = !(flags & Gfx::LOCK_READONLY);
    // Stays true once set: Reclaim relies on it to tell a level that is still all zeros from one
    // that must be read back.
    level.written = level.written || level.writing;
    locked.pitch = static_cast<int32_t>(pitch);
    locked.bits = level.pixels.get() + offset;
    return Gfx::OK;
}

TGfxResult TGlTexture::UnlockRect(uint32_t index) {
    if (index >= m_levels.size()) return Gfx::ERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(m_mutex);
    Level& level = m_levels[index];
    if (!level.locked) return Gfx::ERR_INVALIDCALL;
    level.locked = false;
    // The pixels reach GL at the next draw; a level still being written waits for its unlock.
    if (level.writing) {
        // A read-only lock leaves `dirty` as it was, so merely looking at the pixels causes no new
        // upload.
        level.dirty = true;
        // Filled whole, as a loaded picture is: it waits packed until it is first drawn.
        if (level.lockedWhole && !level.released && !m_name && !level.drawnInto) Pack(level);
    }
    level.writing = false;
    return Gfx::OK;
}

// On false the pixels still belong to the caller and `release` is not run. On true they may be
// released before this returns, when Pack replaces them, so the caller must not touch them again.
bool TGlTexture::TakeLevelPixels(uint32_t index, uint8_t* pixels, void (*release)(uint8_t*)) {
    if (index >= m_levels.size() || IsRenderTarget() || !pixels || !release ||
        Gfx::BytesPerPixel(m_format) != 4)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    Level& level = m_levels[index];
    if (level.locked) return false;
    level.pixels = TPixels(pixels, TFreePixels{0, release});
    level.packed = {};
    // Without this Prepare would skip the level as one held in GL only, and the new pixels would
    // not be sent.
    level.released = false;
    level.written = true;
    level.dirty = true;
    // A picture loaded ahead of its first draw waits packed, as one filled whole through a lock does.
    if (!m_name) Pack(level);
    return true;
}

uint32_t TGlTexture::Prepare(TGlFunctions& gl, TGlStateCache& state, uint32_t unit) {
    TGlFormat format;
    if (!TGlFormat::For(m_format, format)) return 0;
    // A new GL texture has no images yet, so all levels with pixels at hand are sent, whether
    // dirty or not.
    const bool created = m_name == 0;
    if (created) {
        gl.GenTextures(1, &m_name);
        state.BindTexture(unit, GL_TEXTURE_2D, m_name);
        // A texture without a chain must never be sampled through mip levels it does not have.
        const GLint maxLevel = AutoMipmaps() ? 1000 : static_cast<GLint>(m_levels.size() - 1);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel);
        if (format.opaque) gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        if (IsRenderTarget()) {
            gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internalFormat),
                          static_cast<GLsizei>(Width()), static_cast<GLsizei>(Height()), 0, format.format,
                          format.type, nullptr);
        }
    }
    if (IsRenderTarget()) return m_name;

    std::lock_guard<std::mutex> lock(m_mutex);
    bool uploaded = false;
    for (size_t i = 0; i < m_levels.size(); ++i) {
        Level& level = m_levels[i];
        // A level skipped while being written stays dirty and goes out at a later call. A released
        // one has nothing in memory to send.
        if ((!level.dirty && !created) || level.writing || level.released) continue;
        // Decided afresh whenever level 0 is sent. Only a packed level can pass, so a picture that
        // has since been locked and changed goes back to its full size in GL.
        if (i == 0) m_single = IsSingle(level);
        // When there is no memory to unpack into, the level stays packed and dirty, and the next
        // call tries again.
        if (!m_single && !level.packed.empty() && !Unpack(level)) continue;
        if (!uploaded) {
            state.BindTexture(unit, GL_TEXTURE_2D, m_name);
            // Rows lie without padding. Three texels of 2 bytes make a row of 6 bytes, where GL's
            // default alignment of 4 would step 8.
            gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
            uploaded = true;
        }
        // One texel stands for the whole picture: 1024 x 1024 texels of 4 bytes take 4 bytes in GL
        // instead of 4 MiB. The packed data is dropped without ever being unpacked.
        if (m_single) {
            gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internalFormat), 1, 1, 0, format.format,
                          format.type, &m_singlePixel);
            level.packed = {};
        } else {
            gl.TexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(format.internalFormat),
                          static_cast<GLsizei>(level.width), static_cast<GLsizei>(level.height), 0,
                          format.format, format.type, level.pixels.get());
        }
        level.dirty = false;
        // Must come before the reset below, as it reads level.pixels. For a single-colour level
        // these are null, and FindCover returns before reaching them.
        if (i == 0) FindCover(level);
        // The driver keeps what was sent: a texture that is seldom changed does not keep it twice. A
        // level read back for a lock keeps its pixels until it is changed and sent again.
        if (!(m_usage & Gfx::USAGE_DYNAMIC) && !level.locked) {
            // The test on `locked` matters for a read-only lock: its caller still holds a pointer
            // into this memory.
            level.pixels.reset();
            level.released = true;
        }
    }
    if (uploaded) {
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Acts on the bound texture, which is this one because something was uploaded.
        if (AutoMipmaps()) gl.GenerateMipmap(GL_TEXTURE_2D);
    }
    if (created) {
        m_readBack = TReadBack{SDL_GL_GetCurrentContext(), gl.GetTexImage, gl.BindTexture, gl.GetIntegerv,
                               gl.PixelStorei};
    }
    return m_name;
}

// Called with m_mutex held. The new storage starts as zeros, then is filled with the single
// colour, left as it is for a level never written, or read from GL. `dirty` is not touched, so a
// read-only lock does not send the level again.
bool TGlTexture::Reclaim(uint32_t index, Level& level) {
    const uint32_t bytes = Gfx::BytesPerPixel(m_format);
    TPixels pixels = AllocatePixels(static_cast<size_t>(level.width) * level.height * bytes);
    if (!pixels) return false;
    // A level never written holds zeros in GL too.
    if (m_single && index == 0) {
        std::fill_n(reinterpret_cast<uint32_t*>(pixels.get()),
                    static_cast<size_t>(level.width) * level.height, m_singlePixel);
    } else if (level.written) {
        TGlFormat format;
        const TReadBack& gl = m_readBack;
        if (!m_name || !gl.context || gl.context != SDL_GL_GetCurrentContext() || !gl.getTexImage ||
            !TGlFormat::For(m_format, format))
            return false;
        // These calls go straight to GL and not through the state cache, so the binding and
        // alignment found are put back afterwards.
        GLint bound = 0;
        GLint alignment = 4;
        gl.getIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        gl.getIntegerv(GL_PACK_ALIGNMENT, &alignment);
        gl.bindTexture(GL_TEXTURE_2D, m_name);
        gl.pixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.getTexImage(GL_TEXTURE_2D, static_cast<GLint>(index), format.format, format.type, pixels.get());
        gl.pixelStorei(GL_PACK_ALIGNMENT, alignment);
        gl.bindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }
    level.pixels = std::move(pixels);
    level.released = false;
    return true;
}

bool TGlTexture::IsSingle(const Level& level) {
    if (m_levels.size() != 1 || AutoMipmaps() || Gfx::BytesPerPixel(m_format) != 4 || level.packed.empty())
        return false;
    uint32_t pixel = 0;
    if (!PixelRuns::IsSingle(level.packed.data(), level.packed.size(),
                             static_cast<size_t>(level.width) * level.height, pixel))
        return false;
    // A transparent one is left to the cover, which leaves all of it out.
    if (m_format == Gfx::FMT_A8R8G8B8 && (pixel >> 24) == 0) return false;
    // Written only on success, so a failed test leaves the earlier colour alone.
    m_singlePixel = pixel;
    return true;
}

void TGlTexture::FindCover(const Level& level) {
    m_cover.clear();
    m_coverColumns = 0;
    drawnRectsMemo.known = false;
    if (m_format != Gfx::FMT_A8R8G8B8 || m_levels.size() != 1 || AutoMipmaps() ||
        (m_usage & Gfx::USAGE_DYNAMIC) || m_single)
        return;
    constexpr int kReach = 2;
    const int width = static_cast<int>(level.width);
    const int height = static_cast<int>(level.height);
    // Rounded up, so a partly filled block at the edge counts: a width of 100 gives (100 + 15) /
    // 16 = 7 columns.
    const uint32_t columns = (level.width + kCoverBlock - 1) / kCoverBlock;
    const uint32_t rows = (level.height + kCoverBlock - 1) / kCoverBlock;
    m_cover.assign(static_cast<size_t>(columns) * rows, 0);
    m_coverColumns = columns;
    // Marks the texels [x0, x1] x [y0, y1], wrapped around the edges.
    auto spans = [](int from, int to, int size, auto&& each) {
        // Splits a range that runs over an edge into pieces inside it. With size 256, -2 to 5
        // becomes 254 to 255 and 0 to 5; a range as long as the side becomes the whole side once.
        if (to - from + 1 >= size) return each(0, size - 1);
        if (from < 0) each(from + size, size - 1);
        if (to >= size) each(0, to - size);
        each(std::max(from, 0), std::min(to, size - 1));
    };
    auto mark = [&](int x0, int x1, int y0, int y1) {
        spans(y0, y1, height, [&](int top, int bottom) {
            spans(x0, x1, width, [&](int left, int right) {
                for (int by = top / static_cast<int>(kCoverBlock);
                     by <= bottom / static_cast<int>(kCoverBlock); ++by)
                    std::fill(m_cover.begin() + by * columns + left / kCoverBlock,
                              m_cover.begin() + by * columns + right / kCoverBlock + 1, uint8_t{1});
            });
        });
    };
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(level.pixels.get()) + static_cast<size_t>(y) * width;
        for (int x = 0; x < width;) {
            if ((row[x] >> 24) == 0) {
                ++x;
                continue;
            }
            // Texels are marked a run at a time. A run from x 30 to 33 in row 40 widens to 28 to
            // 35 and rows 38 to 42, which marks columns 1 and 2 of block row 2.
            const int start = x;
            while (x < width && (row[x] >> 24) != 0)
                ++x;
            mark(start - kReach, x - 1 + kReach, y - kReach, y + kReach);
        }
    }
    // A block is drawn when it or a block next to it has alpha near: its edges on the target are
    // rounded, to whole pixels of a draw as small as an eighth of the picture.
    auto alphaNear = [&](uint32_t column, uint32_t row) {
        // Looks at up to nine blocks, cut off at the edges without wrapping. The test for 0 keeps
        // the unsigned subtraction from wrapping round.
        for (uint32_t r = row > 0 ? row - 1 : 0; r <= std::min(row + 1, rows - 1); ++r)
            for (uint32_t c = column > 0 ? column - 1 : 0; c <= std::min(column + 1, columns - 1); ++c)
                if (m_cover[static_cast<size_t>(r) * columns + c]) return true;
        return false;
    };
    // Results go to a second array: written into m_cover, a block added as a neighbour would pull
    // in its own neighbours in turn.
    std::vector<uint8_t> drawn(m_cover.size(), 0);
    size_t drawnCount = 0;
    for (uint32_t row = 0; row < rows; ++row)
        for (uint32_t column = 0; column < columns; ++column)
            if (alphaNear(column, row)) {
                drawn[static_cast<size_t>(row) * columns + column] = 1;
                ++drawnCount;
            }
    // Every block drawn: nothing to leave out, and the device draws the picture whole at once
    // without looking at where it lands (most pictures, and every small one, are so).
    if (drawnCount == drawn.size()) {
        m_cover.clear();
        m_coverColumns = 0;
        return;
    }
    m_cover = std::move(drawn);
}

// The pointer leads into m_cover and holds only until the cover is next worked out, when Prepare
// sends level 0 again. The row count is derived: 28 cells in 7 columns are 4 rows.
bool TGlTexture::GetCover(const uint8_t*& cells, uint32_t& columns, uint32_t& rows) const {
    if (m_cover.empty()) return false;
    cells = m_cover.data();
    columns = m_coverColumns;
    rows = static_cast<uint32_t>(m_cover.size() / m_coverColumns);
    return true;
}

// Made once at the size of level 0 and kept until ReleaseGl. Making it leaves it bound as the
// current renderbuffer.
uint32_t TGlTexture::PrivateDepth(TGlFunctions& gl) {
    if (!m_depth) {
        gl.GenRenderbuffers(1, &m_depth);
        gl.BindRenderbuffer(GL_RENDERBUFFER, m_depth);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(Width()),
                               static_cast<GLsizei>(Height()));
    }
    return m_depth;
}

} // namespace TS50
