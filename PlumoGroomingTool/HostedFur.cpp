/*
 * Runs the fur pipeline for a host that keeps its own mesh, camera and colliders, by mirroring
 * them in engine objects held in one private state. The setters write into those objects, and
 * `setBones` skins the stored rest mesh and hands the result to `setPose`. `update` then advances
 * the frame, runs simulation and culling, and records how many indices are worth drawing.
 * `vertices`, `indices` and `glBuffers` read the pipeline's buffers and that count, so they
 * describe the last `update` and must be called after it. `coverMesh` stands apart and scatters
 * strands over a mesh to make an asset the constructor can take.
 */
#include "PlumoGroomingTool/HostedFur.h"

#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/FurMaterials.h"
#include "PlumoGroomingTool/Shader/FurStrandTexture.h"
#include "PlumoGroomingTool/runtime/CullAndSortController.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurPipeline.h"
#include "PlumoGroomingTool/runtime/HairStrandLayer.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/gpu/GlComputeDevice.h"
#include "engine/math/MathUtils.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/VertexLayout.h"

#include <algorithm>
#include <epoxy/gl.h>
#include <glm/gtx/matrix_decompose.hpp>
#include <optional>
#include <utility>

namespace PlumoGroomingTool {
namespace {

/// Card height at strand scale 1, in mesh units.
constexpr float CARD_HEIGHT = 0.12f;
/// Strand length as a share of the mesh's bounding-box diagonal.
constexpr float STRAND_LENGTH_SHARE = 0.06f;

// The mesh takes signed indices, so an index above 2147483647 would come out negative.
std::vector<int> toIntIndices(std::span<const std::uint32_t> indices) {
    return {indices.begin(), indices.end()};
}

/// The host's name of a fur mesh attribute, none for the bone attributes the fur mesh does not have.
std::optional<FurAttribute> furAttribute(engine::VertexAttribute attribute) {
    using engine::VertexAttribute;
    switch (attribute) {
    case VertexAttribute::Position:
        return FurAttribute::Position;
    case VertexAttribute::Normal:
        return FurAttribute::Normal;
    case VertexAttribute::Tangent:
        return FurAttribute::Tangent;
    case VertexAttribute::Color:
        return FurAttribute::Color;
    // The engine numbers these sets from 0 and the host API from 1: TexCoord0 is the host's uv1
    // and TexCoord3 its uv4.
    case VertexAttribute::TexCoord0:
        return FurAttribute::StrandUV;
    case VertexAttribute::TexCoord1:
        return FurAttribute::CardUV;
    case VertexAttribute::TexCoord2:
        return FurAttribute::RootUV;
    case VertexAttribute::TexCoord3:
        return FurAttribute::Motion;
    case VertexAttribute::BlendWeight:
    case VertexAttribute::BlendIndices:
        break;
    }
    // `glBuffers` leaves out an attribute that gets no name here, so the host never sees it.
    return std::nullopt;
}

/// A GL buffer object of the host's context holding the contents of one compute buffer.
struct GlCopy {
    unsigned name = 0;
    std::uint64_t source = 0; ///< the compute buffer's id
    // The content version at the last refresh; it means something only together with `source`.
    std::uint64_t version = 0;
    // Bytes in the GL buffer since the last refresh, which decide whether its storage can be
    // rewritten in place.
    std::size_t size = 0;

