#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

/// A linked GLSL program (vertex and fragment stage) with its uniform locations looked up once by name.
/// Needs a current GL context for its whole life.
class GlProgram {
public:
    /// Compiles and links; on failure returns null and sets `error` to the stage and the driver's log.
    static std::unique_ptr<GlProgram> compile(std::string name, std::string_view vertexSource,
                                              std::string_view fragmentSource, std::string& error);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    const std::string& name() const { return name_; }
    /// Makes this the current program.
    void use() const;
    /// The location of an active uniform, or -1 (setting -1 does nothing).
    int uniform(std::string_view uniformName) const;

    // Setters for the current program (call `use` first); unknown names are ignored.
    void set(std::string_view uniformName, int value) const;
    void set(std::string_view uniformName, float value) const;
    void set(std::string_view uniformName, const glm::vec2& value) const;
    void set(std::string_view uniformName, const glm::vec3& value) const;
    void set(std::string_view uniformName, const glm::vec4& value) const;
    void set(std::string_view uniformName, const glm::mat4& value) const;

private:
    GlProgram(std::string name, unsigned int handle) : name_(std::move(name)), handle_(handle) {}

    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::string name_;
    unsigned int handle_;
    mutable std::unordered_map<std::string, int, NameHash, std::equal_to<>> uniforms_;
};

} // namespace engine
