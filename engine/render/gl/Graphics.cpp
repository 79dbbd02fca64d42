/*
 * Collects indirect draw requests in one process-wide list, which stays readable until it is
 * cleared. Requests are checked on entry, so a queued draw has a mesh, a material and room for its
 * arguments.
 */
#include "engine/render/gl/Graphics.h"

#include "engine/core/Log.h"

namespace engine {
namespace {

// Being a function-local static, the list is created on first use, whatever the order of static
// initialisation.
std::vector<Graphics::IndirectDraw>& queue() {
    static std::vector<Graphics::IndirectDraw> draws;
    return draws;
}

} // namespace

void Graphics::drawMeshInstancedIndirect(std::shared_ptr<Mesh> mesh, int subMesh,
                                         std::shared_ptr<Material> material, const Bounds& bounds,
                                         ComputeBuffer arguments, std::size_t argumentsOffset, int layer) {
    if (!mesh || !material) {
        Log::error("Graphics.drawMeshInstancedIndirect: a mesh and a material are needed.");
        return;
    }
    // Five uint32 take 20 bytes, so an offset of 4 needs a buffer of at least 24.
    if (!arguments.isValid() || argumentsOffset % 4 != 0 ||
        argumentsOffset + 5 * sizeof(std::uint32_t) > arguments.sizeBytes()) {
        Log::error("Graphics.drawMeshInstancedIndirect: the argument buffer does not hold five uint32 at the "
                   "given offset.");
        return;
    }
    queue().push_back({std::move(mesh), subMesh, std::move(material), bounds, std::move(arguments),
                       argumentsOffset, layer});
}

const std::vector<Graphics::IndirectDraw>& Graphics::queuedIndirectDraws() {
    return queue();
}

void Graphics::clearQueue() {
    queue().clear();
}

} // namespace engine
