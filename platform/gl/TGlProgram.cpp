/*
 * Turns GLSL sources into a linked program and feeds it uniform values. Build compiles both
 * shaders through Compile, links them and looks up one location per uniform; a slot indexes both
 * the locations and the bytes last sent. The setters ask Changed whether a GL call is needed, so
 * Build must have succeeded first and a slot must be below the uniform count given to it.
 */
#include "platform/gl/TGlProgram.h"

#include "platform/gl/TGlFunctions.h"

#include <cstring>

namespace TS50 {

namespace {

// Answers the shader's name, or 0 with the log in error. A shader that fails is deleted here, so
// the caller owns only a nonzero result.
GLuint Compile(TGlFunctions& gl, GLenum kind, const char* source, std::string& error) {
    const GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating zero. At least one byte is kept, so a length of 0
    // still yields a valid empty string.
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    gl.GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = log.data();
    gl.DeleteShader(shader);
    return 0;
}

} // namespace

bool TGlProgram::Build(TGlFunctions& gl, const char* vertexSource, const char* fragmentSource,
                       const char* const* uniformNames, size_t uniformCount, std::string& error) {
    const GLuint vertex = Compile(gl, GL_VERTEX_SHADER, vertexSource, error);
    if (!vertex) return false;
    const GLuint fragment = Compile(gl, GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fragment) {
        gl.DeleteShader(vertex);
        return false;
    }
    m_name = gl.CreateProgram();
    gl.AttachShader(m_name, vertex);
    gl.AttachShader(m_name, fragment);
    gl.LinkProgram(m_name);
    // Both are still attached, so GL only marks them for deletion and frees them along with the
    // program.
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    GLint ok = GL_FALSE;
    gl.GetProgramiv(m_name, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        gl.GetProgramiv(m_name, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
        gl.GetProgramInfoLog(m_name, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = log.data();
        gl.DeleteProgram(m_name);
        m_name = 0;
        return false;
    }
    m_locations.clear();
    for (size_t i = 0; i < uniformCount; ++i)
        m_locations.push_back(gl.GetUniformLocation(m_name, uniformNames[i]));
    // An empty record differs in size from any real value, so the first send to each located slot
    // reaches GL.
    m_sent.assign(uniformCount, {});
    return true;
}

void TGlProgram::Destroy(TGlFunctions& gl) {
    if (m_name) gl.DeleteProgram(m_name);
    m_name = 0;
    m_locations.clear();
    m_sent.clear();
}

bool TGlProgram::Changed(int slot, const void* data, size_t bytes) {
    if (Location(slot) < 0) return false;
    std::vector<uint8_t>& sent = m_sent[static_cast<size_t>(slot)];
    // Sizes are compared first: one vector (16 bytes) followed by two (32 bytes) counts as a
    // change. The bytes are compared, not the numbers, so 0.0f and -0.0f differ.
    if (sent.size() == bytes && std::memcmp(sent.data(), data, bytes) == 0) return false;
    const auto* from = static_cast<const uint8_t*>(data);
    sent.assign(from, from + bytes);
    return true;
}

void TGlProgram::SetInt(TGlFunctions& gl, int slot, int value) {
    if (Changed(slot, &value, sizeof(value))) gl.Uniform1i(Location(slot), value);
}

void TGlProgram::SetFloat(TGlFunctions& gl, int slot, float value) {
    if (Changed(slot, &value, sizeof(value))) gl.Uniform1f(Location(slot), value);
}

void TGlProgram::SetVec4(TGlFunctions& gl, int slot, const float* values, int count) {
    if (Changed(slot, values, sizeof(float) * 4 * static_cast<size_t>(count)))
        gl.Uniform4fv(Location(slot), count, values);
}

void TGlProgram::SetMatrix(TGlFunctions& gl, int slot, const float* values) {
    if (Changed(slot, values, sizeof(float) * 16)) gl.UniformMatrix4fv(Location(slot), 1, GL_FALSE, values);
}

} // namespace TS50
