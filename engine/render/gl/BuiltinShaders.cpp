#include "engine/render/gl/BuiltinShaders.h"

namespace engine {
namespace {

constexpr std::string_view kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 4) in vec2 aUV0;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec3 vWorldPosition;
out vec2 vUV;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorldPosition = world.xyz;
    vNormal = mat3(uNormalMatrix) * aNormal;
    vUV = aUV0;
    gl_Position = uViewProjection * world;
}
)";

constexpr std::string_view kLitFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vWorldPosition;
in vec2 vUV;
uniform sampler2D uMainTexture;
uniform vec4 uColor;
uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientColor;
uniform float uAlphaCutoff;
out vec4 fragColor;
void main() {
    vec4 albedo = texture(uMainTexture, vUV) * uColor;
    if (albedo.a < uAlphaCutoff) discard;
    vec3 n = gl_FrontFacing ? vNormal : -vNormal;
    if (dot(n, n) < 1e-12) {
        // A mesh without normals is shaded flat, with the face's normal toward the camera.
        n = cross(dFdx(vWorldPosition), dFdy(vWorldPosition));
        n = dot(n, uCameraPosition - vWorldPosition) < 0.0 ? -n : n;
    }
    n = normalize(n);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    fragColor = vec4(albedo.rgb * (uAmbientColor + uLightColor * diffuse), albedo.a);
}
)";

constexpr std::string_view kUnlitFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D uMainTexture;
uniform vec4 uColor;
uniform float uAlphaCutoff;
out vec4 fragColor;
void main() {
    vec4 color = texture(uMainTexture, vUV) * uColor;
    if (color.a < uAlphaCutoff) discard;
    fragColor = color;
}
)";

// Fur cards: see README.md for the vertex channels.
constexpr std::string_view kFurVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aTangent;
layout(location = 4) in vec2 aStrandUV;
layout(location = 6) in vec2 aRootUV;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProjection;
uniform sampler2D uColorTexture;
uniform sampler2D uShaveTexture;
uniform bool uHasShaveTexture;
uniform vec4 uColor;
out vec3 vNormal;
out vec3 vStrandDirection;
out vec3 vWorldPosition;
out vec2 vStrandUV;
out vec3 vRootColor;
flat out int vShaved;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorldPosition = world.xyz;
    vNormal = mat3(uNormalMatrix) * aNormal;
    // Along the strand (root to tip) is the card's bitangent.
    vStrandDirection = mat3(uModel) * (cross(aNormal, aTangent.xyz) * aTangent.w);
    vStrandUV = aStrandUV;
    vRootColor = textureLod(uColorTexture, aRootUV, 0.0).rgb * uColor.rgb;
    vec3 mask = uHasShaveTexture ? textureLod(uShaveTexture, aRootUV, 0.0).rgb : vec3(1.0);
    vShaved = max(mask.r, max(mask.g, mask.b)) < 0.5 ? 1 : 0;
    gl_Position = uViewProjection * world;
}
)";

constexpr std::string_view kFurFragment = R"(#version 330 core
in vec3 vNormal;
in vec3 vStrandDirection;
in vec3 vWorldPosition;
in vec2 vStrandUV;
in vec3 vRootColor;
flat in int vShaved;
uniform sampler2D uStrandAtlas;
uniform vec4 uColor;
uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientColor;
uniform float uAlphaCutoff;
uniform float uSpecular;
uniform float uShininess;
out vec4 fragColor;
void main() {
    if (vShaved != 0) discard;
    vec4 strand = texture(uStrandAtlas, vStrandUV);
    float alpha = strand.a * uColor.a;
    if (alpha < uAlphaCutoff) discard;
    vec3 l = -uLightDirection;
    vec3 n = normalize(gl_FrontFacing ? vNormal : -vNormal);
    float wrapped = clamp((dot(n, l) + 0.5) / 1.5, 0.0, 1.0);
    vec3 color = vRootColor * strand.rgb * (uAmbientColor + uLightColor * wrapped);
    float along = length(vStrandDirection);
    if (along > 1e-5) {
        // Strand highlight: strongest where the half vector is perpendicular to the strand.
        vec3 t = vStrandDirection / along;
        vec3 h = normalize(l + normalize(uCameraPosition - vWorldPosition));
        float th = dot(t, h);
        float highlight = pow(sqrt(max(1.0 - th * th, 0.0)), uShininess);
        color += uLightColor * uSpecular * highlight * wrapped * strand.rgb;
    }
    fragColor = vec4(color, alpha);
}
)";

// Vertex-coloured, textured geometry built on the CPU each frame: particle billboards and UI quads (whose 2D
// positions get z = 0).
constexpr std::string_view kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec2 aUV0;
uniform mat4 uViewProjection;
out vec4 vColor;
out vec2 vUV;
void main() {
    vColor = aColor;
    vUV = aUV0;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

constexpr std::string_view kSpriteFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vUV;
uniform sampler2D uMainTexture;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    fragColor = texture(uMainTexture, vUV) * vColor * uColor;
}
)";

} // namespace

std::optional<ShaderSource> builtinShaderSource(std::string_view name) {
    if (name == "Lit") {
        return ShaderSource{kMeshVertex, kLitFragment};
    }
    if (name == "Unlit") {
        return ShaderSource{kMeshVertex, kUnlitFragment};
    }
    if (name == "Fur") {
        return ShaderSource{kFurVertex, kFurFragment};
    }
    if (name == "Particles" || name == "UI") {
        return ShaderSource{kSpriteVertex, kSpriteFragment};
    }
    return std::nullopt;
}

} // namespace engine
