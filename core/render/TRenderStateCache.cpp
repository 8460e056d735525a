#include "core/render/TRenderStateCache.h"

namespace TS50 {

TRenderStateCache::TRenderStateCache()
    : shadeMode(0), blendMode(0), filter(0), addressU{}, addressV{}, cullMode(kCullUnknown),
      textureUnknown(false), boundStorageUnknown(false), depthWrite(kSwitchOff), depthTest(kSwitchOff),
      blendSwitch(kSwitchOff), alphaWrite(kSwitchOff), alphaTest(0),
      shadingTextureUnknown(false), ambient{}, material{} {
    Reset();
}

void TRenderStateCache::Reset() {
    shadeMode = kUnknown;
    blendMode = kUnknown;
    filter = kUnknown;
    for (int i = 0; i < kStages; ++i) {
        addressU[i] = kUnknown;
        addressV[i] = kUnknown;
    }
    cullMode = kCullUnknown;
    texture.reset();
    textureUnknown = true;
    boundStorage.reset();
    boundStorageUnknown = true;
    shadingTexture.reset();
    shadingTextureUnknown = true;
    depthWrite = kSwitchUnknown;
    depthTest = kSwitchUnknown;
    blendSwitch = kSwitchUnknown;
    alphaWrite = kSwitchUnknown;
    alphaTest = -1;
    lights.clear();
    ambient[3] = -1.0f;
    material.ambient.a = -100.0f;
}

bool TRenderStateCache::SameTexture(const TRenderStateCache& other) const {
    if (textureUnknown || other.textureUnknown) return textureUnknown == other.textureUnknown;
    return texture == other.texture;
}

bool TRenderStateCache::SameShadingTexture(const TRenderStateCache& other) const {
    if (shadingTextureUnknown || other.shadingTextureUnknown)
        return shadingTextureUnknown == other.shadingTextureUnknown;
    return shadingTexture == other.shadingTexture;
}

} // namespace TS50
