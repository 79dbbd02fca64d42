#pragma once

#include <optional>
#include <string_view>

namespace engine {

/// GLSL 330 sources of one built-in program.
struct ShaderSource {
    std::string_view vertex;
    std::string_view fragment;
};

/// The program that draws "Lit" materials on meshes without normals (shaded flat, per face).
inline constexpr std::string_view kFlatLitProgram = "Lit (flat)";

/// The sources of the built-in program `name` ("Lit", `kFlatLitProgram`, "Unlit", "Fur", "Particles", "UI"),
/// or none.
///
/// Mesh programs read vertex attributes at the locations of `VertexAttribute` (0 position, 1 normal,
/// 2 tangent, 3 colour, 4..7 UV sets 0..3) and share the uniforms uModel, uNormalMatrix, uViewProjection,
/// uCameraPosition, uLightDirection (the direction the light travels), uLightColor and uAmbientColor.
/// README.md next to this file lists what each program reads.
std::optional<ShaderSource> builtinShaderSource(std::string_view name);

} // namespace engine
