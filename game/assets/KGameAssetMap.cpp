/*
 * Makes a sprite sheet record, cutting the suffix from its name but not from the path it reads.
 */
#include "game/assets/KGameAssetMap.h"

#include "game/assets/KTextureMap.h"

namespace TS50 {

namespace {
str WithoutMapSuffix(const str& name) {
    const int length = name.Length();
    // The length test keeps Substr from a negative start.
    if (length >= 4 && name.Substr(length - 4) == str(".map")) return name.Substr(0, length - 4);
    return name;
}
} // namespace

KGameAssetMap::KGameAssetMap(const str& name)
    : KGameAsset(kMap, WithoutMapSuffix(name)), m_map(std::make_shared<KTextureMap>(name + ".xml")) {}

KGameAssetMap::~KGameAssetMap() = default;

} // namespace TS50
