/*
 * Turns texture-stage, lighting and alpha-test states into a shader program. Of reduces the states
 * to a normalised key, Packed folds that key into a 32-bit number for the map lookup, and Defines
 * spells it out as preprocessor lines for the vertex and fragment sources. Get ties these together
 * and builds a program at the first request for its key. The map owns the programs, so a pointer
 * from Get holds only until Destroy.
 */
#include "platform/gl/TGlFixedPrograms.h"

#include "core/render/TGfxTypes.h"
#include "platform/gl/GlslSources.h"

namespace TS50 {

namespace {

// The operations the program knows; any other shows the diffuse colour, as 0 does.
uint32_t Operation(uint32_t op) {
    // A new operation added here needs a value that fits the three bits Packed gives it, besides
    // support in the shader source.
    switch (op) {
    case Gfx::TOP_DISABLE:
    case Gfx::TOP_SELECTARG1:
    case Gfx::TOP_SELECTARG2:
    case Gfx::TOP_MODULATE:
    case Gfx::TOP_MODULATE2X:
    case Gfx::TOP_ADD:
        return op;
    default:
        return 0;
    }
}

// An argument's source without its modifier bits: the texture, the factor, or the diffuse colour.
uint32_t Source(uint32_t arg) {
    // The low four bits select the source, so 0x12 and 0x02 both reduce to 2.
    const uint32_t source = arg & 15;
    return source == Gfx::TA_TEXTURE || source == Gfx::TA_TFACTOR ? source : Gfx::TA_DIFFUSE;
}

} // namespace

TGlFixedPrograms::TKey TGlFixedPrograms::TKey::Of(bool flat, bool pretransformed, bool lighting, bool texture,
                                                  const uint32_t* stage, bool alphaTest, uint32_t alphaFunc,
                                                  bool positionalLights, bool specular) {
    TKey key;
    key.flat = flat;
    key.pretransformed = pretransformed;
    key.lighting = lighting;
    // Without lighting both flags stay false, so unlit draws don't get separate programs because
    // of lights or material.
    key.positionalLights = lighting && positionalLights;
    key.specular = lighting && specular;
    key.texture = texture;
    key.colorOp = Operation(stage[Gfx::TSS_COLOROP]);
    // A disabled stage passes the diffuse colour through: its other states make no difference.
    if (key.colorOp != Gfx::TOP_DISABLE) {
        key.colorArg1 = Source(stage[Gfx::TSS_COLORARG1]);
        key.colorArg2 = Source(stage[Gfx::TSS_COLORARG2]);
        key.alphaOp = Operation(stage[Gfx::TSS_ALPHAOP]);
        // With alpha disabled its arguments stay 0, so stages that differ only in them share a
        // key.
        if (key.alphaOp != Gfx::TOP_DISABLE) {
            key.alphaArg1 = Source(stage[Gfx::TSS_ALPHAARG1]);
            key.alphaArg2 = Source(stage[Gfx::TSS_ALPHAARG2]);
        }
    }
    // Comparisons other than "never" to "greater or equal" let every pixel pass.
    key.alphaFunc =
        alphaTest && alphaFunc >= Gfx::CMP_NEVER && alphaFunc <= Gfx::CMP_GREATEREQUAL ? alphaFunc : 0;
    return key;
}

uint32_t TGlFixedPrograms::TKey::Packed() const {
    // Each field has its own bits: operations and the comparison get three, argument sources two.
    // A wider value would spill into its neighbour and mix up programs. A key with just flat and
    // texture set packs to 1 + 8 = 9.
    return (flat ? 1u : 0u) | (pretransformed ? 2u : 0u) | (lighting ? 4u : 0u) | (texture ? 8u : 0u) |
           colorOp << 4 | colorArg1 << 7 | colorArg2 << 9 | alphaOp << 11 | alphaArg1 << 14 |
           alphaArg2 << 16 | alphaFunc << 18 | (positionalLights ? 1u << 21 : 0u) |
           (specular ? 1u << 22 : 0u);
}

// A field written here must also be in Packed, or two keys with different sources would find the
// same program.
std::string TGlFixedPrograms::TKey::Defines() const {
    std::string defines;
    auto define = [&defines](const char* name, uint32_t value) {
        defines += "#define ";
        defines += name;
        defines += ' ';
        defines += std::to_string(value);
        defines += '\n';
    };
    // INTERP becomes the GLSL qualifier "flat", or nothing, which leaves the default smooth
    // interpolation.
    defines += flat ? "#define INTERP flat\n" : "#define INTERP\n";
    define("PRETRANSFORMED", pretransformed ? 1 : 0);
    define("LIGHTING", lighting ? 1 : 0);
    define("POSITIONAL_LIGHTS", positionalLights ? 1 : 0);
    define("SPECULAR", specular ? 1 : 0);
    define("HAS_TEXTURE", texture ? 1 : 0);
    define("COLOR_OP", colorOp);
    define("COLOR_ARG1", colorArg1);
    define("COLOR_ARG2", colorArg2);
    define("ALPHA_OP", alphaOp);
    define("ALPHA_ARG1", alphaArg1);
    define("ALPHA_ARG2", alphaArg2);
    define("ALPHA_FUNC", alphaFunc);
    return defines;
}

TGlProgram* TGlFixedPrograms::Get(TGlFunctions& gl, const TKey& key, std::string& error) {
    const uint32_t packed = key.Packed();
    // The pointer test is needed because m_lastKey starts at 0, which says nothing about a
    // program, and because a failed build leaves m_last null.
    if (m_last && packed == m_lastKey) return m_last;
    auto found = m_programs.find(packed);
    if (found == m_programs.end()) {
        auto program = std::make_unique<TGlProgram>();
        const std::string defines = key.Defines();
        const std::string vertex = Glsl::Source(Glsl::kFixedVertex, defines);
        const std::string fragment = Glsl::Source(Glsl::kFixedFragment, defines);
        if (!program->Build(gl, vertex.c_str(), fragment.c_str(), Glsl::kFixedUniformNames,
                            Glsl::kFixedUniformCount, error))
            program.reset();
        // A failed build is stored as null, so later calls find the entry and return null without
        // compiling again or writing to error.
        found = m_programs.emplace(packed, std::move(program)).first;
    }
    m_lastKey = packed;
    m_last = found->second.get();
    return m_last;
}

void TGlFixedPrograms::Destroy(TGlFunctions& gl) {
    for (auto& entry : m_programs)
        if (entry.second) entry.second->Destroy(gl);
    m_programs.clear();
    // The programs went with the map; a kept pointer would dangle and Get could return it for a
    // matching key.
    m_last = nullptr;
}

} // namespace TS50
