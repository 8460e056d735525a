#pragma once

#include "game/assets/KGameAsset.h"

#include <memory>

namespace TS50 {

class TTexture;

// A picture of the library: the texture of its name.
class KGameAssetImage : public KGameAsset {
public:
    explicit KGameAssetImage(const str& name, KMediaRead read = KMediaRead::kAtOnce);
    ~KGameAssetImage() override;

    // Empty when no image file was found.
    std::shared_ptr<TTexture> GetImage() const { return m_image; }
    void Refresh() override;
    bool IsMissing() const override { return !m_image; }

private:
    std::shared_ptr<TTexture> m_image;
};

} // namespace TS50
