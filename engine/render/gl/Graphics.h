#pragma once

#include "engine/gpu/ComputeBuffer.h"
#include "engine/math/Geometry.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class Material;
class Mesh;

/// Draws requested by code for the frame being built, outside of any renderer component.
class Graphics {
public:
    /// One queued indirect draw.
    struct IndirectDraw {
        std::shared_ptr<Mesh> mesh;
        int subMesh = 0;
        std::shared_ptr<Material> material;
        Bounds bounds;
        ComputeBuffer arguments;
        std::size_t argumentsOffset = 0;
        int layer = 0;
    };

    /// Queues an indexed draw of `mesh` (its vertex and index buffers, the vertex layout of sub-mesh
    /// `subMesh`'s mesh) with `material` for the next rendered frame only: every camera whose culling mask
    /// has `layer` and that sees the world `bounds` draws it. The draw's arguments are read from `arguments`
    /// at byte `argumentsOffset` when the camera draws, five uint32: index count, instance count, start
    /// index, base vertex, start instance. An index or instance count of 0 draws nothing; the start
    /// instance only shifts instance ids, which no built-in program reads.
    static void drawMeshInstancedIndirect(std::shared_ptr<Mesh> mesh, int subMesh,
                                          std::shared_ptr<Material> material, const Bounds& bounds,
                                          ComputeBuffer arguments, std::size_t argumentsOffset = 0,
                                          int layer = 0);

    /// The draws queued for the frame being rendered (the renderer reads them).
    static const std::vector<IndirectDraw>& queuedIndirectDraws();
    /// Forgets the queued draws (the renderer calls it when a frame is finished).
    static void clearQueue();
};

} // namespace engine
