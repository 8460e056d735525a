#pragma once

#include <cstddef>
#include <cstdint>

// The graphics device's numbers and plain records. The renderer was written against a fixed-function
// device model (render states, texture stages, samplers, flexible vertex formats); these are the
// engine's own definitions of the values it uses, shared by every device implementation.
namespace TS50 {

// Result of a device call: zero or positive is success, negative is a failure.
using TGfxResult = int32_t;

namespace Gfx {

// Results.
constexpr TGfxResult OK = 0;
constexpr TGfxResult NOT_READY = 1; // success, but the answer is not there yet (queries)
constexpr TGfxResult ERR_FAIL = static_cast<TGfxResult>(0x80004005u);
constexpr TGfxResult ERR_OUTOFMEMORY = static_cast<TGfxResult>(0x8007000Eu);
constexpr TGfxResult ERR_OUTOFVIDEOMEMORY = static_cast<TGfxResult>(0x8876017Cu);
constexpr TGfxResult ERR_DEVICELOST = static_cast<TGfxResult>(0x88760868u);
constexpr TGfxResult ERR_DEVICENOTRESET = static_cast<TGfxResult>(0x88760869u);
constexpr TGfxResult ERR_NOTAVAILABLE = static_cast<TGfxResult>(0x8876086Au);
constexpr TGfxResult ERR_INVALIDCALL = static_cast<TGfxResult>(0x8876086Cu);

inline bool Succeeded(TGfxResult r) {
    return r >= 0;
}
inline bool Failed(TGfxResult r) {
    return r < 0;
}

// The name of a result, for log lines.
inline const char* ResultName(TGfxResult r) {
    switch (r) {
    case OK:
        return "OK";
    case NOT_READY:
        return "NOT_READY";
    case ERR_FAIL:
        return "E_FAIL";
    case ERR_OUTOFMEMORY:
        return "E_OUTOFMEMORY";
    case ERR_OUTOFVIDEOMEMORY:
        return "ERR_OUTOFVIDEOMEMORY";
    case ERR_DEVICELOST:
        return "ERR_DEVICELOST";
    case ERR_DEVICENOTRESET:
        return "ERR_DEVICENOTRESET";
    case ERR_NOTAVAILABLE:
        return "ERR_NOTAVAILABLE";
    case ERR_INVALIDCALL:
        return "ERR_INVALIDCALL";
    default:
        return "UNKNOWN";
    }
}

// Render states (indices into a table of 256).
enum RenderState : uint32_t {
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_SHADEMODE = 9,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_ALPHABLENDENABLE = 27,
    RS_SPECULARENABLE = 29,
    RS_TEXTUREFACTOR = 60,
    RS_CLIPPING = 136,
    RS_LIGHTING = 137,
    RS_AMBIENT = 139,
    RS_COLORWRITEENABLE = 168,
    RS_BLENDOP = 171,
    RS_SCISSORTESTENABLE = 174,
    RS_ANTIALIASEDLINEENABLE = 176,
    RS_SEPARATEALPHABLENDENABLE = 206,
    RS_SRCBLENDALPHA = 207,
    RS_DESTBLENDALPHA = 208,
    RS_BLENDOPALPHA = 209,
};
constexpr uint32_t kRenderStateCount = 256;

enum FillMode : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum ShadeMode : uint32_t { SHADE_FLAT = 1, SHADE_GOURAUD = 2 };
enum CullMode : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };

enum Blend : uint32_t {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRCCOLOR = 3,
    BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    BLEND_DESTALPHA = 7,
    BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9,
    BLEND_INVDESTCOLOR = 10,
};

enum BlendOp : uint32_t { BLENDOP_ADD = 1, BLENDOP_SUBTRACT = 2, BLENDOP_REVSUBTRACT = 3 };

enum Compare : uint32_t {
    CMP_NEVER = 1,
    CMP_LESS = 2,
    CMP_EQUAL = 3,
    CMP_LESSEQUAL = 4,
    CMP_GREATER = 5,
    CMP_NOTEQUAL = 6,
    CMP_GREATEREQUAL = 7,
    CMP_ALWAYS = 8,
};

// Texture-stage states and their values.
constexpr uint32_t kStageCount = 8;
constexpr uint32_t kStageStateCount = 64; // stage state tables are indexed stage * 64 + state

enum StageState : uint32_t {
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
};

enum StageOp : uint32_t {
    TOP_DISABLE = 1,
    TOP_SELECTARG1 = 2,
    TOP_SELECTARG2 = 3,
    TOP_MODULATE = 4,
    TOP_MODULATE2X = 5,
    TOP_ADD = 7,
};

enum StageArg : uint32_t {
    TA_DIFFUSE = 0,
    TA_CURRENT = 1,
    TA_TEXTURE = 2,
    TA_TFACTOR = 3,
};

// Sampler states and their values.
enum SamplerState : uint32_t {
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    SAMP_MIPFILTER = 7,
};

enum TextureAddress : uint32_t { TADDRESS_WRAP = 1, TADDRESS_MIRROR = 2, TADDRESS_CLAMP = 3 };
enum TextureFilter : uint32_t { TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2 };

// Transforms.
enum Transform : uint32_t { TS_VIEW = 2, TS_PROJECTION = 3, TS_WORLD = 256 };

// Flexible vertex format bits.
enum VertexFormat : uint32_t {
    FVF_XYZ = 0x002,
    FVF_XYZRHW = 0x004,
    FVF_NORMAL = 0x010,
    FVF_DIFFUSE = 0x040,
    FVF_TEX1 = 0x100,
};

enum PrimitiveType : uint32_t {
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};

// Clear flags.
enum ClearFlags : uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };

