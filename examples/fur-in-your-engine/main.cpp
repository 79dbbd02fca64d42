// fur-in-your-engine: the fur library inside an engine of its own. This program loads a glTF character,
// bends its bones every frame and skins it on the CPU, hands the skinned mesh and its camera to
// `HostedFur`, and draws the model and the fur cards it gets back with its own SDL2 window and OpenGL
// calls. It renders a few frames and saves the last one, without and with the fur, to two PNG files.
//
//   fur-in-your-engine MODEL.gltf|MODEL.glb OUTPUT-FOLDER [--headless] [--gl-buffers]
//
// With --headless (or without a display) it renders to an offscreen surface. By default it uploads the fur
// cards' CPU arrays itself; with --gl-buffers it draws from the library's GL buffers, which the compute
// kernels fill on the GPU when the GL compute device runs them (PLUMO_COMPUTE=gl).
#include <PlumoGroomingTool/HostedFur.h>
#include <PlumoGroomingTool/runtime/FurContainer.h>
#include <SDL2/SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <engine/anim/AnimationClip.h>
#include <engine/assets/GltfLoader.h>
#include <engine/assets/GltfModel.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>
#include <engine/render/Texture2D.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <initializer_list>
#include <iostream>
#include <span>
#include <stb_image_write.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Width and height of the window, the framebuffer and the saved images, in pixels. The projection
// and the fur's camera both use an aspect of 1.0, which holds because one constant serves both
// sides.
constexpr int kSize = 320;

/// A skinned (or plain) mesh of the model with what the host needs to pose it.
struct Character {
    // Rest geometry, UVs, bone weights and bind poses. `pose` reads it afresh for every frame and
    // writes its results to the vectors below.
    std::shared_ptr<engine::Mesh> mesh;
    // Null when the mesh's first material is absent or has no main texture; `uploadTexture` then
    // substitutes a white pixel.
    std::shared_ptr<engine::Texture2D> texture;
    // Points into the loaded model's `skins`, so the model must outlive the character. Null for a
    // plain mesh, which `pose` leaves at rest.
    const engine::GltfModel::Skin* skin = nullptr;
    // Skinned positions and normals, empty until the first `pose` and overwritten by each later
    // one.
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<std::uint32_t> indices;
};

using Nodes = std::vector<engine::GltfModel::Node>;

/// The model's nodes `time` seconds into its first animation (looping); without one, every node sways.
Nodes animate(const engine::GltfModel& model, float time) {
    // Works on a copy, so each call starts from the model's rest nodes and nothing accumulates
    // from frame to frame.
    Nodes nodes = model.nodes;
    if (model.animations.empty()) {
        // The angle swings between -0.25 and 0.25 radians about z. At time 0.1 it is 0.25 *
        // sin(0.3), about 0.074. Every node turns in its own local space, so the bend adds up
        // along a chain of parents.
        const glm::quat sway = glm::angleAxis(0.25f * std::sin(time * 3.0f), glm::vec3(0.0f, 0.0f, 1.0f));
        for (engine::GltfModel::Node& node : nodes) {
            node.rotation = node.rotation * sway;
        }
        return nodes;
    }
    const engine::AnimationClip& clip = *model.animations.front();
    // Wraps the time into the clip: 2.5 seconds into a clip of 2 seconds samples it at 0.5. A clip
    // of zero length is sampled at 0, because `fmod` by zero gives NaN.
    const float at = clip.duration() > 0.0f ? std::fmod(time, clip.duration()) : 0.0f;
    for (const engine::AnimationClip::Channel& channel : clip.channels) {
        // Starts as an identity rotation in x, y, z, w order. The span passed to `sample` covers
        // at most these four floats, however many components the channel has.
        float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        channel.sample(at, std::span(v, static_cast<std::size_t>(std::min(channel.components, 4))));
        engine::GltfModel::Node& node = nodes[static_cast<std::size_t>(channel.target)];
        if (channel.path == engine::AnimationPath::Translation) {
            node.position = {v[0], v[1], v[2]};
        } else if (channel.path == engine::AnimationPath::Rotation) {
            // The `glm::quat` constructor takes w first, while the sampled values hold it last.
            node.rotation = glm::quat(v[3], v[0], v[1], v[2]);
        } else if (channel.path == engine::AnimationPath::Scale) {
            node.scale = {v[0], v[1], v[2]};
        }
    }
    return nodes;
}

