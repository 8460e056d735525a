#pragma once

#include <atomic>
#include <cstdint>

namespace TS50 {

// The shared heap record behind a str. Copies of a str share one buffer; the reference count
// decides when it is freed and when a writer must copy first. The counts and the position cache
// are atomics so that any thread may read or refresh them without a data race.
struct TStrBuffer {
    char* data = nullptr;                // UTF-8 text, always zero-terminated (malloc/free)
    std::atomic<int32_t> refs{1};        // str values sharing this buffer
    std::atomic<int32_t> charCount{-1};  // code points, -1 when not yet known
    std::atomic<int32_t> byteLength{-1}; // bytes before the terminator, -1 when not yet known
    int32_t capacity = 0;                // bytes allocated for data
    std::atomic<uint64_t> cachedPair{0}; // last looked-up (character index, byte offset)
    int32_t owner = 0;                   // engine thread number of the creating thread

    // A buffer of the given capacity (at least 1) holding the empty text, owned by the caller's thread.
    static TStrBuffer* Create(int capacity);
    // Frees data, then the record.
    static void Destroy(TStrBuffer* buffer);

    // Byte offset of a character index; moves the position cache (index 0 leaves it alone).
    int ByteOffsetOf(int index);

    // Index and offset travel in one word, so a reader never sees half of another pair.
    static int IndexOf(uint64_t pair) { return static_cast<int32_t>(static_cast<uint32_t>(pair)); }
    static int OffsetOf(uint64_t pair) { return static_cast<int32_t>(static_cast<uint32_t>(pair >> 32)); }
    int CachedIndex() const { return IndexOf(cachedPair.load(std::memory_order_relaxed)); }
    int CachedOffset() const { return OffsetOf(cachedPair.load(std::memory_order_relaxed)); }
    void SetCache(int index, int offset) {
        cachedPair.store(static_cast<uint32_t>(index) |
                             (static_cast<uint64_t>(static_cast<uint32_t>(offset)) << 32),
                         std::memory_order_relaxed);
    }
    void ResetCache() { cachedPair.store(0, std::memory_order_relaxed); }

    // True when the calling thread is a registered engine thread that created this buffer.
    bool IsOwnedByCurrentThread() const;
};

} // namespace TS50
