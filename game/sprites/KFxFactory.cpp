/*
 * Lends out effect sprites by path and takes them back for reuse. Create marks an entry as in use
 * and returns a weak pointer, since the cache is the owner; Release finds the entry by sprite
 * identity and clears the mark.
 */
#include "game/sprites/KFxFactory.h"

#include "game/fx/TFxSprite.h"
#include "game/sprites/KFxSprite.h"

namespace TS50 {

namespace {
std::shared_ptr<KFxFactory> gFactory;
} // namespace

KFxFactory::KFxFactory() = default;

KFxFactory::~KFxFactory() = default;

std::shared_ptr<KFxFactory> KFxFactory::GetInstance() {
    if (!gFactory) gFactory = std::make_shared<KFxFactory>();
    return gFactory;
}

std::shared_ptr<KFxFactory> KFxFactory::PeekInstance() {
    return gFactory;
}

void KFxFactory::ReleaseInstance() {
    // Others holding the shared pointer keep the old factory alive, while a later GetInstance
    // makes a new, empty one.
    gFactory.reset();
}

std::weak_ptr<TFxSprite> KFxFactory::Create(const str& path) {
    // Two requests without a release make two entries; after the first is released, a third
    // request reuses it.
    auto [first, last] = m_cache.equal_range(path);
    for (auto it = first; it != last; ++it) {
        if (it->second.inUse) continue;
        it->second.inUse = true;
        it->second.sprite->LoadFx(path, true);
        return it->second.sprite;
    }
    std::shared_ptr<TFxSprite> sprite = TFxSprite::Create(1, path);
    m_cache.emplace(path, sEntry{sprite, true});
    return sprite;
}

void KFxFactory::Release(const std::weak_ptr<TFxSprite>& sprite) {
    const std::shared_ptr<TFxSprite> released = sprite.lock();
    if (!released) return;
    for (auto& entry : m_cache)
        if (entry.second.sprite == released) entry.second.inUse = false;
}

void KFxFactory::AttachEffects(const std::vector<std::shared_ptr<KFxSprite>>& effects,
                               const std::shared_ptr<KEntityDisplay>& parent) {
    if (!parent) return;
    for (const auto& effect : effects)
        if (effect) parent->AddChild(effect, 0);
}

} // namespace TS50
