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

// One step back from a character boundary: back one byte, then past continuation bytes onto a
// lead byte. False when the step does not land on the boundary the forward rule would give
// (malformed text), so the caller can fall back to a forward walk.
bool StepBack(const char* data, int& offset) {
    if (offset <= 0) return false;
    int p = offset - 1;
    while (p > 0 && IsContinuationByte(static_cast<unsigned char>(data[p])))
        --p;
    int next = p;
    WalkForward(data, next, 1);
    if (next != offset) return false;
    offset = p;
    return true;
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
        reached = cachedIndex;
        while (reached > index && StepBack(data, offset))
            --reached;
        if (reached != index) {
            offset = 0;
            reached = WalkForward(data, offset, index);
        }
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
