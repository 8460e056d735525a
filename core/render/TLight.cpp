/*
 * Sets up, compares and converts lights; equality counts the enabled flag, while the device record
 * has no place for it, so whoever applies the record must deal with that flag separately.
 */
#include "core/render/TLight.h"

#include <cfloat>
#include <cmath>

namespace TS50 {

namespace {

bool SameColor(const TGfxColorValue& a, const TGfxColorValue& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool SameVector(const TGfxVector3& a, const TGfxVector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace

// The range is about 1.8e19, the square root of the largest float, so squaring it still gives a
// finite number.
TLight::TLight()
    : type(kDirectional), diffuse{1.0f, 1.0f, 1.0f, 0.0f}, specular{}, ambient{}, position{}, direction{0.0f,
                                                                                                        0.0f,
                                                                                                        1.0f},
      range(std::sqrt(FLT_MAX)), attenuation0(0.0f), attenuation1(0.0f), attenuation2(0.0f), innerCone(0.0f),
      outerCone(0.0f), enabled(true) {}

// Floats are compared exactly, with no tolerance, so the smallest change counts, and a light
// holding a NaN is unequal even to itself.
bool TLight::operator==(const TLight& other) const {
    return type == other.type && SameColor(diffuse, other.diffuse) && SameColor(specular, other.specular) &&
           SameColor(ambient, other.ambient) && SameVector(position, other.position) &&
           SameVector(direction, other.direction) && range == other.range &&
           attenuation0 == other.attenuation0 && attenuation1 == other.attenuation1 &&
           attenuation2 == other.attenuation2 && innerCone == other.innerCone &&
           outerCone == other.outerCone && enabled == other.enabled;
}

TGfxLight TLight::ToDevice() const {
    TGfxLight light;
    // The two enumerations number the kinds differently (kDirectional is 0, the device's
    // directional 3), so the value cannot be passed through; a type outside the enumeration also
    // ends up directional.
    switch (type) {
    case kPoint:
        light.type = Gfx::LIGHT_POINT;
        break;
    case kSpot:
        light.type = Gfx::LIGHT_SPOT;
        break;
    default:
        light.type = Gfx::LIGHT_DIRECTIONAL;
        break;
    }
    light.diffuse = diffuse;
    light.specular = specular;
    light.ambient = ambient;
    light.position = position;
    light.direction = direction;
    light.range = range;
    light.falloff = 1.0f;
    light.attenuation0 = attenuation0;
    light.attenuation1 = attenuation1;
    light.attenuation2 = attenuation2;
    light.theta = innerCone;
    light.phi = outerCone;
    return light;
}

} // namespace TS50