// Builds the node's local matrix and multiplies it by its ancestors' matrices, recursing until a
// node has a negative `parent`. Nothing is cached, so the result follows whatever `nodes` holds at
// the call, and a loop among the parents would never end.
glm::mat4 worldMatrix(const Nodes& nodes, int node) {
    const engine::GltfModel::Node& n = nodes[static_cast<std::size_t>(node)];
    // With column vectors the rightmost factor acts first: scale, then rotation, then translation.
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), n.position) * glm::mat4_cast(n.rotation) *
                            glm::scale(glm::mat4(1.0f), n.scale);
    return n.parent < 0 ? local : worldMatrix(nodes, n.parent) * local;
}

/// Skins the rest mesh with the bones of `nodes` (linear blend skinning on the CPU).
void pose(const Nodes& nodes, Character& c) {
    const auto& rest = c.mesh->vertices();
    const auto& restNormals = c.mesh->normals();
    // Resets to the rest shape first. Skinning below reads only the rest data, so repeated calls
    // don't compound, and an early return leaves a valid unskinned mesh.
    c.positions = rest;
    c.normals = restNormals;
    // Skinning needs one weight entry per vertex and one bind pose per joint, since both are
    // indexed in step below. Otherwise the rest mesh stays as it is, without its node's own
    // transform.
    if (c.skin == nullptr || c.mesh->boneWeights().size() != rest.size() ||
        c.mesh->bindposes().size() != c.skin->joints.size()) {
        return;
    }
    std::vector<glm::mat4> bones;
    for (std::size_t i = 0; i < c.skin->joints.size(); ++i) {
        // The bind pose takes a rest vertex into the joint's space and the joint's world matrix
        // brings it back out at the current pose. `bones` is ordered like the skin's joints, so
        // `boneIndex` counts joints, not nodes.
        bones.push_back(worldMatrix(nodes, c.skin->joints[i]) * c.mesh->bindposes()[i]);
    }
    for (std::size_t v = 0; v < rest.size(); ++v) {
        const engine::BoneWeight& w = c.mesh->boneWeights()[v];
        // The blend is a weighted sum of matrices, so it must start from zero, not identity. With
        // weights 0.75 and 0.25 on an unmoved bone and one shifted by 4 along x, the vertex moves
        // by 1.
        glm::mat4 m(0.0f);
        for (int k = 0; k < 4; ++k) {
            m += bones[static_cast<std::size_t>(w.boneIndex[k])] * w.weight[k];
        }
        c.positions[v] = glm::vec3(m * glm::vec4(rest[v], 1.0f));
        // The 3x3 part drops the translation, which must not affect directions. Blending and
        // scaling change the length, hence the normalisation.
        c.normals[v] = glm::normalize(glm::mat3(m) * restNormals[v]);
    }
}

