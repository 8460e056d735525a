#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>

namespace TS50 {

class TTexture;

// Accounting of texture uploads against a virtual video memory of "virtualvram" bytes: storages drawn
// recently are kept in least-recently-used order as if resident; drawing a storage that is not
// resident counts its bytes as this frame's upload (thrash), and the least recently used entries are
// dropped while the total exceeds the budget. No real texture is ever loaded or freed.
class TTextureTracker {
public:
    static TTextureTracker& GetInstance();

    TTextureTracker() = default;
    TTextureTracker(const TTextureTracker&) = delete;
    TTextureTracker& operator=(const TTextureTracker&) = delete;
    virtual ~TTextureTracker() = default;

    // Reads "virtualvram" (empties the tracker when it changed) and starts counting a new frame.
    virtual void BeginFrame();
    // The texture was drawn in a batch.
    virtual void Touch(const std::shared_ptr<TTexture>& texture);
    // Bytes counted as uploads since the frame began.
    virtual int GetFrameUpload();
    virtual void Clear();

    int GetTotal() const;
    int GetBudget() const;
    size_t GetEntryCount() const;

private:
    struct TEntry {
        std::weak_ptr<const void> storage;
        int64_t size;
    };
    using TEntryList = std::list<TEntry>;

    void ClearLocked();

    mutable std::mutex m_mutex;
    TEntryList m_entries; // front: least recently used
    std::map<std::weak_ptr<const void>, TEntryList::iterator, std::owner_less<>> m_index;
    int64_t m_total = 0;
    int64_t m_budget = 0;
    int64_t m_frameUpload = 0;
};

} // namespace TS50
