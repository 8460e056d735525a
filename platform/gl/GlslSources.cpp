#include "platform/gl/GlslSources.h"

namespace TS50 {
namespace Glsl {

// The programs follow the fixed-function model: positions through world, view and projection (row
// vectors; the matrices are handed over untransposed, which GLSL reads as their transposes), or
// pre-transformed screen positions; then the shift that puts pixel centres on whole numbers, the
// flip of y for the target's row order, and depth 0..1 mapped onto GL's -1..1.
//
// Each combination of the states that decide what the programs compute (pre-transformed positions,
// lighting, the texture stage's operations and arguments, the alpha test) is a program of its own,
// with those states as constants: a software rasteriser runs every branch of a shader whose choices
// come from uniforms, so that a program that carried all the cases would cost all of them.
const char* const kFixedVertex = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTexCoord;
layout(location = 3) in vec3 aNormal;
uniform mat4 uWorld;
uniform mat4 uView;
uniform mat4 uProjection;
uniform vec4 uViewport;
uniform float uFlipY;
uniform vec4 uAmbient;
uniform vec4 uMaterial[4];
uniform float uPower;
uniform vec4 uEye;
uniform vec4 uLightDirection[8];
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightAmbient[8];
uniform vec4 uLightSpecular[8];
uniform vec4 uLightPosition[8];
uniform vec4 uLightAttenuation[8];
uniform vec4 uLightCone[8];
INTERP out vec4 vColor;
INTERP out vec4 vSpecular;
out vec2 vTexCoord;
void main() {
#if PRETRANSFORMED
    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
    vec2 ndc = vec2((aPosition.x - uViewport.x) * 2.0 / uViewport.z - 1.0,
                    1.0 - (aPosition.y - uViewport.y) * 2.0 / uViewport.w);
    vec4 clip = vec4(ndc * w, aPosition.z * w, w);
#else
    vec4 clip = uProjection * (uView * (uWorld * vec4(aPosition.xyz, 1.0)));
#endif
    vSpecular = vec4(0.0);
#if LIGHTING
    vec3 n = mat3(uWorld) * aNormal;
    n = dot(n, n) > 0.0 ? normalize(n) : n;
    vec3 sum = uMaterial[3].rgb + uAmbient.rgb * uMaterial[1].rgb;
#if POSITIONAL_LIGHTS || SPECULAR
    vec3 world = (uWorld * vec4(aPosition.xyz, 1.0)).xyz;
#endif
#if SPECULAR
    vec3 toEye = uEye.xyz - world;
    toEye = dot(toEye, toEye) > 0.0 ? normalize(toEye) : toEye;
    vec3 highlights = vec3(0.0);
#endif
    for (int i = 0; i < 8; ++i) {
        // w: 1 directional, 2 point, 3 spot; 0 off.
        float kind = uLightDirection[i].w;
        if (kind < 0.5) continue;
        vec3 l = -uLightDirection[i].xyz;
        float reach = 1.0;
#if POSITIONAL_LIGHTS
        if (kind > 1.5) {
            // Point and spot lights: the direction to the light, attenuated with the distance and cut
            // at the range; a spot light also by its cones.
            vec3 d = uLightPosition[i].xyz - world;
            float distance = length(d);
            if (distance > uLightAttenuation[i].w) continue;
            l = distance > 0.0 ? d / distance : vec3(0.0);
            float a = uLightAttenuation[i].x + uLightAttenuation[i].y * distance +
                      uLightAttenuation[i].z * distance * distance;
            reach = a > 0.0 ? 1.0 / a : 1.0;
            if (kind > 2.5) {
                vec3 axis = -uLightDirection[i].xyz;
                axis = dot(axis, axis) > 0.0 ? normalize(axis) : axis;
                float rho = dot(axis, l);
                float inner = uLightCone[i].x;
                float outer = uLightCone[i].y;
                float spot = rho > inner ? 1.0
                           : rho <= outer ? 0.0
                           : pow((rho - outer) / max(inner - outer, 1e-6), uLightCone[i].z);
                reach *= spot;
            }
        }
#endif
        float d = max(dot(n, l), 0.0);
        sum += (uLightDiffuse[i].rgb * uMaterial[0].rgb * d + uLightAmbient[i].rgb * uMaterial[1].rgb) * reach;
#if SPECULAR
        if (d > 0.0) {
            vec3 h = toEye + l;
            h = dot(h, h) > 0.0 ? normalize(h) : h;
            highlights += uLightSpecular[i].rgb * pow(max(dot(n, h), 0.0), uPower) * reach;
        }
#endif
    }
    vColor = vec4(clamp(sum, 0.0, 1.0), uMaterial[0].a);
#if SPECULAR
    vSpecular = vec4(clamp(highlights * uMaterial[2].rgb, 0.0, 1.0), 0.0);
#endif
#else
    vColor = aColor;
#endif
    vTexCoord = aTexCoord;
    clip.x += clip.w / uViewport.z;
    clip.y = uFlipY * (clip.y - clip.w / uViewport.w);
    clip.z = 2.0 * clip.z - clip.w;
    gl_Position = clip;
}
)";

// Stage 0 of the texture-stage model: colour and alpha each combine two arguments (the diffuse
// colour, the texture, the texture factor) by an operation; then the alpha test. The operations
// (COLOR_OP, ALPHA_OP), argument sources (COLOR_ARG1 ... ALPHA_ARG2: 2 texture, 3 factor, other
// diffuse), the comparison (ALPHA_FUNC, 0 for none) and HAS_TEXTURE are defined before the source.
const char* const kFixedFragment = R"(
INTERP in vec4 vColor;
INTERP in vec4 vSpecular;
in vec2 vTexCoord;
uniform sampler2D uTexture;
uniform vec4 uTextureFactor;
uniform float uAlphaRef;
layout(location = 0) out vec4 fragColor;
vec4 Arg(int source, vec4 tex) {
    if (source == 2) return tex;
    if (source == 3) return uTextureFactor;
    return vColor;
}
vec4 Combine(int op, vec4 a1, vec4 a2) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return clamp(2.0 * a1 * a2, 0.0, 1.0);
    if (op == 7) return clamp(a1 + a2, 0.0, 1.0);
    return vColor;
}
bool Passes(float alpha) {
    float a = floor(alpha * 255.0 + 0.5);
    if (ALPHA_FUNC == 1) return false;
    if (ALPHA_FUNC == 2) return a < uAlphaRef;
    if (ALPHA_FUNC == 3) return a == uAlphaRef;
    if (ALPHA_FUNC == 4) return a <= uAlphaRef;
    if (ALPHA_FUNC == 5) return a > uAlphaRef;
    if (ALPHA_FUNC == 6) return a != uAlphaRef;
    if (ALPHA_FUNC == 7) return a >= uAlphaRef;
    return true;
}
void main() {
#if HAS_TEXTURE
    vec4 tex = texture(uTexture, vTexCoord);
#else
    vec4 tex = vec4(1.0);
#endif
#if COLOR_OP == 1
    vec4 result = vColor;
#else
    vec4 c = Combine(COLOR_OP, Arg(COLOR_ARG1, tex), Arg(COLOR_ARG2, tex));
#if ALPHA_OP == 1
    vec4 a = vColor;
#else
    vec4 a = Combine(ALPHA_OP, Arg(ALPHA_ARG1, tex), Arg(ALPHA_ARG2, tex));
#endif
    vec4 result = vec4(c.rgb, a.a);
#endif
#if SPECULAR
    // The highlights of lit vertices come after the texture stage.
    result.rgb = min(result.rgb + vSpecular.rgb, 1.0);
#endif
#if ALPHA_FUNC != 0
    if (!Passes(result.a)) discard;
#endif
    fragColor = result;
}
)";

