#pragma once

#include "core/asset/TAsset.h"
#include "core/base/str.h"

#include <memory>
#include <mutex>

namespace TS50 {

class TSoundDataSource;
class TSoundInstance;

// A sound asset: a sound file, the volume group it plays in, and whether it is streamed from its
// file while it plays or kept in memory. Loading makes its data source; playing makes a sound
// instance that the sound manager keeps until it is done.
class TSound : public TAsset {
public:
    // Use Create (or Get): a sound lives in a shared pointer and is registered by name.
    TSound(const str& fileName, int group, bool inMemory);

    static const void* GetTypeTag();
    const char* GetClassName() const override { return "TSound"; }
    bool IsA(TClassId id) const override { return id == &TSound::GetTypeTag || TAsset::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }

    // The sound of a name ("audio/click", options after "?": "group=" a number, "inmemory"; any
    // other option only makes a different cache entry). A cached sound is returned as it is, even
    // one that failed to load; a new one is loaded at once (loadNow) or on the loader thread.
    // Empty for an empty name, when no file is found, or when the cache holds another kind of
    // asset under the name.
    static std::shared_ptr<TSound> Get(const str& name, bool loadNow = false);
    // The cached sound of exactly that name, or empty (also for another kind of asset).
    static std::shared_ptr<TSound> Find(const str& name);
    // A new sound registered under key (without short names).
    static std::shared_ptr<TSound> Create(const str& key, const str& fileName, int group, bool inMemory);

    // A new playing instance (loading the sound first when needed); empty when the sound cannot
    // be loaded.
    std::shared_ptr<TSoundInstance> Play(bool looping = false, float fadeIn = 0.0f);
    // Stops and forgets every live instance of this sound.
    void Stop();
    // Seconds; 0 when the sound failed to load.
    float GetLength();

    bool DoLoad() override;
    // The preparation reads and decodes the file into its data source (ahead of the load, on a
    // loader helper); the load only takes the source.
    bool CanPrepare() const override { return true; }
    std::unique_ptr<TPreparedLoad> Prepare() override;

    int GetGroup() const { return m_group; }
    const str& GetFileName() const { return m_fileName; }
    bool IsInMemory() const { return m_inMemory; }
    std::shared_ptr<TSoundDataSource> GetDataSource() const;

private:
    const int m_group;
    const str m_fileName;
    const bool m_inMemory;
    // Set by the load (loader thread), read by players (main thread).
    mutable std::mutex m_sourceLock;
    std::shared_ptr<TSoundDataSource> m_dataSource;
};

} // namespace TS50
