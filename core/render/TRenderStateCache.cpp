/*
 * Sets a record of drawing states to its unknown marks and compares the textures of two records,
 * treating unknown as a value of its own.
 */
#include "core/render/TRenderStateCache.h"

namespace TS50 {

// Reset overwrites most of these starting values. It marks just one component each of ambient and
// material, so the others keep what is set here.
TRenderStateCache::TRenderStateCache()
    : shadeMode(0), blendMode(TBlendMode::kBlendAlpha),
      filter(TTextureFilter::kFilterPoint), addressU{}, addressV{}, cullMode(kCullUnknown),
      textureUnknown(false), boundStorageUnknown(false), depthWrite(kSwitchOff), depthTest(kSwitchOff),
      blendSwitch(kSwitchOff), alphaWrite(kSwitchOff), alphaTest(0),
      shadingTextureUnknown(false), ambient{}, material{} {
    Reset();
}

void TRenderStateCache::Reset() {
    shadeMode = kUnknown;
    blendMode = TBlendMode::kBlendNone;
    filter = TTextureFilter::kFilterUnknown;
    for (int i = 0; i < kStages; ++i) {
        addressU[i] = TTextureAddress::kAddressUnknown;
        addressV[i] = TTextureAddress::kAddressUnknown;
    }
    cullMode = kCullUnknown;
    texture.reset();
    // A null pointer already stands for no texture, so unknown needs this separate flag.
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
    // With either side unknown the pointers are not compared: two unknown records match, while
    // unknown against a known null texture does not.
    if (textureUnknown || other.textureUnknown) return textureUnknown == other.textureUnknown;
    return texture == other.texture;
}

bool TRenderStateCache::SameShadingTexture(const TRenderStateCache& other) const {
    if (shadingTextureUnknown || other.shadingTextureUnknown)
        return shadingTextureUnknown == other.shadingTextureUnknown;
    return shadingTexture == other.shadingTexture;
}

} // namespace TS50
