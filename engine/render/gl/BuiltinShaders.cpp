/*
 * Holds the GLSL text of the built-in programs as compile-time string constants and pairs a vertex
 * with a fragment stage by program name. The stages of a pair are joined by the names and types of
 * their `out` and `in` variables, so a varying renamed in one stage must be renamed in the other,
 * and in both partners where a vertex stage is shared. Lighting is worked out in the vertex stage
 * for lit meshes and fur, and in the fragment stage for flat-shaded meshes. Compiling, linking and
 * setting uniforms are left to the caller.
 */
#include "engine/render/gl/BuiltinShaders.h"

namespace engine {
namespace {

// Shared by the flat-lit and the unlit program, so a change here reaches both. The world position
// is computed once and serves two ends: it is projected to `gl_Position` and passed on so that the
// flat-lit fragment stage can derive a face normal from it. The normal is passed without
// normalising; a fragment stage that wants to use it has to do that itself.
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

// Lit meshes are lit per vertex: a directional light has the same effect everywhere on a flat face, and the
// software rasteriser pays for every instruction of a fragment program, per pixel. Both faces' light is
// passed, so a double-sided mesh is lit on its back with the reversed normal.
constexpr std::string_view kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 4) in vec2 aUV0;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProjection;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientColor;
out vec2 vUV;
out vec3 vFrontLight;
out vec3 vBackLight;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 n = mat3(uNormalMatrix) * aNormal;
    n = n * inversesqrt(max(dot(n, n), 1e-20));
    float facing = dot(n, -uLightDirection);
    vFrontLight = uAmbientColor + uLightColor * max(facing, 0.0);
    vBackLight = uAmbientColor + uLightColor * max(-facing, 0.0);
    vUV = aUV0;
    gl_Position = uViewProjection * world;
}
)";

// The cutoff tests the product of texture and material alpha: texture alpha 0.8 with `uColor.a`
// 0.5 gives 0.4, which a cutoff of 0.5 discards. The comparison is strict, so an alpha equal to
// the cutoff stays and a cutoff of 0 keeps everything. Light scales only the colour and leaves
// alpha as it was. `gl_FrontFacing` picks the side: with a facing of 0.6 the front gets ambient
// plus 0.6 of the light, the back ambient alone.
constexpr std::string_view kLitFragment = R"(#version 330 core
in vec2 vUV;
in vec3 vFrontLight;
in vec3 vBackLight;
uniform sampler2D uMainTexture;
uniform vec4 uColor;
uniform float uAlphaCutoff;
out vec4 fragColor;
void main() {
    vec4 albedo = texture(uMainTexture, vUV) * uColor;
    if (albedo.a < uAlphaCutoff) discard;
    fragColor = vec4(albedo.rgb * (gl_FrontFacing ? vFrontLight : vBackLight), albedo.a);
}
)";

// A mesh without normals is shaded flat, with the face's normal toward the camera.
constexpr std::string_view kFlatLitFragment = R"(#version 330 core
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
    vec3 n = cross(dFdx(vWorldPosition), dFdy(vWorldPosition));
    n = normalize(dot(n, uCameraPosition - vWorldPosition) < 0.0 ? -n : n);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    fragColor = vec4(albedo.rgb * (uAmbientColor + uLightColor * diffuse), albedo.a);
}
)";

// Applies the same alpha cutoff as the lit stages, so a cutout keeps its outline when a material
// changes between them. Of the varyings of `kMeshVertex` it reads only `vUV`; GLSL lets a fragment
// stage leave the others undeclared.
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

