#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TS50 {

// The particles of one system: a fixed number of equally sized float records in one block, each
// either live or free. Creating a particle moves the front free record to the front of the live
// list; expiring one moves it back to the front of the free list, so the record freed last is
// reused first. The lists are links kept beside the records: nothing is allocated or freed while
// an effect runs, and walking the live particles needs no iterator objects.
class TParticleCollection {
public:
    // The link that ends a list.
    static constexpr int kNone = -1;

    TParticleCollection() = default;
    virtual ~TParticleCollection();
    TParticleCollection(const TParticleCollection&) = delete;
    TParticleCollection& operator=(const TParticleCollection&) = delete;

    // Lays out `count` records of `floatsPerRecord` floats, all free, in the given block (owned by
    // the caller, at least count * floatsPerRecord floats) or in one of its own. The free list
    // starts with the last record. Live particles of an earlier layout are dropped.
    void Allocate(int count, int floatsPerRecord, float* block = nullptr);
    // Frees an own block and forgets the layout.
    void Clear();

    int GetLiveCount() const { return m_liveCount; }
    int GetCapacity() const { return m_capacity; }
    int GetFloatsPerRecord() const { return m_floats; }
    // The record size in bytes.
    int GetStride() const { return m_floats * 4; }
    float* GetBlock() const { return m_block; }

    // Takes the front free record and puts it at the front of the live list; answers its index,
    // or kNone when every record is live.
    int Create();
    // Moves a live record to the front of the free list (a record that is not live stays).
    void Expire(int index);
    bool IsLive(int index) const { return index >= 0 && index < m_capacity && m_live[index]; }

    // The live list from its front (the newest particle) on, and the free list.
    int FirstLive() const { return m_liveHead; }
    int FirstFree() const { return m_freeHead; }
    int Next(int index) const { return m_next[index]; }
    float* Record(int index) const { return m_block + static_cast<size_t>(index) * m_floats; }

private:
    float* m_block = nullptr;
    int m_capacity = 0;
    int m_floats = 0;
    bool m_externalBlock = false;
    // Links of both lists: the next record, and the previous live one.
    std::vector<int> m_next;
    std::vector<int> m_previous;
    std::vector<uint8_t> m_live;
    int m_liveHead = kNone;
    int m_freeHead = kNone;
    int m_liveCount = 0;
};

} // namespace TS50
