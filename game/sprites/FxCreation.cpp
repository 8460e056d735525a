/*
 * Makes effect entities and can tie their lifetime to a parent's clock. The timed form creates,
 * attaches and schedules in that order, and returns the entity even when a later step is skipped.
 */
#include "game/sprites/FxCreation.h"

#include "game/framework/KEntityUpdate.h"
#include "game/sprites/KFxSprite.h"

namespace TS50 {

std::shared_ptr<KFxSprite> CreateFxSprite(const str& path, bool pooled, const TVec2& position) {
    return std::make_shared<KFxSprite>(path, pooled, position);
}

std::shared_ptr<KFxSprite> CreateFxSpriteTimed(const str& path, int delay, bool attach, int layer,
                                               bool pooled, const std::shared_ptr<KEntityDisplay>& parent,
                                               const TVec2& position, std::function<void()> callback) {
    std::shared_ptr<KFxSprite> sprite = CreateFxSprite(path, pooled, position);
    if (!parent) return sprite;
    // Without attach, the returned pointer is the only owner made here, so the caller has to keep
    // it.
    if (attach) parent->AddChild(sprite, layer);
    KEntityUpdate* host = parent->AsUpdate();
    // A negative delay schedules nothing, so a callback passed with it does not run. A caller's
    // callback replaces the automatic removal.
    if (delay < 0 || !host) return sprite;
    if (!callback) {
        // Weak: the message lives in the parent and must not keep it, or the effect, alive.
        std::weak_ptr<KEntityDisplay> weakParent = parent;
        std::weak_ptr<KFxSprite> weakSprite = sprite;
        callback = [weakParent, weakSprite] {
            const std::shared_ptr<KEntityDisplay> owner = weakParent.lock();
            const std::shared_ptr<KFxSprite> effect = weakSprite.lock();
            if (owner && effect) owner->RemoveChild(effect);
        };
    }
    host->AddMessage(1, str(), std::move(callback), delay);
    return sprite;
}

} // namespace TS50
