#pragma once

#include "PlumoGroomingTool/runtime/FurRendererSettings.h"
#include "PlumoGroomingTool/runtime/MeshBufferData.h"

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <span>
#include <vector>

namespace engine {
class Texture2D;
}

namespace PlumoGroomingTool {

class FurContainer;
class FurPipeline;

/// A triangle mesh as a host engine holds it, in the mesh's own space. Every span but `uvs`, `joints` and
/// `weights` needs one entry per vertex; `uvs` may be empty (the fur then has no texture coordinates to take
/// colour from), and `joints` and `weights` are needed only to pose the mesh by bone matrices (`setBones`).
struct HostMesh {
    /// Vertex positions.
    std::span<const glm::vec3> positions;
    /// Vertex normals (unit length).
    std::span<const glm::vec3> normals;
    /// First texture-coordinate set.
    std::span<const glm::vec2> uvs;
    /// Triangle list: three vertex indices per triangle.
    std::span<const std::uint32_t> indices;
    /// Up to four bones per vertex: indices into the matrices `setBones` is given.
    std::span<const glm::uvec4> joints;
    /// The weights of those bones (summing to 1).
    std::span<const glm::vec4> weights;
};

/// The host's camera in the space the fur is placed in: a perspective view from `position` along `forward`.
struct HostCamera {
    /// Eye position.
    glm::vec3 position{0.0f, 0.0f, 1.0f};
    /// Viewing direction (need not be unit length).
    glm::vec3 forward{0.0f, 0.0f, -1.0f};
    /// Up direction.
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    /// Vertical field of view, in degrees.
    float verticalFieldOfView = 60.0f;
    /// Width over height of the view.
    float aspect = 1.0f;
    ///@{
    /// Near and far clip distances, in the fur's space units.
    float nearPlane = 0.01f;
    float farPlane = 1000.0f;
    ///@}
};

/// A sphere the strands are pushed out of, in the space the fur is placed in.
struct HostSphere {
    /// Centre.
    glm::vec3 center{0.0f};
    /// Radius.
    float radius = 0.5f;
};

/// What a vertex attribute of the fur cards holds (the fields of `MeshBufferData`).
enum class FurAttribute {
    Position, ///< 3 floats: the position, in the placed (world) space
    Normal,   ///< 3 floats: the card's normal
    Tangent,  ///< 4 floats: the strand runs along cross(normal, tangent.xyz) × tangent.w, root to tip
    Color,    ///< 4 floats: the strand's override colour (zero for none)
    StrandUV, ///< 2 floats (uv1): the strand atlas coordinate (`HostedFur::strandAtlas`)
    CardUV,   ///< 2 floats (uv2): the card's own coordinate; y is the height along the strand (0 root, 1 tip)
    RootUV, ///< 2 floats (uv3): the root's texture coordinate on the host's mesh, where to sample the colour
    Motion, ///< 2 floats (uv4): the strand's wind contribution and the card row's move weight
};

/// Where a host reads one attribute of the fur cards from a GL vertex buffer: what `glVertexAttribPointer`
/// takes with `buffer` bound to `GL_ARRAY_BUFFER` (`GL_FLOAT` components, not normalised).
struct HostGlAttribute {
    /// Which attribute.
    FurAttribute attribute = FurAttribute::Position;
    /// The GL buffer object holding it.
    unsigned buffer = 0;
    /// Float components (2, 3 or 4).
    int components = 0;
    /// Bytes from one vertex's record to the next in `buffer`.
    std::size_t stride = 0;
    /// Bytes from the start of a record to the attribute.
    std::size_t offset = 0;
};

/// The fur cards as GL buffer objects of the host's context (`HostedFur::glBuffers`). The attributes may
/// live in one interleaved buffer or in several streams (for example one rewritten every frame and one that
/// stays): bind each by its own buffer, stride and offset.
struct HostGlBuffers {
    /// Every attribute the cards carry.
    std::vector<HostGlAttribute> attributes;
    /// The element buffer: triangles of 32-bit unsigned indices (`GL_UNSIGNED_INT`).
    unsigned indexBuffer = 0;
    /// Indices to draw from the start of `indexBuffer`; 0 when there is nothing to draw.
    std::size_t indexCount = 0;

