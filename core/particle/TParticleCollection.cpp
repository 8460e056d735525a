/*
 * Hands out and takes back records by relinking indices, in constant time. Both lists share
 * m_next, because a record is in exactly one of them, while m_previous serves the live list alone.
 * Before Allocate the free list is empty, so Create answers kNone.
 */
#include "core/particle/TParticleCollection.h"

namespace TS50 {

TParticleCollection::~TParticleCollection() {
    Clear();
}

size_t TParticleCollection::BlockFloats(int count, int floatsPerRecord) {
    if (count <= 0 || floatsPerRecord <= 0) return 0;
    // Rounds up to whole tiles: 65 records of 10 floats take 2 tiles, or 1280 floats.
    return static_cast<size_t>((count + kTile - 1) / kTile) * kTile * floatsPerRecord;
}

void TParticleCollection::Allocate(int count, int floatsPerRecord, float* block) {
    Clear();
    if (count < 0) count = 0;
    if (floatsPerRecord < 0) floatsPerRecord = 0;
    m_floats = floatsPerRecord;
    if (block) {
        m_block = block;
        m_externalBlock = true;
    } else {
        // The extra float keeps the array from being empty when there are no records or no floats.
        m_block = new float[BlockFloats(count, floatsPerRecord) + 1]();
        m_externalBlock = false;
    }
    m_capacity = count;
    m_next.assign(count, kNone);
    m_previous.assign(count, kNone);
    m_live.assign(count, 0);
    m_creation.assign(count, 0);
    m_tileLive.assign((count + kTile - 1) / kTile, 0);
    // Record 0 is pushed first, so the free list starts with the last record.
    for (int i = 0; i < count; ++i) {
        m_next[i] = m_freeHead;
        m_freeHead = i;
    }
}

void TParticleCollection::Clear() {
    if (!m_externalBlock) delete[] m_block;
    m_block = nullptr;
    m_externalBlock = false;
    m_capacity = 0;
    m_floats = 0;
    m_next.clear();
    m_previous.clear();
    m_live.clear();
    m_creation.clear();
    m_tileLive.clear();
    m_liveHead = m_freeHead = kNone;
    // m_created is not reset, so creation numbers keep rising across layouts.
    m_liveCount = 0;
}

int TParticleCollection::Create() {
    const int index = m_freeHead;
    if (index == kNone) return kNone;
    m_freeHead = m_next[index];
    m_next[index] = m_liveHead;
    m_previous[index] = kNone;
    if (m_liveHead != kNone) m_previous[m_liveHead] = index;
    m_liveHead = index;
    m_live[index] = 1;
    m_creation[index] = ++m_created;
    ++m_tileLive[index / kTile];
    ++m_liveCount;
    return index;
}

void TParticleCollection::Expire(int index) {
    if (!IsLive(index)) return;
    m_live[index] = 0;
    --m_tileLive[index / kTile];
    // Both links must be read before the record joins the free list, which overwrites them.
    const int next = m_next[index];
    const int previous = m_previous[index];
    if (previous != kNone)
        m_next[previous] = next;
    else
        m_liveHead = next;
    if (next != kNone) m_previous[next] = previous;
    m_next[index] = m_freeHead;
    m_previous[index] = kNone;
    m_freeHead = index;
    --m_liveCount;
}

} // namespace TS50