// The shading path for lit geometry: the normal looked up in the normalisation cube, lit by the first
// light's direction, the result indexed into the shading ramp, modulated by the texture of stage 3,
// the material colour and the light colour. Constants: c0-c3 the transposed world-view-projection,
// c4-c6 the inverse world rows, c7 the direction to the light; pixel c2 material, c3 light colour.
const char* const kToonVertex = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 2) in vec2 aTexCoord;
layout(location = 3) in vec3 aNormal;
uniform vec4 uVs[9];
uniform vec4 uViewport;
uniform float uFlipY;
out vec3 vNormal;
out vec3 vLight;
out vec2 vTexCoord;
void main() {
    vec4 p = vec4(aPosition.xyz, 1.0);
    vec4 clip = vec4(dot(p, uVs[0]), dot(p, uVs[1]), dot(p, uVs[2]), dot(p, uVs[3]));
    vNormal = vec3(dot(aNormal, uVs[4].xyz), dot(aNormal, uVs[5].xyz), dot(aNormal, uVs[6].xyz));
    vLight = uVs[7].xyz;
    vTexCoord = aTexCoord;
    clip.x += clip.w / uViewport.z;
    clip.y = uFlipY * (clip.y - clip.w / uViewport.w);
    clip.z = 2.0 * clip.z - clip.w;
    gl_Position = clip;
}
)";

const char* const kToonFragment = R"(
in vec3 vNormal;
in vec3 vLight;
in vec2 vTexCoord;
uniform samplerCube uCube;
uniform sampler2D uShading;
uniform sampler2D uTexture;
uniform int uHasCube;
uniform int uHasShading;
uniform int uHasTexture;
uniform vec4 uPs[4];
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 n = uHasCube == 1 ? texture(uCube, vNormal).rgb * (255.0 / 126.5) - 1.0 : vNormal;
    n = dot(n, n) > 0.0 ? normalize(n) : n;
    vec3 l = dot(vLight, vLight) > 0.0 ? normalize(vLight) : vLight;
    float d = clamp(dot(n, l), 0.0, 1.0);
    vec4 shade = uHasShading == 1 ? texture(uShading, vec2(d, 0.5)) : vec4(vec3(d), 1.0);
    vec4 base = uHasTexture == 1 ? texture(uTexture, vTexCoord) : vec4(1.0);
    fragColor = vec4(base.rgb * shade.rgb * uPs[2].rgb * uPs[3].rgb, base.a);
}
)";

const char* const kFixedUniformNames[kFixedUniformCount] = {
    "uWorld",         "uView",          "uProjection",       "uViewport",     "uFlipY",
    "uAmbient",       "uMaterial",      "uLightDirection",   "uLightDiffuse", "uLightAmbient",
    "uTexture",       "uTextureFactor", "uAlphaRef",         "uPower",        "uEye",
    "uLightSpecular", "uLightPosition", "uLightAttenuation", "uLightCone"};

const char* const kToonUniformNames[kToonUniformCount] = {
    "uVs",      "uPs",      "uViewport", "uFlipY",      "uCube",
    "uShading", "uTexture", "uHasCube",  "uHasShading", "uHasTexture"};

std::string Source(const char* body, const std::string& defines) {
    return "#version 330 core\n" + defines + body;
}

} // namespace Glsl
} // namespace TS50