    /// Brings the copy up to date with `buffer`: on the GPU when the GL compute device wrote it last, else
    /// from its host bytes; nothing when its contents did not change.
    void refresh(const engine::ComputeBuffer& buffer) {
        // The name is made once and then kept, so a host may hold on to it across frames.
        if (name == 0) {
            glGenBuffers(1, &name);
        }
        // Both must match: after the pipeline replaces a buffer, the new one could carry the same
        // version number as the old.
        if (source == buffer.id() && version == buffer.contentVersion()) {
            return;
        }
        // For a new source this is 0, so the storage is allocated afresh. With the same source and
        // 4800 bytes before and now, the bytes are overwritten in place instead.
        const std::size_t current = source == buffer.id() ? size : 0;
        if (!engine::GlComputeDevice::copyToGlBuffer(buffer, name, current)) {
            const std::span<const std::byte> bytes = buffer.view<std::byte>();
            // The copy target is used because binding the element buffer target would change the
            // host's current vertex array object.
            glBindBuffer(GL_COPY_WRITE_BUFFER, name);
            if (current == bytes.size()) {
                glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(bytes.size()), bytes.data());
            } else {
                glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(),
                             GL_DYNAMIC_DRAW);
            }
            glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        }
        // Noted only once the contents have arrived, so the next call with an unchanged buffer
        // returns early.
        source = buffer.id();
        version = buffer.contentVersion();
        size = buffer.sizeBytes();
    }
};

} // namespace

struct HostedFur::State {
    // Set only when no application was running at construction. As the first member it is
    // destroyed last, after the pipeline, the mesh and the references below.
    std::unique_ptr<engine::Application> application;
    FurPipeline pipeline;
    std::shared_ptr<engine::Mesh> mesh;
    /// The rest mesh and its bones, for `setBones`.
    std::vector<glm::vec3> restPositions;
    std::vector<glm::vec3> restNormals;
    // Joints and weights are either both empty or both one entry per vertex, so testing one of
    // them is enough.
    std::vector<glm::uvec4> joints;
    std::vector<glm::vec4> weights;
    engine::Ref<engine::GameObject> source;
    engine::Ref<engine::Camera> camera;
    // Entry i carries the i-th sphere of the last `setSphereColliders` call.
    std::vector<engine::Ref<engine::GameObject>> spheres;
    /// Indices to draw from the start of the fur mesh's index buffer after the last update.
    std::size_t drawnIndexCount = 0;
    /// The GL copies `glBuffers` hands out, and the context they live in.
    const void* glContext = nullptr;
    GlCopy glVertices;
    GlCopy glIndices;

    // Takes things down in order: GL names, pipeline resources, then the engine objects the
    // pipeline was reading. The references are tested because this also runs when the constructor
    // throws before the objects exist.
    ~State() {
        // Buffer names belong to a context; deleting them in another one could hit unrelated
        // buffers that have the same numbers. A name still 0 is ignored by GL.
        if (glContext != nullptr && engine::GlComputeDevice::currentContext() == glContext) {
            glDeleteBuffers(1, &glVertices.name);
            glDeleteBuffers(1, &glIndices.name);
        }
        pipeline.clearResources();
        for (const auto& sphere : spheres) {
            if (sphere) {
                engine::Object::destroyImmediate(*sphere);
            }
        }
        if (camera) {
            // The reference is to the component, so its whole game object is destroyed, not just
            // the camera.
            engine::Object::destroyImmediate(camera->gameObject());
        }
        if (source) {
            engine::Object::destroyImmediate(*source);
        }
    }
};

