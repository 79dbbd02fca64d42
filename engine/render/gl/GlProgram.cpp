/*
 * Turns a vertex and a fragment source into a linked GL program and sets its uniforms by name.
 * Compilation hands back an object only when both stages and the link succeeded; each failure path
 * deletes the GL objects made so far and leaves the driver's log in the error text. The setters go
 * through one lookup that remembers locations, and they write to whichever program is current, so
 * use() has to come first.
 */
#include "engine/render/gl/GlProgram.h"

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <glm/gtc/type_ptr.hpp>

namespace engine {
namespace {

std::string shaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one character is kept, so the buffer is not empty when the driver reports a log
    // length of 0.
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    // GL counts the terminating null in the length; going through c_str() cuts the string there
    // instead of keeping the null as a character.
    return log.c_str();
}

std::string programLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    return log.c_str();
}

/// Compiles one stage; 0 and `error` set on failure.
GLuint compileStage(GLenum stage, std::string_view source, const std::string& name, std::string& error) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.data();
    // A string_view need not end in a null, so the length is passed explicitly.
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = fmt::format("The {} shader of program \"{}\" does not compile: {}",
                            stage == GL_VERTEX_SHADER ? "vertex" : "fragment", name, shaderLog(shader));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

std::unique_ptr<GlProgram> GlProgram::compile(std::string name, std::string_view vertexSource,
                                              std::string_view fragmentSource, std::string& error) {
    const GLuint vertex = compileStage(GL_VERTEX_SHADER, vertexSource, name, error);
    if (vertex == 0) {
        return nullptr;
    }
    const GLuint fragment = compileStage(GL_FRAGMENT_SHADER, fragmentSource, name, error);
    if (fragment == 0) {
        // The vertex stage already compiled and no program owns it yet, so it must be deleted
        // here.
        glDeleteShader(vertex);
        return nullptr;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it once the program is deleted, so this
    // is right whether or not the link succeeded.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = fmt::format("Program \"{}\" does not link: {}", name, programLog(program));
        glDeleteProgram(program);
        return nullptr;
    }
    return std::unique_ptr<GlProgram>(new GlProgram(std::move(name), program));
}

GlProgram::~GlProgram() {
    glDeleteProgram(handle_);
}

void GlProgram::use() const {
    glUseProgram(handle_);
}

int GlProgram::uniform(std::string_view uniformName) const {
    // The transparent hash and comparison find a string_view directly, so a std::string is built
    // only the first time a name is asked for.
    auto it = uniforms_.find(uniformName);
    if (it == uniforms_.end()) {
        std::string key(uniformName);
        const int location = glGetUniformLocation(handle_, key.c_str());
        // A location of -1 is stored too, so an unknown name costs one driver query, not one per
        // call.
        it = uniforms_.emplace(std::move(key), location).first;
    }
    return it->second;
}

void GlProgram::set(std::string_view uniformName, int value) const {
    glUniform1i(uniform(uniformName), value);
}

void GlProgram::set(std::string_view uniformName, float value) const {
    glUniform1f(uniform(uniformName), value);
}

void GlProgram::set(std::string_view uniformName, const glm::vec2& value) const {
    glUniform2fv(uniform(uniformName), 1, glm::value_ptr(value));
}

void GlProgram::set(std::string_view uniformName, const glm::vec3& value) const {
    glUniform3fv(uniform(uniformName), 1, glm::value_ptr(value));
}

void GlProgram::set(std::string_view uniformName, const glm::vec4& value) const {
    glUniform4fv(uniform(uniformName), 1, glm::value_ptr(value));
}

void GlProgram::set(std::string_view uniformName, const glm::mat4& value) const {
    // GL_FALSE means no transposition: glm stores matrices by column, as GL expects them.
    glUniformMatrix4fv(uniform(uniformName), 1, GL_FALSE, glm::value_ptr(value));
}

} // namespace engine