    /// The entry of `attribute`; null when the cards do not carry it.
    const HostGlAttribute* find(FurAttribute attribute) const;
};

/// Fur for an engine of your own: hand it your mesh, its pose each frame, your camera and colliders; it runs
/// the fur pipeline (bake, clumps, strands, simulation, culling) and hands back the fur cards as vertex and
/// index buffers for you to draw: as CPU arrays (`vertices()`, `indices()`), or, for a host that draws with
/// OpenGL, as GL buffer objects of its context (`glBuffers()`).
///
/// A frame: `setPose` (for a skinned or deforming mesh), `setPlacement`, `setCamera`, optionally
/// `setSphereColliders`, then `update(seconds)`, then draw `vertices()` with `indices()` (or the buffers of
/// `glBuffers()`). The vertices are `MeshBufferData` records in the placed (world) space, so draw them with
/// an identity model matrix: uv1 addresses the strand atlas (`strandAtlas()`; discard where its alpha is
/// low), uv2.y is the height along the strand (0 root, 1 tip) and uv3 is the root's texture coordinate on
/// your mesh, where to sample the coat's colour. Cards are two-sided: draw them without face culling.
///
/// The kernels run on the compute device of the GL context current at `update` (OpenGL 4.3 compute shaders
/// on a hardware renderer, else CPU threads; `PLUMO_COMPUTE=cpu|gl|auto` chooses). On the GL device they
/// run in the host's context and leave its program and storage-buffer bindings changed, so bind your own
/// state after `update`. The fur may outlive that context (its GL names then went with it).
///
/// The fur runs on the library's engine layer, out of sight: made while no engine application runs, a
/// `HostedFur` keeps a headless one of its own, whose clock its `update` advances; further ones share it
/// (their `update` leaves the clock alone), so destroy the first one last. Call from one thread.
class HostedFur {
public:
    /// Fur `fur` (for example from `coverMesh`) on `restMesh`, with `settings`: when null, the defaults for a
    /// model of the rest mesh's size (`FurRendererSettings::forModelSize`, so wind and gravity move its fur
    /// whatever its units); motion settings of that size are added when missing. Registers the library's
    /// resources.
    HostedFur(const HostMesh& restMesh, std::shared_ptr<FurContainer> fur,
              std::shared_ptr<FurRendererSettings> settings = nullptr);
    ~HostedFur();
    HostedFur(const HostedFur&) = delete;
    HostedFur& operator=(const HostedFur&) = delete;

    /// A fur asset of one layer: `strandCount` strands at random points of `mesh` (spread by triangle area,
    /// the same `seed` giving the same fur), each about 6 % of the mesh's bounding-box diagonal long, so any
    /// model gets a visible coat whatever its units. The strands take the mesh's texture coordinates.
    static std::shared_ptr<FurContainer> coverMesh(const HostMesh& mesh, int strandCount = 6000,
                                                   std::uint32_t seed = 7);

    /// The strand texture the cards' uv1 addresses: a 2 × 2 atlas of strand shapes, `size` × `size` RGBA
    /// pixels (row 0 at the bottom), coverage in alpha, RGB darker toward the root.
    static std::shared_ptr<engine::Texture2D> strandAtlas(int size = 256);

    /// The current shape of the mesh (skinned positions and normals, same vertex count as the rest mesh).
    /// Returns false, changing nothing, on a count mismatch.
    bool setPose(std::span<const glm::vec3> positions, std::span<const glm::vec3> normals);
    /// The current shape of the mesh from its bones: `skinMatrices[j]` takes a rest-mesh point to its posed
    /// place for bone j (the bone's current matrix times its inverse bind matrix). The rest mesh is skinned
    /// with its `joints` and `weights` (linear blend). Returns false, changing nothing, when the rest mesh
    /// has no bone weights or a vertex names a bone beyond `skinMatrices`.
    bool setBones(std::span<const glm::mat4> skinMatrices);
    /// Where the mesh is placed (its model matrix: translation, rotation and scale).
    void setPlacement(const glm::mat4& modelMatrix);
    /// The camera the cards face and that culling and levels of detail use.
    void setCamera(const HostCamera& camera);
    /// The spheres the strands collide with (replacing the previous ones).
    void setSphereColliders(std::span<const HostSphere> spheres);
    /// Wind, motion, culling and level-of-detail settings; changes apply at the next `update`.
    FurRendererSettings& settings();

    /// Runs the fur pipeline for a frame `deltaSeconds` after the previous one (0 pauses the fur).
    void update(float deltaSeconds);

    /// The fur cards' vertices after the last `update` (all zero before the first).
    std::span<const MeshBufferData> vertices() const;
    /// The triangles to draw, three indices into `vertices()` each; triangles culled this frame are
    /// degenerate. Empty when the whole fur is culled (beyond the culling distance).
    std::span<const std::uint32_t> indices() const;

    /// The fur cards of the last `update` as GL buffer objects of the GL context current now, which must be
    /// the same at every call (the buffers are made in it at the first call). What the GL compute device
    /// wrote last is copied GPU to GPU, never through the CPU; what a kernel of the CPU device wrote (every
    /// kernel on the CPU device, and on the GL device a kernel without a GL source) is uploaded here, at most
    /// once per `update`. The buffer names stay the same for this object's life; the contents and the index
    /// count change with every `update`, so call it after each one. Uses the `GL_COPY_READ_BUFFER` and
    /// `GL_COPY_WRITE_BUFFER` targets (left unbound). Without a current context, in another context, or
    /// before the fur mesh exists: no attributes and nothing to draw (the first two logged). Destroyed with
    /// that context current, this object deletes the buffers; destroyed after it, they went with the context.
    HostGlBuffers glBuffers();

    /// The pipeline this object drives, for what the host API above does not cover.
    FurPipeline& pipeline();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace PlumoGroomingTool