HostedFur::HostedFur(const HostMesh& restMesh, std::shared_ptr<FurContainer> fur,
                     std::shared_ptr<FurRendererSettings> settings)
    : state_(std::make_unique<State>()) {
    // The application has to exist before the game objects are created further down.
    if (engine::Application::current() == nullptr) {
        state_->application =
            std::make_unique<engine::Application>(engine::ApplicationConfig{.headless = true});
    }
    registerComputeShaders();
    registerFurMaterials();

    // The spans only borrow the host's memory, so the rest shape is copied for later `setBones`
    // calls.
    state_->restPositions.assign(restMesh.positions.begin(), restMesh.positions.end());
    state_->restNormals.assign(restMesh.normals.begin(), restMesh.normals.end());
    // Bone data that does not cover each vertex is ignored as a whole, and `setBones` then reports
    // that there are no weights.
    if (restMesh.joints.size() == restMesh.positions.size() &&
        restMesh.weights.size() == restMesh.positions.size()) {
        state_->joints.assign(restMesh.joints.begin(), restMesh.joints.end());
        state_->weights.assign(restMesh.weights.begin(), restMesh.weights.end());
    }
    auto mesh = std::make_shared<engine::Mesh>("HostedFurSource");
    mesh->setVertices({restMesh.positions.begin(), restMesh.positions.end()});
    mesh->setNormals({restMesh.normals.begin(), restMesh.normals.end()});
    if (!restMesh.uvs.empty()) {
        mesh->setUVs(0, {restMesh.uvs.begin(), restMesh.uvs.end()});
    }
    // A 16-bit index reaches only 65536 vertices, and a host mesh may have more.
    mesh->setIndexFormat(engine::IndexFormat::UInt32);
    mesh->setTriangles(toIntIndices(restMesh.indices));
    mesh->recalculateBounds();
    // Tangents follow the direction of the texture coordinates, so they can be worked out only
    // when the mesh has some.
    if (!restMesh.uvs.empty()) {
        mesh->recalculateTangents(); // the strands' surface frame
    }
    state_->mesh = mesh;

    engine::GameObject& source = engine::GameObject::create("HostedFurSource");
    source.addComponent<engine::MeshFilter>().setSharedMesh(mesh);
    state_->source = source;
    engine::GameObject& eye = engine::GameObject::create("HostedFurCamera");
    state_->camera = eye.addComponent<engine::Camera>();
    state_->camera->setEnabled(false); // only the fur looks through it

    FurPipeline& pipeline = state_->pipeline;
    pipeline.furRendererSettings = std::move(settings); // defaults for the mesh's size when null
    pipeline.furContainer = std::move(fur);
    pipeline.createSourceResources(source, nullptr);
    // A missing asset is not fatal: the object is still built, and `update` returns early while
    // there is no container.
    if (!pipeline.furContainer) {
        engine::Log::warning("HostedFur: no fur asset, so there is no fur to draw.");
    }
    pipeline.createFurResources(nullptr, false, true); // logs why it refuses an asset
}

// Defined here because `State` must be a complete type where its `unique_ptr` deletes it.
HostedFur::~HostedFur() = default;

std::shared_ptr<FurContainer> HostedFur::coverMesh(const HostMesh& mesh, int strandCount,
                                                   std::uint32_t seed) {
    auto fur = std::make_shared<FurContainer>();
    auto layer = std::make_shared<HairStrandLayer>();
    fur->layerStrandsList.push_back(layer);
    // Without a single triangle the asset still has its one layer, only with no strands in it.
    if (mesh.positions.empty() || mesh.indices.size() < 3) {
        return fur;
    }
    glm::vec3 low = mesh.positions.front();
    glm::vec3 high = low;
    for (const glm::vec3& p : mesh.positions) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    // A strand scale of 1 is a card of CARD_HEIGHT; width and depth follow the length.
    const float length = std::max(glm::length(high - low), 1e-6f) * STRAND_LENGTH_SHARE;
    const float scale = length / CARD_HEIGHT;

    std::vector<float> area; // running total per triangle
    // An incomplete triangle at the end of the list is left out. Each index must be below the
    // vertex count, as it is used here without a check.
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const glm::vec3 a = mesh.positions[mesh.indices[t]];
        const glm::vec3 b = mesh.positions[mesh.indices[t + 1]];
        const glm::vec3 c = mesh.positions[mesh.indices[t + 2]];
        // The length of the cross product is twice the area. The factor does not matter, because
        // the draw below is scaled by the same total.
        area.push_back((area.empty() ? 0.0f : area.back()) + glm::length(glm::cross(b - a, c - a)));
    }
    // The draws follow a fixed order per strand (triangle, u, v, length). Adding or moving one
    // changes the coat that a given seed produces.
    engine::RandomGenerator random(seed);
    std::vector<HairStrand> strands;
    for (int i = 0; i < strandCount; ++i) {
        // Picks a triangle in proportion to its area by searching the running totals. With totals
        // 1 and 4, a draw of 0.5 looks for 2 and finds triangle 1, which owns three quarters of
        // the range.
        const auto t = static_cast<std::size_t>(
            std::lower_bound(area.begin(), area.end(), random.value() * area.back()) - area.begin());
        float u = random.value();
        float v = random.value();
        // Points in the far half of the unit square are folded back into the triangle, which keeps
        // the spread even. For example, u 0.7 and v 0.6 become 0.3 and 0.4, giving the weights
        // 0.3, 0.3 and 0.4.
        if (u + v > 1.0f) {
            u = 1.0f - u;
            v = 1.0f - v;
        }
        HairStrand strand;
        strand.barycentricCoordinates = {1.0f - u - v, u, v};
        for (int corner = 0; corner < 3; ++corner) {
            // The clamp keeps the triangle valid should the search run past the last total.
            const std::uint32_t index =
                mesh.indices[std::min(t, area.size() - 1) * 3 + static_cast<std::size_t>(corner)];
            // Vertex indices are stored as floats, which are exact for whole numbers up to
            // 16777216.
            strand.triangles[corner] = static_cast<float>(index);
            if (!mesh.uvs.empty()) {
                strand.uv += mesh.uvs[index] * strand.barycentricCoordinates[corner];
            }
        }
        strand.rootAndOrientationMatrix = glm::mat4(1.0f); // grows along the surface normal
        // Only the length varies, by up to a fifth either way. At scale 5 a draw of 1.2 gives
        // width 5, height 6 and depth 2.
        strand.scaleMatrix = glm::vec3(1.0f, random.range(0.8f, 1.2f), 0.4f) * scale;
        strand.windContribution = 1.0f;
        strands.push_back(strand);
    }
    // The asset already holds this layer by shared pointer, so filling it now reaches the returned
    // fur.
    layer->layerHairStrands = std::move(strands);
    return fur;
}

