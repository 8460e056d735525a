#pragma once

#include <string>

namespace TS50 {
namespace Glsl {

// The bodies of the OpenGL device's programs: the fixed-function model and the shading path for lit
// geometry. Source puts the version line and the defines that choose a variant before them.
extern const char* const kFixedVertex;
extern const char* const kFixedFragment;
extern const char* const kToonVertex;
extern const char* const kToonFragment;

// The uniforms the device sets on each program, as slots; the name arrays give their GLSL names in
// slot order.
enum FixedUniform : int {
    kFixedWorld,
    kFixedView,
    kFixedProjection,
    kFixedViewport,
    kFixedFlipY,
    kFixedAmbient,
    kFixedMaterial,
    kFixedLightDirection,
    kFixedLightDiffuse,
    kFixedLightAmbient,
    kFixedTexture,
    kFixedTextureFactor,
    kFixedAlphaRef,
    kFixedPower,
    kFixedEye,
    kFixedLightSpecular,
    kFixedLightPosition,
    kFixedLightAttenuation,
    kFixedLightCone,
    kFixedUniformCount
};
extern const char* const kFixedUniformNames[kFixedUniformCount];

enum ToonUniform : int {
    kToonVs,
    kToonPs,
    kToonViewport,
    kToonFlipY,
    kToonCube,
    kToonShading,
    kToonTexture,
    kToonHasCube,
    kToonHasShading,
    kToonHasTexture,
    kToonUniformCount
};
extern const char* const kToonUniformNames[kToonUniformCount];

// The body after the version line and the defines (lines of "#define NAME value").
std::string Source(const char* body, const std::string& defines);

} // namespace Glsl
} // namespace TS50
