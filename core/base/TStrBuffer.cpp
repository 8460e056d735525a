#include "core/base/TStrBuffer.h"

#include <cstdlib>
#include <new>

#include "core/base/TThreadId.h"
#include "core/base/str.h"

namespace TS50 {

namespace {

bool IsContinuationByte(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Steps forward `count` characters from `offset` (Utf8SequenceBytes), stopping at the
// terminator. Returns the characters actually walked.
int WalkForward(const char* data, int& offset, int count) {
    int walked = 0;
    while (walked < count && data[offset] != 0) {
        offset += Utf8SequenceBytes(data + offset);
        ++walked;
    }
    return walked;
}

// The character boundary before a boundary. Every byte that is no continuation byte starts a
// character (Utf8SequenceBytes only ever takes continuation bytes into a character) and a
// character is at most four bytes, so the boundary is among the four bytes before: the last of
// them that is no continuation byte when its character ends here, else the byte just before (a
// continuation byte of its own). A walk back therefore costs one step a character in malformed
// text too, where stepping onto the last lead byte and walking forward from the start again made
// a backward walk over stray continuation bytes cost the square of its length.
int PreviousBoundary(const char* data, int offset) {
    const int from = offset > 4 ? offset - 4 : 0;
    for (int c = offset - 1; c >= from; --c)
        if (!IsContinuationByte(static_cast<unsigned char>(data[c])))
            return c + Utf8SequenceBytes(data + c) == offset ? c : offset - 1;
    return offset - 1;
}

} // namespace

TStrBuffer* TStrBuffer::Create(int capacity) {
    if (capacity < 1) capacity = 1;
    auto* buffer = new TStrBuffer;
    buffer->data = static_cast<char*>(std::malloc(static_cast<size_t>(capacity)));
    if (!buffer->data) {
        delete buffer;
        throw std::bad_alloc();
    }
    buffer->data[0] = 0;
    buffer->capacity = capacity;
    buffer->owner = CurrentEngineThread();
    return buffer;
}

void TStrBuffer::Destroy(TStrBuffer* buffer) {
    std::free(buffer->data);
    delete buffer;
}

int TStrBuffer::ByteOffsetOf(int index) {
    if (index <= 0) return 0;
    const uint64_t pair = cachedPair.load(std::memory_order_relaxed);
    const int cachedIndex = IndexOf(pair);
    const int cachedOffset = OffsetOf(pair);
    int reached = 0;
    int offset = 0;
    if (index >= cachedIndex) {
        offset = cachedOffset;
        reached = cachedIndex + WalkForward(data, offset, index - cachedIndex);
    } else if (index > cachedIndex / 2) {
        offset = cachedOffset;
        for (reached = cachedIndex; reached > index; --reached)
            offset = PreviousBoundary(data, offset);
    } else {
        reached = WalkForward(data, offset, index);
    }
    // Past the end the walk stops at the terminator: cache the index actually reached so that
    // the pair always names a real boundary.
    SetCache(reached, offset);
    return offset;
}

bool TStrBuffer::IsOwnedByCurrentThread() const {
    const int current = CurrentEngineThread();
    return current != kNotEngineThread && current == owner;
}

} // namespace TS50