std::shared_ptr<engine::Texture2D> HostedFur::strandAtlas(int size) {
    return FurStrandTexture::generate(size);
}

bool HostedFur::setPose(std::span<const glm::vec3> positions, std::span<const glm::vec3> normals) {
    const auto count = static_cast<std::size_t>(state_->mesh->vertexCount());
    // Both counts are checked before anything is written, so a refused pose leaves the old shape
    // whole.
    if (positions.size() != count || normals.size() != count) {
        engine::Log::error(
            "HostedFur::setPose: the pose needs one position and one normal per rest-mesh vertex.");
        return false;
    }
    state_->mesh->setVertices({positions.begin(), positions.end()});
    state_->mesh->setNormals({normals.begin(), normals.end()});
    // Tangents depend on the shape, so they are worked out again for each pose, under the same
    // condition as in the constructor.
    if (!state_->mesh->uv(0).empty()) {
        state_->mesh->recalculateTangents();
    }
    return true;
}

// Blends the bone matrices per vertex and applies the result to the rest shape, never to the last
// pose, so errors do not build up over frames.
bool HostedFur::setBones(std::span<const glm::mat4> skinMatrices) {
    const State& s = *state_;
    if (s.joints.empty()) {
        engine::Log::error("HostedFur::setBones: the rest mesh has no bone weights.");
        return false;
    }
    // The pose is built in local arrays, so a bad bone index found halfway leaves the mesh as it
    // was.
    std::vector<glm::vec3> positions(s.restPositions.size());
    std::vector<glm::vec3> normals(s.restNormals.size());
    for (std::size_t v = 0; v < positions.size(); ++v) {
        glm::mat4 skin(0.0f);
        for (int k = 0; k < 4; ++k) {
            // An unused slot may hold any joint number, so it is skipped before the range check.
            if (s.weights[v][k] == 0.0f) {
                continue;
            }
            if (s.joints[v][k] >= skinMatrices.size()) {
                engine::Log::error("HostedFur::setBones: a vertex names a bone beyond the matrices given.");
                return false;
            }
            skin += skinMatrices[s.joints[v][k]] * s.weights[v][k];
        }
        // The 1 in w lets the bones' translation act on positions, while the 3x3 part keeps it off
        // normals. A blend of different rotations can shorten a normal, hence the normalisation.
        positions[v] = glm::vec3(skin * glm::vec4(s.restPositions[v], 1.0f));
        normals[v] = glm::normalize(glm::mat3(skin) * s.restNormals[v]);
    }
    return setPose(positions, normals);
}

