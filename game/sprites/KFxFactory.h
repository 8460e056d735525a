#pragma once

#include "core/base/str.h"

#include <map>
#include <memory>
#include <vector>

namespace TS50 {

class KEntityDisplay;
class KFxSprite;
class TFxSprite;

// The process-wide cache of effect sprites by effect path. A request takes the first free sprite of
// its path and restarts its effect, or makes a new one; a sprite is free again once released. The
// cache keeps every sprite it made for as long as it lives.
class KFxFactory {
public:
    KFxFactory();
    virtual ~KFxFactory();
    KFxFactory(const KFxFactory&) = delete;
    KFxFactory& operator=(const KFxFactory&) = delete;

    static std::shared_ptr<KFxFactory> GetInstance();
    // The factory, or empty; never makes one.
    static std::shared_ptr<KFxFactory> PeekInstance();
    // Drops the factory's own reference (game shutdown).
    static void ReleaseInstance();

    std::weak_ptr<TFxSprite> Create(const str& path);
    // Every entry of that sprite becomes free.
    void Release(const std::weak_ptr<TFxSprite>& sprite);
    // Adds each effect entity of the list that exists to the parent at layer 0, in list order.
    static void AttachEffects(const std::vector<std::shared_ptr<KFxSprite>>& effects,
                              const std::shared_ptr<KEntityDisplay>& parent);

    size_t GetCacheSize() const { return m_cache.size(); }

private:
    struct sEntry {
        std::shared_ptr<TFxSprite> sprite;
        bool inUse = false;
    };
    // Entries of one path keep their insertion order.
    std::multimap<str, sEntry> m_cache;
};

} // namespace TS50
