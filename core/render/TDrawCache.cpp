/*
 * Collects vertices in one buffer and passes them to the renderer in as few draws as it can. Each
 * Add call first sets the vertex kind and checks the size, then flushes if the batch kind changes
 * or the buffer would overflow, and finally appends. Flush draws with the current kind, batch type
 * and pending texture, so it has to run before any of these changes. Sets that cannot be joined go
 * through DrawNow, which flushes first and so keeps the drawing order.
 */
#include "core/render/TDrawCache.h"

#include "core/render/TGfxDevice.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TRendererState.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureTracker.h"

#include <algorithm>
#include <cstring>

namespace TS50 {

namespace {

constexpr uint32_t kTriangleList = 4;
constexpr uint32_t kTriangleFan = 6;

} // namespace

TDrawCache::TDrawCache(TRendererState& state, TRendererImpl& impl) : m_state(state), m_impl(impl) {}

void TDrawCache::Init() {
    // A limit of 65535 primitives gives 1834980 bytes; one of 100000 would give 2800000 and is cut
    // to 2097152.
    const int64_t bytes =
        std::min<int64_t>(static_cast<int64_t>(m_impl.GetMaxPrimitiveCount()) * 28, kMaxBufferBytes);
    if (m_bufferBytes < bytes) {
        // Whatever is pending lives in the old buffer.
        Flush();
        // Vertices are always written before they are drawn: the buffer is not cleared.
        m_buffer = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(bytes));
        m_bufferBytes = bytes;
        // The vertex limit depends on buffer and vertex size: 2097152 bytes hold 52428 vertices of
        // 40 bytes, while for 28 bytes the cap of 65535 applies.
        if (m_vertexSize > 0)
            m_maxVertices = static_cast<int>(std::min<int64_t>(m_bufferBytes / m_vertexSize, kMaxVertices));
    }
    if (!m_indices) {
        m_indices = std::make_unique_for_overwrite<uint16_t[]>(kIndexCapacity);
        m_indexCapacity = kIndexCapacity;
        m_pendingIndexCount = 0;
    }
}

void TDrawCache::SetVertexKind(VertexKind kind) {
    if (kind == m_kind) return;
    // The waiting vertices have the old layout, and Flush passes m_kind along with them, so they
    // are drawn before it changes.
    Flush();
    m_kind = kind;
    m_vertexSize = TVertexSet::VertexSize(kind);
    // A kind of size 0 gets a limit of 0, which makes the Add methods drop its sets and avoids a
    // division by zero.
    m_maxVertices = m_vertexSize > 0
                        ? static_cast<int>(std::min<int64_t>(m_bufferBytes / m_vertexSize, kMaxVertices))
                        : 0;
}

TTexture* TDrawCache::PendingTexture() const {
    return m_impl.GetPendingTexture().get();
}

void TDrawCache::Flush() {
    if (!m_pending) return;
    // Cleared before the device call, so that a Flush reached from inside it returns at once.
    m_pending = false;
    const int count = m_pendingCount;
    TTextureTracker::GetInstance().Touch(m_impl.GetPendingTexture());
    if (m_batch == TBatch::kIndexed) {
        m_impl.DrawIndexedPrimitives(kTriangleList, m_kind, m_buffer.get(), count, m_indices.get(),
                                     m_pendingIndexCount);
        m_pendingIndexCount = 0;
    } else if (m_batch == TBatch::kQuads) {
        m_impl.DrawQuads(m_kind, m_buffer.get(), count / 4);
    } else {
        m_impl.DrawPrimitives(kTriangleList, m_kind, m_buffer.get(), count);
    }
    m_writeOffset = 0;
    m_pendingCount = 0;
}

void TDrawCache::ApplyUvRect(uint8_t* vertices, int count, TTexture* texture) {
    TUVRect rect;
    bool rotated = false;
    if (!texture || !texture->GetUVRect(rect, rotated)) return;
    const int offset = TVertexSet::UvOffset(m_kind);
    for (int i = 0; i < count; ++i) {
        uint8_t* at = vertices + static_cast<size_t>(i) * m_vertexSize + offset;
        float uv[2];
        // Copied out and back because a byte position in the buffer need not be aligned for
        // floats.
        std::memcpy(uv, at, sizeof(uv));
        uv[0] = uv[0] * rect.du + rect.u;
        uv[1] = uv[1] * rect.dv + rect.v;
        std::memcpy(at, uv, sizeof(uv));
    }
}

// The caller has made sure that the vertices fit. Coordinates are remapped for the texture pending
// now, so a batch must not outlive a change of texture.
void TDrawCache::Append(const TVertexSet& vertices) {
    const int count = vertices.GetCount();
    uint8_t* at = m_buffer.get() + m_writeOffset;
    std::memcpy(at, vertices.GetData(), static_cast<size_t>(count) * m_vertexSize);
    ApplyUvRect(at, count, PendingTexture());
    m_writeOffset += static_cast<int64_t>(count) * m_vertexSize;
    m_pendingCount += count;
    m_pending = true;
}

