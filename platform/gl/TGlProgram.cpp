#include "platform/gl/TGlProgram.h"

#include "platform/gl/TGlFunctions.h"

#include <vector>

namespace TS50 {

namespace {

GLuint Compile(TGlFunctions& gl, GLenum kind, const char* source, std::string& error) {
    const GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    gl.GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = log.data();
    gl.DeleteShader(shader);
    return 0;
}

} // namespace

bool TGlProgram::Build(TGlFunctions& gl, const char* vertexSource, const char* fragmentSource,
                       std::string& error) {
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
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    GLint ok = GL_FALSE;
    gl.GetProgramiv(m_name, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    GLint length = 0;
    gl.GetProgramiv(m_name, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    gl.GetProgramInfoLog(m_name, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = log.data();
    gl.DeleteProgram(m_name);
    m_name = 0;
    return false;
}

void TGlProgram::Destroy(TGlFunctions& gl) {
    if (m_name) gl.DeleteProgram(m_name);
    m_name = 0;
    m_uniforms.clear();
}

int TGlProgram::Uniform(TGlFunctions& gl, const char* name) {
    auto found = m_uniforms.find(name);
    if (found != m_uniforms.end()) return found->second;
    const int location = gl.GetUniformLocation(m_name, name);
    m_uniforms.emplace(name, location);
    return location;
}

} // namespace TS50
