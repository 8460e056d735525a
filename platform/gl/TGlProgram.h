#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TS50 {

struct TGlFunctions;

// One linked GLSL program. Its uniforms are known by slot (an index into the names given to Build),
// located once; each setter sends a value only when it differs from the one last sent to that slot,
// since GL keeps uniform values with the program and a repeated send still costs a state change.
// The program must be in use when a setter sends.
class TGlProgram {
public:
    // Compiles and links, then locates the uniforms; false with the compiler's words in error.
    bool Build(TGlFunctions& gl, const char* vertexSource, const char* fragmentSource,
               const char* const* uniformNames, size_t uniformCount, std::string& error);
    void Destroy(TGlFunctions& gl);
    uint32_t Name() const { return m_name; }
    // The slot's location, -1 when the program has no such uniform (the compiler may drop unused ones).
    int Location(int slot) const { return m_locations[static_cast<size_t>(slot)]; }

    void SetInt(TGlFunctions& gl, int slot, int value);
    void SetFloat(TGlFunctions& gl, int slot, float value);
    // count vectors of four floats.
    void SetVec4(TGlFunctions& gl, int slot, const float* values, int count = 1);
    // One 4 x 4 matrix, handed over untransposed.
    void SetMatrix(TGlFunctions& gl, int slot, const float* values);

    // The version of its user's inputs the uniforms were last set from (0: never), so that a user can
    // skip setting them when nothing changed.
    uint64_t GetInputVersion() const { return m_inputVersion; }
    void SetInputVersion(uint64_t version) { m_inputVersion = version; }

private:
    // True (and remembered) when the bytes differ from those last sent to the slot.
    bool Changed(int slot, const void* data, size_t bytes);

    uint32_t m_name = 0;
    std::vector<int> m_locations;
    std::vector<std::vector<uint8_t>> m_sent;
    uint64_t m_inputVersion = 0;
};

} // namespace TS50
