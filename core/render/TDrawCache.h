#pragma once

#include "core/render/TVertex.h"
#include "core/render/TVertexSet.h"

#include <cstdint>
#include <memory>

namespace TS50 {

class TRendererImpl;
class TRendererState;
class TTexture;

// Gathers consecutive triangle lists drawn with the same states into one device call. Four-vertex
// 2D fans (quads) are rewritten as lists; indexed lists are batched with their indices offset;
// quads in the device's quad order are batched without indices (the device keeps those), and a
// large set of them is drawn from the caller's memory when nothing waits before it; anything else
// is drawn at once. Texture coordinates are remapped for textures whose picture fills only part of
// their surface. The batch is drawn by Flush, which every state change calls first.
class TDrawCache {
public:
    static constexpr int kMaxVertices = 65535;
    static constexpr int kIndexCapacity = 65535;
    static constexpr int64_t kMaxBufferBytes = 2 * 1024 * 1024;

    TDrawCache(TRendererState& state, TRendererImpl& impl);
    TDrawCache(const TDrawCache&) = delete;
    TDrawCache& operator=(const TDrawCache&) = delete;

    // Sizes the buffers from the device's primitive limit; they only grow.
    void Init();
    void Flush();
    void SetVertexKind(VertexKind kind);
    void AddPrimitives(uint32_t type, const TVertexSet& vertices);
    void AddIndexedPrimitives(uint32_t type, const TVertexSet& vertices, const uint16_t* indices,
                              int indexCount);
    // Quads of four vertices each (TGfxDevice::DrawQuadsUP order).
    void AddQuads(const TVertexSet& vertices);
    // Quads at least this many are not copied when nothing is pending: a batch gains nothing from them.
    static constexpr int kDirectQuadVertices = 4096;
    // Remaps the texture coordinates of count vertices of the current kind for the texture.
    void ApplyUvRect(uint8_t* vertices, int count, TTexture* texture);

    int GetMaxVertexCount() const { return m_maxVertices; }
    int GetPendingCount() const { return m_pendingCount; }
    int GetPendingIndexCount() const { return m_pendingIndexCount; }
    bool IsPending() const { return m_pending; }
    VertexKind GetVertexKind() const { return m_kind; }
    int64_t GetBufferBytes() const { return m_bufferBytes; }

private:
    // Copies the vertices to the write position and remaps their coordinates.
    void Append(const TVertexSet& vertices);
    // Copies the vertices to the start of the buffer and draws them at once.
    void DrawNow(uint32_t type, const TVertexSet& vertices, const uint16_t* indices, int indexCount);
    void AddList(const TVertexSet& vertices);
    TTexture* PendingTexture() const;

    TRendererState& m_state;
    TRendererImpl& m_impl;
    std::unique_ptr<uint8_t[]> m_buffer;
    int64_t m_bufferBytes = 0;
    int m_vertexSize = 0;
    int m_maxVertices = 0;
    int64_t m_writeOffset = 0;
    int m_pendingCount = 0;
    bool m_pending = false;
    std::unique_ptr<uint16_t[]> m_indices;
    int m_indexCapacity = 0;
    int m_pendingIndexCount = 0;
    // What the pending batch is: a list, an indexed list or quads.
    enum class TBatch { kList, kIndexed, kQuads };
    TBatch m_batch = TBatch::kList;
    // Starts a batch of that kind, drawing one of another kind first.
    void UseBatch(TBatch batch);
    VertexKind m_kind = kNoVertex;
    // A quad's fan rewritten as a list (v0, v1, v2, v0, v2, v3).
    T2dVertex m_quadList[6];
};

} // namespace TS50