// Compiles both stages and links them. Compile results are not queried separately: a stage that
// did not compile makes the link fail, which is reported below. The program is returned in either
// case.
GLuint compile(const char* vertex, const char* fragment) {
    const auto stage = [](GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    const GLuint program = glCreateProgram();
    glAttachShader(program, stage(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, stage(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        std::cerr << "error: a shader did not link\n";
    }
    return program;
}

// The model: lit by one light, coloured by its texture.
const char* kModelVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec2 vUV;
void main() { vNormal = aNormal; vUV = aUV; gl_Position = uViewProjection * vec4(aPosition, 1.0); })";
// The light factor runs from 0.35 for surfaces facing away to 0.35 + 0.65 = 1.0 for those facing
// the light. The fur shader uses the same formula and direction, so a change here belongs there
// too.
const char* kModelFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUV;
uniform sampler2D uTexture;
out vec4 color;
void main() {
    float light = 0.35 + 0.65 * max(dot(normalize(vNormal), normalize(vec3(0.3, 0.8, 0.5))), 0.0);
    color = vec4(texture(uTexture, vUV).rgb * light, 1.0);
})";
// The fur cards: strands from the library's strand atlas (uv1), coloured at their roots from the model's
// texture (uv3).
const char* kFurVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aStrandUV;
layout(location = 3) in vec2 aRootUV;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec2 vStrandUV;
out vec2 vRootUV;
void main() {
    vNormal = aNormal; vStrandUV = aStrandUV; vRootUV = aRootUV;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
})";
// Texels with alpha below 0.5 are discarded and the rest are written opaque. Discarded fragments
// leave no depth either, so the cards can be drawn in any order without blending or sorting.
const char* kFurFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vStrandUV;
in vec2 vRootUV;
uniform sampler2D uTexture;
uniform sampler2D uStrands;
out vec4 color;
void main() {
    vec4 strand = texture(uStrands, vStrandUV);
    if (strand.a < 0.5) discard;
    float light = 0.35 + 0.65 * max(dot(normalize(vNormal), normalize(vec3(0.3, 0.8, 0.5))), 0.0);
    color = vec4(texture(uTexture, vRootUV).rgb * strand.rgb * light, 1.0);
})";

GLuint uploadTexture(const engine::Texture2D* texture) {
    // One white pixel, used when there is no texture; the shaders multiply by the sample, so it
    // leaves the lighting untinted.
    std::vector<unsigned char> rgba = {255, 255, 255, 255};
    int width = 1;
    int height = 1;
    if (texture != nullptr) {
        width = texture->width();
        height = texture->height();
        rgba.clear();
        for (const glm::vec4& p : texture->getPixels()) {
            for (int k = 0; k < 4; ++k) {
                // Clamps before converting and adds 0.5 to round to nearest: 0.5 becomes 128, and
                // 1.0 becomes 255.
                rgba.push_back(static_cast<unsigned char>(glm::clamp(p[k], 0.0f, 1.0f) * 255.0f + 0.5f));
            }
        }
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Four bytes per pixel keep every row a multiple of four bytes, which matches GL's default
    // unpack alignment at any width.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps. Without this
    // line the texture would be incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return id;
}

/// Points the bound vertex array's attributes at the fur's GL buffers: `locations[i]` reads `wanted[i]`.
bool bindFurBuffers(const PlumoGroomingTool::HostGlBuffers& buffers,
                    std::initializer_list<PlumoGroomingTool::FurAttribute> wanted) {
    GLuint location = 0;
    for (const PlumoGroomingTool::FurAttribute attribute : wanted) {
        const PlumoGroomingTool::HostGlAttribute* a = buffers.find(attribute);
        // Attributes before the absent one have already been repointed by now. The caller must not
        // draw the array after false; `main` sets the index count to 0 then.
        if (a == nullptr) {
            return false;
        }
        // `glVertexAttribPointer` records the buffer bound at that moment, so each attribute binds
        // its own first. The attributes may therefore share one buffer or sit in several.
        glBindBuffer(GL_ARRAY_BUFFER, a->buffer);
        glVertexAttribPointer(location++, a->components, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(a->stride),
                              reinterpret_cast<const void*>(a->offset));
    }
    // This binding belongs to the bound vertex array, so the fur's array must be bound before the
    // call. The attributes themselves were already enabled by `vertexArray`.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.indexBuffer);
    return true;
}

/// A vertex array over one interleaved buffer: attribute i at `offsets[i]` with `sizes[i]` floats.
GLuint vertexArray(GLuint& buffer, GLuint& indexBuffer, int stride, std::vector<std::pair<int, int>> layout) {
    GLuint array = 0;
    glGenVertexArrays(1, &array);
    // Bound before the buffers, because the index buffer binding and the attribute pointers below
    // are recorded in it. It is still bound on return.
    glBindVertexArray(array);
    glGenBuffers(1, &buffer);
    glGenBuffers(1, &indexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    // Each pair is a byte offset and a float count, and its place in the list is the shader
    // location. The buffers have no data yet; later `glBufferData` calls refill them under the
    // same names, so this setup needs doing only once.
    for (std::size_t i = 0; i < layout.size(); ++i) {
        glEnableVertexAttribArray(static_cast<GLuint>(i));
        glVertexAttribPointer(static_cast<GLuint>(i), layout[i].second, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(layout[i].first)));
    }
    return array;
}

Character findCharacter(const engine::GltfModel& model) {
    Character c;
    for (const engine::GltfModel::Node& node : model.nodes) {
        if (node.mesh < 0) {
            continue;
        }
        const auto& entry = model.meshes[static_cast<std::size_t>(node.mesh)];
        // With a plain mesh A, then skinned meshes B and C, A is taken first, B replaces it
        // because A has no skin, and C is skipped.
        if (c.mesh && (node.skin < 0 || c.skin != nullptr)) {
            continue; // the first skinned mesh, else the first mesh
        }
        c.mesh = entry.mesh;
        c.skin = node.skin >= 0 ? &model.skins[static_cast<std::size_t>(node.skin)] : nullptr;
        c.texture =
            !entry.materials.empty() && entry.materials[0] ? entry.materials[0]->mainTexture() : nullptr;
    }
    if (c.mesh) {
        // `pose` indexes the normals by vertex number, so there must be exactly one per vertex.
        if (c.mesh->normals().size() != c.mesh->vertices().size()) {
            c.mesh->recalculateNormals();
        }
        for (const int i : c.mesh->triangles()) {
            c.indices.push_back(static_cast<std::uint32_t>(i));
        }
    }
    return c;
}

} // namespace

