#pragma once

#include "game/sprites/KGameSprite.h"

namespace TS50 {

class TAnimatedSprite;

// A game sprite whose engine sprite is an animated sprite running on the game clock, so that
// every game animation pauses with the game.
class KGameAnimatedSprite : public KGameSprite {
public:
    KGameAnimatedSprite();
    KGameAnimatedSprite(const str& name, int32_t layer, bool visible, const TVec2& position,
                        std::weak_ptr<KEntityDisplay> parent);
    // Stops the running animation.
    ~KGameAnimatedSprite() override;

    // Empty when the engine sprite is not an animated one.
    std::shared_ptr<TAnimatedSprite> GetAnimation() const;
    // Plays the animation's timeline of that name; the name is recorded in any case.
    virtual void PlayAnimation(const str& name);
    virtual bool IsAnimating(int depth);
    void StopAnimation();
    const str& GetAnimationName() const { return m_animationName; }

private:
    void UseGameClock();

    str m_animationName;
};

} // namespace TS50
