#pragma once

#include "core/render/TBlendMode.h"
#include "core/render/TCullMode.h"
#include "core/render/TGfxTypes.h"
#include "core/render/TLight.h"
#include "core/render/TTextureSampling.h"

#include <memory>
#include <vector>

namespace TS50 {

class TTexture;

// An on/off state as a record holds it: off, on, or not known yet.
enum TSwitchState : int { kSwitchOff = 0, kSwitchOn = 1, kSwitchUnknown = 2 };

// One set of drawing states: what effects want (the back end's pending record), what the device was
// last given (its applied record), or a scene's defaults. Any value may be "unknown", which differs
// from every real value, so that the next apply sends it.
class TRenderStateCache {
public:
    static constexpr int kStages = 8;
    static constexpr int kUnknown = -1;

    // Everything zero, then Reset.
    TRenderStateCache();

    // Makes every value unknown: modes -1 (kBlendNone, kFilterUnknown, kAddressUnknown), switches
    // kSwitchUnknown, alpha test -1, no lights, ambient alpha -1, material ambient alpha -100, textures and
    // the bound storage unknown.
    void Reset();

    // Whether the pending texture and this record's texture name the same thing (unknown matches
    // only unknown).
    bool SameTexture(const TRenderStateCache& other) const;
    bool SameShadingTexture(const TRenderStateCache& other) const;

    int shadeMode;
    TBlendMode blendMode;
    TTextureFilter filter;
    TTextureAddress addressU[kStages];
    TTextureAddress addressV[kStages];
    TCullMode cullMode;
    std::shared_ptr<TTexture> texture; // empty: no texture
    bool textureUnknown;
    // The key of what is bound to stage 0 (the pixel owner), or unknown.
    std::shared_ptr<const void> boundStorage;
    bool boundStorageUnknown;
    TSwitchState depthWrite;
    TSwitchState depthTest;
    TSwitchState blendSwitch;
    TSwitchState alphaWrite;
    int alphaTest; // 0 off, else the reference; -1 unknown
    std::shared_ptr<TTexture> shadingTexture;
    bool shadingTextureUnknown;
    std::vector<TLight> lights;
    float ambient[4];
    TGfxMaterial material;
};

} // namespace TS50
