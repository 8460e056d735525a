/*
 * Appends data to one GL buffer and starts over at its beginning when the end is reached. Write
 * picks the offset, then either uploads through GL or copies into the mapping after waiting on the
 * fences of the segments it enters. Draws that use written data must be issued before a later
 * Write leaves those segments, because the fence is placed at that point.
 */
#include "platform/gl/TGlStreamBuffer.h"

#include <algorithm>
#include <cstring>

namespace TS50 {

TGlStreamBuffer::TGlStreamBuffer(TGlFunctions& gl, GLenum target, size_t capacity, bool persistent)
    : m_gl(gl), m_target(target), m_wantPersistent(persistent && gl.BufferStorage) {
    Allocate(capacity);
}

void TGlStreamBuffer::Destroy() {
    for (GLsync& fence : m_fences) {
        if (fence) m_gl.DeleteSync(fence);
        fence = nullptr;
    }
    if (!m_name) return;
    // GL unmaps by target, so the buffer has to be bound first.
    if (m_mapped) {
        m_gl.BindBuffer(m_target, m_name);
        m_gl.UnmapBuffer(m_target);
    }
    m_gl.DeleteBuffers(1, &m_name);
    m_name = 0;
    m_mapped = nullptr;
}

// The capacity is rounded up to a multiple of kSegments: 10 becomes (10 + 3) / 4 * 4 = 12, and 0
// becomes 4, so SegmentOf never divides by zero.
void TGlStreamBuffer::Allocate(size_t capacity) {
    Destroy();
    // Whole segments, so that each segment's bytes are a quarter of the buffer.
    m_capacity = (std::max<size_t>(capacity, kSegments) + kSegments - 1) / kSegments * kSegments;
    m_offset = 0;
    m_open = false;
    ++m_generation;
    m_gl.GenBuffers(1, &m_name);
    m_gl.BindBuffer(m_target, m_name);
    if (m_wantPersistent) {
        const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        m_gl.BufferStorage(m_target, static_cast<GLsizeiptr>(m_capacity), nullptr, flags);
        m_mapped = static_cast<uint8_t*>(
            m_gl.MapBufferRange(m_target, 0, static_cast<GLsizeiptr>(m_capacity), flags));
        if (m_mapped) return;
        // Storage without a mapping is no use: an ordinary buffer instead.
        m_gl.DeleteBuffers(1, &m_name);
        // Storage made by BufferStorage is immutable, so BufferData needs a fresh name.
        m_gl.GenBuffers(1, &m_name);
        m_gl.BindBuffer(m_target, m_name);
        m_wantPersistent = false;
    }
    m_gl.BufferData(m_target, static_cast<GLsizeiptr>(m_capacity), nullptr, GL_STREAM_DRAW);
}

size_t TGlStreamBuffer::Write(const void* data, size_t bytes, size_t align) {
    align = std::max<size_t>(align, 1);
    // Growth at least doubles: with 1024 bytes, a write of 1500 makes 2048. Allocate also resets
    // the offset to 0.
    if (bytes > m_capacity) Allocate(std::max(bytes, m_capacity * 2));
    // Rounds up to the alignment: offset 10 with align 16 gives 16.
    size_t offset = (m_offset + align - 1) / align * align;
    const bool wraps = offset + bytes > m_capacity;
    if (wraps) {
        offset = 0;
        if (!m_mapped) {
            m_gl.BindBuffer(m_target, m_name);
            m_gl.BufferData(m_target, static_cast<GLsizeiptr>(m_capacity), nullptr, GL_STREAM_DRAW);
        }
    }
    m_offset = offset + bytes;
    if (!m_mapped) {
        m_gl.BindBuffer(m_target, m_name);
        m_gl.BufferSubData(m_target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
        return offset;
    }
    const size_t first = SegmentOf(offset);
    // With segments of 256 bytes, 40 bytes at offset 240 end at 279 and so touch segments 0 and 1.
    // Counting at least one byte keeps an empty write at offset 0 from underflowing.
    const size_t last = SegmentOf(offset + std::max<size_t>(bytes, 1) - 1);
    // Moving on to another segment: the ones written so far are fenced, and each segment entered is
    // waited for. A write that goes on in the open segment needs neither.
    const bool continuing = m_open && !wraps && first == m_openLast;
    if (!continuing) {
        FenceOpenSegments();
        m_openFirst = first;
    }
    // When continuing, the first segment is already open and was waited for on entry.
    for (size_t segment = continuing ? first + 1 : first; segment <= last; ++segment)
        WaitFor(segment);
    m_openLast = last;
    m_open = true;
    std::memcpy(m_mapped + offset, data, bytes);
    return offset;
}

void TGlStreamBuffer::FenceOpenSegments() {
    if (!m_open) return;
    for (size_t segment = m_openFirst; segment <= m_openLast; ++segment) {
        if (m_fences[segment]) m_gl.DeleteSync(m_fences[segment]);
        m_fences[segment] = m_gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
    m_open = false;
}

void TGlStreamBuffer::WaitFor(size_t segment) {
    GLsync& fence = m_fences[segment];
    if (!fence) return;
    for (;;) {
        // The flush bit makes sure the fence reaches the GPU, as an unflushed one might never
        // signal. The timeout is one second in nanoseconds, after which the wait is repeated.
        const GLenum status = m_gl.ClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000);
        if (status != GL_TIMEOUT_EXPIRED) break;
    }
    m_gl.DeleteSync(fence);
    fence = nullptr;
}

} // namespace TS50