// Returns 2 for wrong arguments, 1 when loading, setup or saving fails, and 0 once both images are
// written.
int main(int argc, char** argv) {
    bool headless = std::getenv("DISPLAY") == nullptr;
    bool glBuffers = false;
    bool known = true;
    // Options start after the two required arguments. One unknown option is enough to end with the
    // usage text.
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        headless = headless || option == "--headless";
        glBuffers = glBuffers || option == "--gl-buffers";
        known = known && (option == "--headless" || option == "--gl-buffers");
    }
    if (argc < 3 || !known) {
        std::cerr
            << "usage: fur-in-your-engine MODEL.gltf|MODEL.glb OUTPUT-FOLDER [--headless] [--gl-buffers]\n";
        return 2;
    }
    const auto model = engine::GltfLoader::load(argv[1]);
    if (!model) {
        std::cerr << "error: " << model.error() << "\n";
        return 1;
    }
    Character character = findCharacter(model.value());
    if (!character.mesh || character.indices.empty()) {
        std::cerr << "error: the model has no mesh\n";
        return 1;
    }

    // The host's window and GL context.
    if (headless) {
        // The driver is chosen during `SDL_Init`, so the hint has to come first.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::cerr << "error: " << SDL_GetError() << "\n";
        return 1;
    }
    // These attributes apply to windows and contexts created afterwards. The shaders declare
    // `#version 330 core`, which needs a 3.3 context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window =
        SDL_CreateWindow("fur-in-your-engine", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kSize, kSize,
                         SDL_WINDOW_OPENGL | (headless ? SDL_WINDOW_HIDDEN : 0));
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        std::cerr << "error: " << SDL_GetError() << "\n";
        return 1;
    }
    // Drawn into a framebuffer of its own, so the frame can be read back whatever the window is.
    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kSize, kSize);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

    const GLuint modelProgram = compile(kModelVertex, kModelFragment);
    const GLuint furProgram = compile(kFurVertex, kFurFragment);
    const GLuint texture = uploadTexture(character.texture.get());
    const GLuint strands = uploadTexture(PlumoGroomingTool::HostedFur::strandAtlas().get());
    GLuint modelBuffer = 0;
    GLuint modelIndices = 0;
    // Eight floats per vertex, 32 bytes: position at byte 0, normal at 12, UV at 24. The loop that
    // fills `vertices` each frame must keep this order.
    const GLuint modelArray =
        vertexArray(modelBuffer, modelIndices, 8 * sizeof(float), {{0, 3}, {12, 3}, {24, 2}});
    GLuint furBuffer = 0;
    GLuint furIndices = 0;
    using Vertex = PlumoGroomingTool::MeshBufferData;
    // The order of the entries matches locations 0 to 3 of the fur vertex shader: position,
    // normal, strand UV, root UV.
    const GLuint furArray = vertexArray(furBuffer, furIndices, sizeof(Vertex),
                                        {{offsetof(Vertex, vertices), 3},
                                         {offsetof(Vertex, normals), 3},
                                         {offsetof(Vertex, uv1), 2},
                                         {offsetof(Vertex, uv3), 2}});
    // The fur's array is still bound from its creation. Without this line the model's indices
    // would be uploaded into the fur's index buffer.
    glBindVertexArray(modelArray);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(character.indices.size() * 4),
                 character.indices.data(), GL_STATIC_DRAW);

    // The fur: grown over the rest mesh, then handed the pose, the camera and the frame time each frame.
    pose(model.value().nodes, character);
    // Needs the `pose` call above, which fills the positions and normals; they are empty before
    // it.
    const PlumoGroomingTool::HostMesh rest{character.positions, character.normals, character.mesh->uv(0),
                                           character.indices};
    PlumoGroomingTool::HostedFur fur(rest, PlumoGroomingTool::HostedFur::coverMesh(rest));

    glm::vec3 low = character.positions.front();
    glm::vec3 high = low;
    for (const glm::vec3& p : character.positions) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    const glm::vec3 centre = (low + high) * 0.5f;
    // Half the diagonal of the bounding box, so a sphere of this radius around `centre` encloses
    // the rest mesh. A box of 2 units per side gives about 1.73.
    const float radius = glm::length(high - low) * 0.5f;
    // The distance is about 2.617 radii. A sphere fits a 45 degree view from 1 / sin(22.5
    // degrees), about 2.613 radii, so the rest mesh only just fits. A wider angle or shorter
    // distance has to be weighed against this.
    const glm::vec3 eye = centre + glm::vec3(0.0f, 0.3f, 2.6f) * radius;
    const glm::mat4 viewProjection =
        glm::perspective(glm::radians(45.0f), 1.0f, radius * 0.05f, radius * 20.0f) *
        glm::lookAt(eye, centre, glm::vec3(0.0f, 1.0f, 0.0f));
    // Repeats the eye, angle, aspect and clip planes of `viewProjection`; change both together, or
    // the fur is computed for another view than the one drawn. The camera stands still, so setting
    // it once is enough.
    fur.setCamera({.position = eye,
                   .forward = centre - eye,
                   .verticalFieldOfView = 45.0f,
                   .aspect = 1.0f,
                   .nearPlane = radius * 0.05f,
                   .farPlane = radius * 20.0f});

    // Captured by reference in `draw`, which therefore uses the count set by the latest frame.
    std::size_t furIndexCount = 0;
    // One frame of the model, with or without its fur, saved to `file` when given.
    const auto draw = [&](bool withFur, const std::string& file) {
        // Bound again on each call, because showing the frame in the window leaves the draw
        // framebuffer set to 0.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kSize, kSize);
        glEnable(GL_DEPTH_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Unit 1 holds the strand atlas and unit 0 the model's texture, matching the sampler
        // uniforms set below.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, strands);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The model and the fur go through the same steps. Without fur the count is 0, so the
        // second draw call adds nothing.
        for (const auto& [program, array, count] :
             {std::tuple{modelProgram, modelArray, character.indices.size()},
              std::tuple{furProgram, furArray, withFur ? furIndexCount : std::size_t{0}}}) {
            glUseProgram(program);
            glUniformMatrix4fv(glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE,
                               glm::value_ptr(viewProjection));
            glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
            // The model's program has no `uStrands`; its location is then -1, which GL silently
            // ignores.
            glUniform1i(glGetUniformLocation(program, "uStrands"), 1);
            glBindVertexArray(array);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, nullptr);
        }
        if (!headless) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, kSize, kSize, 0, 0, kSize, kSize, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            SDL_GL_SwapWindow(window);
        }
        if (file.empty()) {
            return true;
        }
        std::vector<unsigned char> pixels(static_cast<std::size_t>(kSize * kSize * 4));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // GL returns the bottom row first while PNG stores the top row first, so the rows are
        // flipped on writing.
        stbi_flip_vertically_on_write(1);
        return stbi_write_png(file.c_str(), kSize, kSize, 4, pixels.data(), kSize * 4) != 0;
    };

    const int frames = 12;
    for (int frame = 0; frame < frames; ++frame) {
        // The host's animation, skinned by the host.
        pose(animate(model.value(), static_cast<float>(frame) / 30.0f), character);
        // The new pose is handed over before `update`, and the fur's output is read only after it.
        fur.setPose(character.positions, character.normals);
        fur.update(1.0f / 30.0f);

        std::vector<float> vertices;
        const auto& uvs = character.mesh->uv(0);
        for (std::size_t v = 0; v < character.positions.size(); ++v) {
            // A mesh with too few UVs gets (0, 0) for the remaining vertices instead of a read
            // past the end.
            const glm::vec2 uv = v < uvs.size() ? uvs[v] : glm::vec2(0.0f);
            vertices.insert(vertices.end(), {character.positions[v].x, character.positions[v].y,
                                             character.positions[v].z, character.normals[v].x,
                                             character.normals[v].y, character.normals[v].z, uv.x, uv.y});
        }
        glBindBuffer(GL_ARRAY_BUFFER, modelBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * 4), vertices.data(),
                     GL_DYNAMIC_DRAW);
        // Both branches below bind or fill an index buffer, which acts on the bound vertex array,
        // so the fur's must be current here.
        glBindVertexArray(furArray);
        if (glBuffers) {
            // The library's buffers, bound by the attributes' own buffers, strides and offsets.
            using PlumoGroomingTool::FurAttribute;
            // Asked for again after each update, so the array always points at the buffers,
            // strides and offsets reported for this frame.
            const PlumoGroomingTool::HostGlBuffers buffers = fur.glBuffers();
            furIndexCount = bindFurBuffers(buffers, {FurAttribute::Position, FurAttribute::Normal,
                                                     FurAttribute::StrandUV, FurAttribute::RootUV})
                                ? buffers.indexCount
                                : 0;
        } else {
            glBindBuffer(GL_ARRAY_BUFFER, furBuffer);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(fur.vertices().size_bytes()),
                         fur.vertices().data(), GL_DYNAMIC_DRAW);
            // Fills the index buffer recorded in the fur's array. The sizes are taken anew each
            // frame, so the card geometry may grow or shrink.
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(fur.indices().size_bytes()),
                         fur.indices().data(), GL_DYNAMIC_DRAW);
            furIndexCount = fur.indices().size();
        }

        draw(true, "");
    }
    const std::string folder = argv[2];
    // Both images show the last frame's pose and differ only in the fur. If the first cannot be
    // written, the second is not attempted. The output folder must already exist, since the PNG
    // writer only opens the file.
    const bool saved = draw(false, folder + "/model.png") && draw(true, folder + "/fur.png");
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return saved ? 0 : 1;
}
