#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TS50 {

// The particles of one system: a fixed number of equally sized float records, each either live or
// free. Creating a particle moves the front free record to the front of the live list; expiring
// one moves it back to the front of the free list, so the record freed last is reused first. The
// lists are links kept beside the records: nothing is allocated or freed while an effect runs.
//
// The records lie in tiles of kTile particles: a tile holds float 0 of its kTile records, then
// their float 1, and so on. A program can then run on a whole tile in place, one float row at a
// time; float f of a record is at Record(index)[f * kFloatStride].
class TParticleCollection {
public:
    static constexpr int kTile = 64;
    static constexpr int kFloatStride = kTile;
    // The link that ends a list.
    static constexpr int kNone = -1;

    TParticleCollection() = default;
    virtual ~TParticleCollection();
    TParticleCollection(const TParticleCollection&) = delete;
    TParticleCollection& operator=(const TParticleCollection&) = delete;

    // The floats a block for `count` records of `floatsPerRecord` floats holds (whole tiles).
    static size_t BlockFloats(int count, int floatsPerRecord);

    // Lays out `count` records of `floatsPerRecord` floats, all free, in the given block (owned by
    // the caller, BlockFloats() floats) or in a zeroed one of its own. The free list starts with
    // the last record. Live particles of an earlier layout are dropped.
    void Allocate(int count, int floatsPerRecord, float* block = nullptr);
    // Frees an own block and forgets the layout.
    void Clear();

    int GetLiveCount() const { return m_liveCount; }
    int GetCapacity() const { return m_capacity; }
    int GetFloatsPerRecord() const { return m_floats; }
    float* GetBlock() const { return m_block; }

    // Takes the front free record and puts it at the front of the live list; answers its index,
    // or kNone when every record is live.
    int Create();
    // Moves a live record to the front of the free list (a record that is not live stays).
    void Expire(int index);
    bool IsLive(int index) const { return index >= 0 && index < m_capacity && m_live[index]; }

    // The order of creation: a record made later has a larger number. The live list runs from the
    // largest number down, so that records sorted by it are in the order a walk meets them.
    uint64_t GetCreationNumber(int index) const { return m_creation[index]; }

    // The live list from its front (the newest particle) on, and the free list.
    int FirstLive() const { return m_liveHead; }
    int FirstFree() const { return m_freeHead; }
    int Next(int index) const { return m_next[index]; }
    // Float 0 of a record; its float f is at [f * kFloatStride].
    float* Record(int index) const {
        return m_block + static_cast<size_t>(index / kTile) * kTile * m_floats + index % kTile;
    }

    // Tiles: tile t holds records t * kTile to t * kTile + kTile - 1.
    int GetTileCount() const { return (m_capacity + kTile - 1) / kTile; }
    float* Tile(int tile) const { return m_block + static_cast<size_t>(tile) * kTile * m_floats; }
    int GetTileLiveCount(int tile) const { return m_tileLive[tile]; }

private:
    float* m_block = nullptr;
    int m_capacity = 0;
    int m_floats = 0;
    bool m_externalBlock = false;
    // Links of both lists: the next record, and the previous live one.
    std::vector<int> m_next;
    std::vector<int> m_previous;
    std::vector<uint8_t> m_live;
    std::vector<uint64_t> m_creation;
    uint64_t m_created = 0;
    std::vector<int> m_tileLive;
    int m_liveHead = kNone;
    int m_freeHead = kNone;
    int m_liveCount = 0;
};

} // namespace TS50