// Fur cards: see README.md for the vertex channels and the shading. The light is worked out per vertex (the
// cards are narrow, and along a strand their rows are close), so a fragment only samples the strand texture
// and combines; the software rasteriser shades every pixel of a 4 × 4 block a small card touches.
constexpr std::string_view kFurVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aTangent;
layout(location = 3) in vec4 aOverrideColor;
layout(location = 4) in vec2 aStrandUV;
layout(location = 5) in vec2 aCardUV;
layout(location = 6) in vec2 aRootUV;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProjection;
uniform sampler2D uColorTexture;
uniform sampler2D uShaveTexture;
uniform bool uHasShaveTexture;
uniform vec4 uColor;
uniform float uStubble;
uniform vec3 uCameraPosition;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientColor;
uniform float uSpecular;
uniform float uShininess;
uniform float uWetness;
out vec2 vStrandUV;
out float vCardU;
out float vHeight;
// The strand texture's shade scales vDiffuse; vHighlight (the white highlight) is added.
out vec3 vDiffuse;
out vec3 vHighlight;
flat out float vLength;
flat out float vShorn;
// Kajiya-Kay strand highlight: strongest where the half vector is perpendicular to the strand.
float strandHighlight(vec3 t, vec3 h, float exponent) {
    float th = dot(t, h);
    return pow(sqrt(max(1.0 - th * th, 0.0)), exponent);
}
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    // The normal is the skin's under the strand, the same for both faces of the card.
    vec3 n = mat3(uNormalMatrix) * aNormal;
    n = n * inversesqrt(max(dot(n, n), 1e-20));
    // Along the strand (root to tip) is the card's bitangent.
    vec3 along = mat3(uModel) * (cross(aNormal, aTangent.xyz) * aTangent.w);
    vec3 t = dot(along, along) > 1e-10 ? normalize(along) : n;
    vStrandUV = aStrandUV;
    vCardU = aCardUV.x;
    vHeight = aCardUV.y;
    float strandRandom = fract(sin(dot(aRootUV, vec2(12.9898, 78.233))) * 43758.5453);
    vec3 rootColor = textureLod(uColorTexture, aRootUV, 0.0).rgb * uColor.rgb;
    // A strand's override colour replaces the coat's by its alpha; black is no override (near black fades
    // out, so a soft brush edge blends into the coat).
    float overrideAmount = clamp(aOverrideColor.a, 0.0, 1.0) *
                           smoothstep(0.0, 0.08, max(aOverrideColor.r, max(aOverrideColor.g, aOverrideColor.b)));
    rootColor = mix(rootColor, clamp(aOverrideColor.rgb, 0.0, 1.0), overrideAmount);
    // A shaved root keeps a stubble of the strand; an unshaved one all of it.
    vec3 mask = uHasShaveTexture ? textureLod(uShaveTexture, aRootUV, 0.0).rgb : vec3(1.0);
    vShorn = 1.0 - clamp(max(mask.r, max(mask.g, mask.b)), 0.0, 1.0);
    vLength = mix(1.0, uStubble, vShorn);

    vec3 l = -uLightDirection;
    vec3 v = normalize(uCameraPosition - world.xyz);
    // Depth in the coat: roots sit in the shade of the strands around them, tips in the open.
    float depth = 1.0 - vHeight;
    float occlusion = mix(1.0, 0.7, depth * depth);
    // Self-shadowing: light reaching a root has passed through the coat above it, more so at a grazing angle.
    float facing = clamp(dot(n, l) * 0.5 + 0.5, 0.0, 1.0);
    float shadow = facing * mix(0.55 + 0.45 * facing, 1.0, vHeight);
    float tl = dot(t, l);
    float diffuse = mix(0.5, 1.0, sqrt(max(1.0 - tl * tl, 0.0))) * shadow;
    // Wet fur is darker and glossier. Shorn stubble shows the paler undercoat.
    vec3 coat = mix(rootColor, rootColor * 0.6 + vec3(0.32, 0.29, 0.27), 0.7 * vShorn);
    vec3 albedo = coat * (0.9 + 0.2 * strandRandom) * mix(1.0, 0.75, uWetness);
    // Two highlights, shifted along the normal: a white one toward the tip and a broader one in the
    // coat's colour toward the root.
    vec3 h = normalize(l + v);
    float shift = (strandRandom - 0.5) * 0.2;
    float shininess = uShininess * (1.0 + uWetness);
    float primary = strandHighlight(normalize(t + n * (0.1 + shift)), h, shininess);
    float secondary = strandHighlight(normalize(t + n * (-0.15 + shift)), h, shininess * 0.25);
    float lit = smoothstep(0.0, 0.4, dot(n, l) + 0.2) * occlusion * uSpecular * (1.0 + 0.8 * uWetness);
    vDiffuse = albedo * (uAmbientColor * occlusion + uLightColor * (diffuse * occlusion + lit * secondary * 0.5));
    vHighlight = uLightColor * lit * primary * 0.35;
    gl_Position = uViewProjection * world;
}
)";

