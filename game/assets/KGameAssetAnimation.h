#pragma once

#include "game/assets/KGameAsset.h"

#include <memory>

namespace TS50 {

class TAnimatedTexture;

// An animation of the library: the animated texture of its name, loaded at once when it is read.
class KGameAssetAnimation : public KGameAsset {
public:
    explicit KGameAssetAnimation(const str& name, KMediaRead read = KMediaRead::kAtOnce);
    ~KGameAssetAnimation() override;

    std::shared_ptr<TAnimatedTexture> GetAnimation() const { return m_animation; }
    void Refresh() override;
    bool IsMissing() const override { return !m_animation; }

private:
    std::shared_ptr<TAnimatedTexture> m_animation;
};

} // namespace TS50
