#pragma once

#include "core/render/TGfxTypes.h"

namespace TS50 {

// A light of a 3D scene as the renderer keeps it (104 bytes of fields).
class TLight {
public:
    enum Type : int { kDirectional = 0, kPoint = 1, kSpot = 2 };

    // A white directional light shining along +z, enabled.
    TLight();

    bool operator==(const TLight& other) const;
    bool operator!=(const TLight& other) const { return !(*this == other); }

    // The device's form of the light (falloff 1.0).
    TGfxLight ToDevice() const;

    int type;
    TGfxColorValue diffuse;
    TGfxColorValue specular;
    TGfxColorValue ambient;
    TGfxVector3 position;
    TGfxVector3 direction;
    float range;
    float attenuation0;
    float attenuation1;
    float attenuation2;
    float innerCone;
    float outerCone;
    bool enabled;
};

} // namespace TS50
