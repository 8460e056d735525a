#pragma once

#include "game/sprites/KGameSprite.h"

namespace TS50 {

class TFxSprite;

// The game's effect entity: it shows an effect sprite from the effect cache at its world position.
// Destroying it ends the effect and, when pooled, frees the cache entry for the next request of
// the same path. Neither the step interpolation nor the entity's opacity applies to effects.
class KFxSprite : public KGameSprite {
public:
    KFxSprite(const str& path, bool pooled, const TVec2& position);
    ~KFxSprite() override;

    std::shared_ptr<TFxSprite> GetFx() const;
    void DrawSelf(float interpolation) override;
    // Moves the effect's render origin along with the entity.
    void SetPosition(const TVec2& position) override;
    using KEntityDisplay::SetPosition;

    bool IsPooled() const { return m_pooled; }

private:
    bool m_pooled;
};

} // namespace TS50
