#pragma once

#include "game/assets/KGameAsset.h"

#include <memory>

namespace TS50 {

class KTextureMap;

// A sprite sheet of the library, read from the given name plus ".xml"; the asset is named
// without a final ".map" (the row "ui/hud.map" reads ui/hud.map.xml and is called "ui/hud").
class KGameAssetMap : public KGameAsset {
public:
    explicit KGameAssetMap(const str& name);
    ~KGameAssetMap() override;

    std::shared_ptr<KTextureMap> GetTextureMap() const { return m_map; }

private:
    std::shared_ptr<KTextureMap> m_map;
};

} // namespace TS50