// Surface formats.
enum Format : uint32_t {
    FMT_UNKNOWN = 0,
    FMT_R8G8B8 = 20,
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    FMT_R5G6B5 = 23,
    FMT_X1R5G5B5 = 24,
    FMT_A1R5G5B5 = 25,
    FMT_A4R4G4B4 = 26,
    FMT_A8R3G3B2 = 29,
    FMT_X4R4G4B4 = 30,
    FMT_A2B10G10R10 = 31,
    FMT_A8B8G8R8 = 32,
    FMT_X8B8G8R8 = 33,
    FMT_A2R10G10B10 = 35,
    FMT_D32 = 71,
    FMT_D24S8 = 75,
    FMT_D16 = 80,
    FMT_INDEX16 = 101,
};

// Bytes per pixel of a format; 0 for formats the devices do not store.
inline uint32_t BytesPerPixel(uint32_t format) {
    switch (format) {
    case FMT_R5G6B5:
    case FMT_X1R5G5B5:
    case FMT_A1R5G5B5:
    case FMT_A4R4G4B4:
    case FMT_A8R3G3B2:
    case FMT_X4R4G4B4:
    case FMT_D16:
        return 2;
    case FMT_R8G8B8:
        return 3;
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8:
    case FMT_A2B10G10R10:
    case FMT_A8B8G8R8:
    case FMT_X8B8G8R8:
    case FMT_A2R10G10B10:
    case FMT_D32:
    case FMT_D24S8:
        return 4;
    default:
        return 0;
    }
}

// Resource usage bits.
enum Usage : uint32_t {
    USAGE_RENDERTARGET = 0x1,
    USAGE_DEPTHSTENCIL = 0x2,
    USAGE_DYNAMIC = 0x200,
    USAGE_AUTOGENMIPMAP = 0x400,
};

// Memory pools.
enum Pool : uint32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2, POOL_SCRATCH = 3 };

// Lock flags.
enum LockFlags : uint32_t { LOCK_READONLY = 0x10, LOCK_DISCARD = 0x2000 };

// Texture capability bits (TGfxCaps::textureCaps).
enum TextureCaps : uint32_t { PTEXTURECAPS_POW2 = 0x2, PTEXTURECAPS_SQUAREONLY = 0x20 };

// Light types.
enum LightType : uint32_t { LIGHT_POINT = 1, LIGHT_SPOT = 2, LIGHT_DIRECTIONAL = 3 };

// Cube faces, in the device's order.
enum CubeFace : uint32_t {
    CUBE_POSX = 0,
    CUBE_NEGX = 1,
    CUBE_POSY = 2,
    CUBE_NEGY = 3,
    CUBE_POSZ = 4,
    CUBE_NEGZ = 5,
};

// Vertex declaration element types and usages (the shading path's declaration).
enum DeclType : uint32_t { DECLTYPE_FLOAT2 = 1, DECLTYPE_FLOAT3 = 2 };
enum DeclUsage : uint32_t { DECLUSAGE_POSITION = 0, DECLUSAGE_NORMAL = 3, DECLUSAGE_TEXCOORD = 5 };

// The device's built-in shader programs (the shading path of lit geometry).
enum ShaderProgram : uint32_t { SHADER_TOON_VERTEX = 1, SHADER_TOON_PIXEL = 2 };

// Query types.
enum QueryType : uint32_t { QUERY_RESOURCEMANAGER = 5 };

} // namespace Gfx

// An integer rectangle (left, top, right, bottom), right and bottom exclusive.
struct TGfxRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The device viewport in target pixels, with its depth range.
struct TGfxViewport {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

// What a surface or texture level is.
struct TGfxSurfaceDesc {
    uint32_t format = Gfx::FMT_UNKNOWN;
    uint32_t usage = 0;
    uint32_t pool = Gfx::POOL_DEFAULT;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t multisample = 0;
};

// Locked pixels: the first byte and the row pitch in bytes. Rows run top to bottom.
struct TGfxLockedRect {
    int32_t pitch = 0;
    void* bits = nullptr;
};

struct TGfxColorValue {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

struct TGfxVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// A light as the device takes it.
struct TGfxLight {
    uint32_t type = Gfx::LIGHT_DIRECTIONAL;
    TGfxColorValue diffuse;
    TGfxColorValue specular;
    TGfxColorValue ambient;
    TGfxVector3 position;
    TGfxVector3 direction;
    float range = 0.0f;
    float falloff = 0.0f;
    float attenuation0 = 0.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float theta = 0.0f;
    float phi = 0.0f;
};

// A material: four colours and the specular power (68 bytes).
struct TGfxMaterial {
    TGfxColorValue diffuse;
    TGfxColorValue ambient;
    TGfxColorValue specular;
    TGfxColorValue emissive;
    float power = 0.0f;
};
static_assert(sizeof(TGfxMaterial) == 68, "a material is 68 bytes");

// A 4x4 matrix, row-vector convention (translation in the last row), m[row][column].
struct TGfxMatrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// One element of a vertex declaration.
struct TGfxVertexElement {
    uint32_t stream = 0;
    uint32_t offset = 0;
    uint32_t type = Gfx::DECLTYPE_FLOAT3;
    uint32_t usage = Gfx::DECLUSAGE_POSITION;
};

// What the device can do.
struct TGfxCaps {
    uint32_t textureCaps = 0; // Gfx::PTEXTURECAPS_* bits
    uint32_t maxPrimitiveCount = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxActiveLights = 0;
};

} // namespace TS50