void HostedFur::setPlacement(const glm::mat4& modelMatrix) {
    glm::vec3 scale;
    glm::quat rotation;
    glm::vec3 translation;
    glm::vec3 skew;
    glm::vec4 perspective;
    // When the matrix cannot be decomposed, as with a scale of zero, the previous placement stays.
    // Skew and perspective are dropped, since the transform is given only position, rotation and
    // scale.
    if (glm::decompose(modelMatrix, scale, rotation, translation, skew, perspective)) {
        engine::Transform& transform = state_->source->transform();
        transform.setPositionAndRotation(translation, rotation);
        transform.setLocalScale(scale);
    }
}

// Takes effect at the next `update`, which passes this camera to both the fur and the culling
// step.
void HostedFur::setCamera(const HostCamera& camera) {
    engine::Camera& eye = *state_->camera;
    eye.fieldOfView = camera.verticalFieldOfView;
    eye.setAspect(camera.aspect);
    eye.nearClipPlane = camera.nearPlane;
    eye.farClipPlane = camera.farPlane;
    eye.transform().setPositionAndRotation(camera.position, engine::lookRotation(camera.forward, camera.up));
}

// Collider objects are reused between calls, and only the difference in count is created or
// destroyed. Going from 3 spheres to 1 destroys two objects and moves the remaining one.
void HostedFur::setSphereColliders(std::span<const HostSphere> spheres) {
    auto& refs = state_->spheres;
    while (refs.size() < spheres.size()) {
        engine::GameObject& object = engine::GameObject::create("HostedFurCollider");
        object.addComponent<engine::SphereCollider>();
        refs.emplace_back(object);
    }
    while (refs.size() > spheres.size()) {
        if (refs.back()) {
            engine::Object::destroyImmediate(*refs.back());
        }
        refs.pop_back();
    }
    // Starts a new empty list, so pointers to colliders destroyed above are gone before the next
    // `update`.
    auto& colliders = state_->pipeline.sphereColliders.emplace();
    if (!state_->pipeline.capsuleColliders) {
        state_->pipeline.capsuleColliders.emplace(); // the collider buffer is made for both lists
    }
    for (std::size_t i = 0; i < spheres.size(); ++i) {
        refs[i]->transform().setPosition(spheres[i].center);
        auto* collider = refs[i]->getComponent<engine::SphereCollider>();
        collider->setRadius(spheres[i].radius);
        colliders.emplace_back(collider);
    }
}

FurRendererSettings& HostedFur::settings() {
    return *state_->pipeline.furRendererSettings;
}

void HostedFur::update(float deltaSeconds) {
    FurPipeline& pipeline = state_->pipeline;
    if (state_->application) {
        state_->application->runFrame(deltaSeconds);
    }
    pipeline.lastStageTimes = {};
    // Zeroed up front, so that when the fur is culled `indices` comes back empty and does not
    // repeat an older frame.
    state_->drawnIndexCount = 0;
    if (!pipeline.furContainer || !pipeline.renderersController.isReady() || deltaSeconds <= 0.0f) {
        return;
    }
    const engine::Camera* camera = state_->camera.get();
    CullAndSortController* culling = pipeline.cullAndSortController.get();
    // This flag still holds the result of the previous `updateCulling`. While it is set the costly
    // fur step is skipped, but culling below runs anyway, otherwise the fur could never come back.
    if (!(culling && culling->IsCulled)) {
        pipeline.updateFur({.camera = camera, .bakeMeshVertices = true, .isUrp = true});
    }
    pipeline.updateCulling(camera);
    if (culling && culling->IsCulled) {
        return;
    }
    // Only the count: reading the indices here would bring them to the host every frame.
    std::size_t count =
        pipeline.renderersController.hairMesh->getIndexBuffer().sizeBytes() / sizeof(std::uint32_t);
    // With sorting on, the culling controller has its own index count. Taking the smaller one
    // keeps the draw inside the buffer: 36000 bytes are 9000 indices, and a reported 6000 draws
    // 6000.
    if (culling && pipeline.furRendererSettings->isAlphaSortingEnabled) {
        count = std::min<std::size_t>(count, culling->renderMeshData[0].indexCountPerInstance);
    }
    state_->drawnIndexCount = count;
}

