#pragma once

#include "platform/gl/TGlFunctions.h"

#include <cstddef>
#include <cstdint>

namespace TS50 {

// A GL buffer that draws' data is appended to, so that a draw costs no buffer of its own. Where the
// context can map a buffer for good (buffer storage), the data is copied straight into that mapping
// and the buffer is fenced in four segments: a segment is written again only once the draws that read
// it last time are done. Elsewhere each write is a sub-data upload, and a full buffer is replaced by
// fresh storage (GL keeps the old one for the draws still reading it). A write larger than the buffer
// makes a larger one (its name changes).
class TGlStreamBuffer {
public:
    static constexpr size_t kSegments = 4;

    // target is GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER; persistent asks for the mapped kind, which
    // needs BufferStorage.
    TGlStreamBuffer(TGlFunctions& gl, GLenum target, size_t capacity, bool persistent);
    TGlStreamBuffer(const TGlStreamBuffer&) = delete;
    TGlStreamBuffer& operator=(const TGlStreamBuffer&) = delete;

    // Copies bytes in at an offset that is a multiple of align, and answers that offset. The buffer is
    // bound to its target when a GL call needs it (an element buffer to the bound vertex array).
    size_t Write(const void* data, size_t bytes, size_t align);
    // Deletes the GL buffer; the context must be current.
    void Destroy();

    uint32_t Name() const { return m_name; }
    // Counts the buffers made: a vertex array must be pointed at a new one (GL may give it the name of
    // the one it replaced).
    uint32_t Generation() const { return m_generation; }
    size_t Capacity() const { return m_capacity; }
    bool IsPersistent() const { return m_mapped != nullptr; }

private:
    void Allocate(size_t capacity);
    size_t SegmentOf(size_t offset) const { return offset / (m_capacity / kSegments); }
    // Fences the segments written since the last fence (their draws are all issued).
    void FenceOpenSegments();
    // Waits until the draws that last read the segment are done.
    void WaitFor(size_t segment);

    TGlFunctions& m_gl;
    GLenum m_target;
    bool m_wantPersistent;
    uint32_t m_name = 0;
    uint32_t m_generation = 0;
    size_t m_capacity = 0;
    size_t m_offset = 0;
    uint8_t* m_mapped = nullptr;
    GLsync m_fences[kSegments] = {};
    // The segments written since the last fence: [m_openFirst, m_openLast].
    size_t m_openFirst = 0;
    size_t m_openLast = 0;
    bool m_open = false;
};

} // namespace TS50
