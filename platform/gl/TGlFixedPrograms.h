#pragma once

#include "platform/gl/TGlProgram.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace TS50 {

struct TGlFunctions;

// The fixed-function programs of the OpenGL device: one per combination of the states that decide
// what they compute, with those states compiled in as constants (see GlslSources), built when first
// drawn with and kept for the device's life.
class TGlFixedPrograms {
public:
    // What selects a program. Stage values are the texture-stage operations and argument sources;
    // alphaFunc is the alpha test's comparison, 0 without a test.
    struct TKey {
        bool flat = false;
        bool pretransformed = false;
        bool lighting = false;
        // With lighting: a point or spot light is on; the material has highlights to add.
        bool positionalLights = false;
        bool specular = false;
        bool texture = false;
        uint32_t colorOp = 0;
        uint32_t colorArg1 = 0;
        uint32_t colorArg2 = 0;
        uint32_t alphaOp = 0;
        uint32_t alphaArg1 = 0;
        uint32_t alphaArg2 = 0;
        uint32_t alphaFunc = 0;

        // The key of stage 0's states (indexed by the stage-state numbers) and the alpha test, with
        // values that compute the same picture made equal, so that they share a program.
        static TKey Of(bool flat, bool pretransformed, bool lighting, bool texture, const uint32_t* stage,
                       bool alphaTest, uint32_t alphaFunc, bool positionalLights = false,
                       bool specular = false);
        uint32_t Packed() const;
        // The "#define" lines that make the program of this key.
        std::string Defines() const;
    };

    TGlFixedPrograms() = default;
    TGlFixedPrograms(const TGlFixedPrograms&) = delete;
    TGlFixedPrograms& operator=(const TGlFixedPrograms&) = delete;

    // The key's program, built on first use; null, with the compiler's words in error, when it does
    // not build (it is then not tried again).
    TGlProgram* Get(TGlFunctions& gl, const TKey& key, std::string& error);
    void Destroy(TGlFunctions& gl);

private:
    std::unordered_map<uint32_t, std::unique_ptr<TGlProgram>> m_programs;
    // Most draws use the program of the draw before.
    uint32_t m_lastKey = 0;
    TGlProgram* m_last = nullptr;
};

} // namespace TS50
