#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace TS50 {

struct TGlFunctions;

// One linked GLSL program with its uniform locations looked up once.
class TGlProgram {
public:
    // Compiles and links; false with the compiler's words in error.
    bool Build(TGlFunctions& gl, const char* vertexSource, const char* fragmentSource, std::string& error);
    void Destroy(TGlFunctions& gl);
    uint32_t Name() const { return m_name; }
    // The uniform's location, -1 when the program has none by that name.
    int Uniform(TGlFunctions& gl, const char* name);

private:
    uint32_t m_name = 0;
    std::map<std::string, int> m_uniforms;
};

} // namespace TS50
