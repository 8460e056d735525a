#include "core/render/TRenderStateCache.h"

namespace TS50 {

TRenderStateCache::TRenderStateCache()
    : shadeMode(0), blendMode(0), filter(0), addressU{}, addressV{}, cullMode(0), textureUnknown(false),
      boundStorageUnknown(false), depthWrite(0), depthTest(0), blendSwitch(0), alphaWrite(0), alphaTest(0),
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
    cullMode = kUnknown;
    texture.reset();
    textureUnknown = true;
    boundStorage.reset();
    boundStorageUnknown = true;
    shadingTexture.reset();
    shadingTextureUnknown = true;
    depthWrite = kUnknownSwitch;
    depthTest = kUnknownSwitch;
    blendSwitch = kUnknownSwitch;
    alphaWrite = kUnknownSwitch;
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
