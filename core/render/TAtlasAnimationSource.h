#pragma once

#include "core/base/str.h"

#include <memory>

namespace TS50 {

class TAtlasAnimation;

// How an atlas finds animations by name (sprites implement it: TAnimatedTextureLink). Without one
// bound, no name is an animation.
class TAtlasAnimationSource {
public:
    virtual ~TAtlasAnimationSource() = default;

    // Finds or creates the animation of a name (with its options); empty when the name is none.
    virtual std::shared_ptr<TAtlasAnimation> FindAnimation(const str& name) = 0;
};

} // namespace TS50