std::span<const MeshBufferData> HostedFur::vertices() const {
    const engine::ComputeBuffer& buffer = state_->pipeline.renderersController.hairMeshBuffer;
    // The span looks into the pipeline's buffer and is not a copy, so take it anew after each
    // `update`.
    return buffer.isValid() ? buffer.view<MeshBufferData>() : std::span<const MeshBufferData>{};
}

std::span<const std::uint32_t> HostedFur::indices() const {
    // A count above zero comes only from an `update` that has read `hairMesh`, which is why the
    // mesh is used below without a test.
    if (state_->drawnIndexCount == 0) {
        return {};
    }
    const engine::ComputeBuffer buffer = state_->pipeline.renderersController.hairMesh->getIndexBuffer();
    const std::span<const std::uint32_t> indices = buffer.view<std::uint32_t>();
    return indices.first(std::min(indices.size(), state_->drawnIndexCount));
}

const HostGlAttribute* HostGlBuffers::find(FurAttribute attribute) const {
    const auto found = std::ranges::find(attributes, attribute, &HostGlAttribute::attribute);
    // The pointer leads into `attributes`, so it is good only while this object lives and the list
    // is unchanged.
    return found != attributes.end() ? &*found : nullptr;
}

HostGlBuffers HostedFur::glBuffers() {
    State& s = *state_;
    const void* context = engine::GlComputeDevice::currentContext();
    // Before the first successful call no context is remembered, and whichever is current will do.
    // From then on it must be the same one, because the buffer names mean nothing elsewhere.
    if (context == nullptr || (s.glContext != nullptr && context != s.glContext)) {
        engine::Log::error(
            context == nullptr
                ? "HostedFur::glBuffers: no GL context is current."
                : "HostedFur::glBuffers: another GL context is current than at the first call, "
                  "where the buffers were made.");
        return {};
    }
    const std::shared_ptr<engine::Mesh>& furMesh = s.pipeline.renderersController.hairMesh;
    engine::ComputeBuffer vertexBuffer = s.pipeline.renderersController.hairMeshBuffer;
    if (!furMesh || !vertexBuffer.isValid() || furMesh->indexCount() == 0) {
        return {};
    }
    // Remembered only once there is a fur mesh, so an earlier call ties the object to no context.
    // It is set before the buffers are made, so the destructor knows where to delete them.
    s.glContext = context;
    s.glVertices.refresh(vertexBuffer);
    s.glIndices.refresh(furMesh->getIndexBuffer());
    // For a culled fur the count is 0 while the buffers and attributes are still filled in.
    HostGlBuffers buffers{.indexBuffer = s.glIndices.name, .indexCount = s.drawnIndexCount};
    const engine::VertexLayout& layout = furMesh->vertexLayout();
    // The attributes come from one interleaved buffer, so they share name and stride and differ in
    // offset and component count.
    for (const engine::VertexAttributeDescriptor& a : layout.attributes()) {
        if (const std::optional<FurAttribute> attribute = furAttribute(a.attribute)) {
            buffers.attributes.push_back({.attribute = *attribute,
                                          .buffer = s.glVertices.name,
                                          .components = a.dimension,
                                          .stride = static_cast<std::size_t>(layout.stride()),
                                          .offset = static_cast<std::size_t>(a.offset)});
        }
    }
    return buffers;
}

FurPipeline& HostedFur::pipeline() {
    return state_->pipeline;
}

} // namespace PlumoGroomingTool
