/*
 * Simulates a video memory of limited size to estimate how many bytes each frame would upload.
 * BeginFrame sets the budget and zeroes the frame's count; Touch then finds the storage behind
 * each drawn texture and either moves its entry to the recent end or counts an upload and evicts
 * from the old end. The list holds the order and the index finds an entry in it, so the two must
 * change together under the mutex.
 */
#include "core/render/TTextureTracker.h"

#include "core/render/TDxTextureData.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TexturePixelOwner.h"
#include "core/system/Settings.h"

#include <algorithm>
#include <limits>

namespace TS50 {

namespace {

// The storage behind a texture, with its size in bytes (the device surface's, 0 without one).
std::shared_ptr<const void> ResolveStorage(const std::shared_ptr<TTexture>& texture, int64_t& size) {
    // A texture that is not a surface is replaced by its current frame; with no frame there is
    // nothing to account for.
    std::shared_ptr<TTexture> surface = texture;
    if (!IsSurfaceTexture(surface.get())) {
        std::shared_ptr<TTexture> frame;
        if (!GetFrameTexture(*texture, frame)) return nullptr;
        surface = frame;
    }
    std::shared_ptr<const void> storage = GetPixelStorage(surface);
    if (!storage) return nullptr;
    // The void pointer must be cast back to the type whose address GetPixelStorage stored before
    // dynamic_cast can look for a device storage.
    const auto* data = static_cast<const TTextureData*>(storage.get());
    const auto* device = dynamic_cast<const TDxTextureData*>(data);
    // A 256 by 128 surface counts as 131072 bytes; the product is made in 64 bits.
    size = device && device->GetDeviceTexture()
               ? static_cast<int64_t>(data->surfaceWidth) * static_cast<int64_t>(data->surfaceHeight) * 4
               : 0;
    return storage;
}

// Saturates instead of wrapping: 3000000000 bytes are reported as 2147483647.
int Clamped(int64_t value) {
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

TTextureTracker& TTextureTracker::GetInstance() {
    static TTextureTracker tracker;
    return tracker;
}

void TTextureTracker::BeginFrame() {
    const int64_t budget = GetSettingInt(Setting::kVirtualVram);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (budget != m_budget) {
        m_budget = budget;
        ClearLocked();
    }
    m_frameUpload = 0;
}

void TTextureTracker::Touch(const std::shared_ptr<TTexture>& texture) {
    if (!texture) return;
    int64_t size = 0;
    // Resolved before the lock is taken, so the calls into texture code do not run under the
    // tracker's mutex.
    std::shared_ptr<const void> storage = ResolveStorage(texture, size);
    if (!storage) return;

    std::lock_guard<std::mutex> lock(m_mutex);
    // The weak keys do not keep a texture alive. They compare by ownership record, so an expired
    // entry still has its place and cannot be mistaken for a newer texture.
    auto found = m_index.find(storage);
    if (found != m_index.end()) {
        // Already the most recently used: nothing to do for the second batch in a row.
        auto last = std::prev(m_entries.end());
        if (found->second != last) {
            // Splicing relinks the node without copying it, so iterators held in the index stay
            // valid.
            m_entries.splice(m_entries.end(), m_entries, found->second);
            found->second = std::prev(m_entries.end());
        }
        return;
    }
    // A storage larger than the whole budget would push every entry out, itself last: nothing stays
    // (and nothing is made to be dropped again at once).
    if (size > m_budget) {
        ClearLocked();
        // As it never becomes resident, such a storage counts in full at each touch.
        m_frameUpload += size;
        return;
    }
    // The size is stored with the entry and the same figure is subtracted on eviction, so the
    // total balances even if the surface changes size later.
    m_entries.push_back(TEntry{storage, size});
    m_index.emplace(storage, std::prev(m_entries.end()));
    m_total += size;
    m_frameUpload += size;
    // With a budget of 100 and a total of 90, adding 30 gives 120; dropping an oldest entry of 40
    // leaves 80 and ends the loop. The new entry survives, as it fits the budget alone.
    while (m_budget < m_total && !m_entries.empty()) {
        TEntry& oldest = m_entries.front();
        // The index goes first, because its key is read from the entry that pop_front destroys.
        m_index.erase(oldest.storage);
        m_total -= oldest.size;
        m_entries.pop_front();
    }
}

int TTextureTracker::GetFrameUpload() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Clamped(m_frameUpload);
}

void TTextureTracker::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ClearLocked();
}

// The caller must hold m_mutex; it is not recursive, so it can't be locked again here. The budget
// and the frame's upload count are kept.
void TTextureTracker::ClearLocked() {
    m_total = 0;
    m_index.clear();
    m_entries.clear();
}

int TTextureTracker::GetTotal() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Clamped(m_total);
}

int TTextureTracker::GetBudget() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Clamped(m_budget);
}

size_t TTextureTracker::GetEntryCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

} // namespace TS50