void TDrawCache::DrawNow(uint32_t type, const TVertexSet& vertices, const uint16_t* indices, int indexCount) {
    // The copy below overwrites the start of the buffer, where a waiting batch lies.
    Flush();
    const int count = vertices.GetCount();
    std::memcpy(m_buffer.get(), vertices.GetData(), static_cast<size_t>(count) * m_vertexSize);
    ApplyUvRect(m_buffer.get(), count, PendingTexture());
    TTextureTracker::GetInstance().Touch(m_impl.GetPendingTexture());
    if (indices)
        m_impl.DrawIndexedPrimitives(type, vertices.GetKind(), m_buffer.get(), count, indices, indexCount);
    else
        m_impl.DrawPrimitives(type, vertices.GetKind(), m_buffer.get(), count);
}

void TDrawCache::UseBatch(TBatch batch) {
    if (m_batch == batch) return;
    // Flush picks the device call by m_batch, so the old batch is drawn before the kind is
    // switched.
    Flush();
    m_batch = batch;
}

void TDrawCache::AddList(const TVertexSet& vertices) {
    UseBatch(TBatch::kList);
    // An exact fit is still appended. After a flush the set fits, since the callers refuse more
    // than m_maxVertices.
    if (m_pendingCount + vertices.GetCount() > m_maxVertices) Flush();
    Append(vertices);
}

void TDrawCache::AddPrimitives(uint32_t type, const TVertexSet& vertices) {
    // Comes before the size check because m_maxVertices belongs to the vertex kind.
    SetVertexKind(vertices.GetKind());
    const int count = vertices.GetCount();
    if (count > m_maxVertices || count <= 0 || !vertices.GetData()) return;
    if (type == kTriangleList) {
        AddList(vertices);
    } else if (type == kTriangleFan && count == 4 && vertices.GetKind() == TVertexSet::k2d) {
        const auto* fan = static_cast<const T2dVertex*>(vertices.GetData());
        m_quadList[0] = fan[0];
        m_quadList[1] = fan[1];
        m_quadList[2] = fan[2];
        m_quadList[3] = fan[0];
        m_quadList[4] = fan[2];
        m_quadList[5] = fan[3];
        // The check above saw four vertices, but the list has six.
        if (6 > m_maxVertices) return;
        AddList(TVertexSet(m_quadList, 6));
    } else {
        DrawNow(type, vertices, nullptr, 0);
    }
}

void TDrawCache::AddIndexedPrimitives(uint32_t type, const TVertexSet& vertices, const uint16_t* indices,
                                      int indexCount) {
    SetVertexKind(vertices.GetKind());
    const int count = vertices.GetCount();
    if (count > m_maxVertices || count <= 0 || !vertices.GetData() || !indices || indexCount <= 0) return;
    // Only triangle lists can be joined by appending indices; a list with more indices than the
    // index buffer holds is drawn from the caller's array.
    if (type != kTriangleList || indexCount > m_indexCapacity) {
        DrawNow(type, vertices, indices, indexCount);
        return;
    }
    UseBatch(TBatch::kIndexed);
    if (m_pendingCount + count > m_maxVertices || m_pendingIndexCount + indexCount > m_indexCapacity) Flush();
    uint16_t* out = m_indices.get() + m_pendingIndexCount;
    // Read after the possible flush, which resets it to 0. With 40 vertices waiting, index 3
    // becomes 43.
    const uint16_t base = static_cast<uint16_t>(m_pendingCount);
    for (int i = 0; i < indexCount; ++i)
        out[i] = static_cast<uint16_t>(indices[i] + base);
    m_pendingIndexCount += indexCount;
    // Comes last because it raises m_pendingCount, which the index offset above needs at its old
    // value.
    Append(vertices);
}

void TDrawCache::AddQuads(const TVertexSet& vertices) {
    SetVertexKind(vertices.GetKind());
    const int count = vertices.GetCount();
    // Rounded down to whole quads: a limit of 65535 vertices becomes 65532.
    const int most = std::min(m_maxVertices, static_cast<int>(TGfxDevice::kMaxQuadsPerDraw) * 4) / 4 * 4;
    if (count > most || count <= 0 || count % 4 != 0 || !vertices.GetData()) return;
    UseBatch(TBatch::kQuads);
    if (m_pendingCount + count > most) Flush();
    TUVRect rect;
    bool rotated = false;
    TTexture* texture = PendingTexture();
    // The caller's vertices are read-only, so they can be drawn directly only if the texture needs
    // no remapping.
    if (m_pendingCount == 0 && count >= kDirectQuadVertices &&
        !(texture && texture->GetUVRect(rect, rotated))) {
        TTextureTracker::GetInstance().Touch(m_impl.GetPendingTexture());
        m_impl.DrawQuads(m_kind, vertices.GetData(), count / 4);
        return;
    }
    Append(vertices);
}

} // namespace TS50