// Squeezing magnifies the card coordinate about its centre and `inside` cuts what leaves 0..1: at
// the tip with `uClumping` 1 and no shaving the factor is 3, so the middle third of the card
// remains. The tip fade follows the drawn length: for `vLength` 0.5 it starts at height 0.3 and
// ends at 0.5. The steeper opaque alpha turns 0.5 into 0.75 and is applied before the cutoff, so a
// cutoff of 0.5 drops texture alphas below about 0.35. The final division uses the brightest
// channel for all three, which keeps the hue.
constexpr std::string_view kFurFragment = R"(#version 330 core
in vec2 vStrandUV;
in float vCardU;
in float vHeight;
in vec3 vDiffuse;
in vec3 vHighlight;
flat in float vLength;
flat in float vShorn;
uniform sampler2D uStrandAtlas;
uniform vec4 uColor;
uniform float uAlphaCutoff;
uniform bool uDiscards;
uniform bool uBlended;
uniform float uClumping;
out vec4 fragColor;
void main() {
    // Clumped fur (wet or matted) draws each lock narrower, the more so toward its tip; a shorn strand
    // keeps a thin stubble, so the skin shows between the stubs.
    float squeeze = (1.0 + uClumping * (0.6 + 1.4 * vHeight)) * (1.0 + 1.5 * vShorn);
    float cardU = 0.5 + (vCardU - 0.5) * squeeze;
    // A stub shows the fine hairs of the lock, not the solid undercoat at its root, which would draw each
    // stub as a hard pale square.
    vec2 strandUV = vec2(vStrandUV.x + (cardU - vCardU) * 0.5, vStrandUV.y + 0.175 * vShorn);
    vec4 strand = texture(uStrandAtlas, strandUV);
    float inside = step(abs(cardU - 0.5), 0.5) * step(vHeight, vLength);
    // Tips fade over the last part of the drawn height.
    float alpha = strand.a * uColor.a * inside * (1.0 - smoothstep(0.6, 1.0, vHeight / max(vLength, 1e-3)));
    // Opaque fur covers a little more steeply than the texture, so that the coat stays full while edges and
    // tips stay soft. With alpha-to-coverage that is the share of the pixel's samples it covers and nothing
    // is discarded; otherwise nearly empty texels are dropped (they write no depth) and the rest blend.
    if (!uBlended) {
        alpha = clamp(alpha * 1.7 - 0.1, 0.0, 1.0);
    }
    if (uDiscards && alpha < uAlphaCutoff) {
        discard;
    }
    vec3 color = vDiffuse * strand.rgb + vHighlight;
    // A soft shoulder keeps light coats from burning out to white.
    color = color / (1.0 + 0.3 * max(max(color.r, color.g), color.b));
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

// Texture, vertex and material colour are multiplied, alpha included and not premultiplied. A
// white texel with coverage in its alpha, as `FontAtlas` writes them, therefore takes the vertex
// colour: coverage 0.5 under opaque red gives (1, 0, 0, 0.5). Nothing is discarded, so fully
// transparent texels also reach the blend stage.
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

// Names are compared exactly, including case. The views point at string literals, which live as
// long as the program, so a result can be kept without copying.
std::optional<ShaderSource> builtinShaderSource(std::string_view name) {
    // Needs real normals: with the normal attribute at OpenGL's default of zero, `facing` would be
    // 0 and the mesh would show ambient light only.
    if (name == "Lit") {
        return ShaderSource{kLitVertex, kLitFragment};
    }
    // Light is computed per fragment here because the face normal comes from `dFdx` and `dFdy`,
    // which exist only in fragment shaders.
    if (name == kFlatLitProgram) {
        return ShaderSource{kMeshVertex, kFlatLitFragment};
    }
    if (name == "Unlit") {
        return ShaderSource{kMeshVertex, kUnlitFragment};
    }
    // The vertex stage samples the colour and shave textures at the strand's root, with
    // `textureLod` because no derivatives exist there to choose a mip level. A mask whose
    // brightest channel is 0.75 gives `vShorn` 0.25, and with `uStubble` 0.2 a `vLength` of 0.8.
    // Both are `flat`, so they do not vary within a triangle; keep that qualifier the same in both
    // stages.
    if (name == "Fur") {
        return ShaderSource{kFurVertex, kFurFragment};
    }
    // Neither stage has a model matrix, so vertices must already be in the space that
    // `uViewProjection` starts from.
    if (name == "Particles" || name == "UI") {
        return ShaderSource{kSpriteVertex, kSpriteFragment};
    }
    // A misspelt name or one in another case, such as "lit", ends here, so callers must test the
    // result before reading it.
    return std::nullopt;
}

} // namespace engine
