#pragma once

#include "PlumoGroomingTool/runtime/MeshProperties.h"
#include "engine/gpu/AppendBufferView.h"
#include "engine/gpu/ComputeKernel.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <span>

namespace PlumoGroomingTool {

/// Kernel 1 of "MeshBaker": casts the world ray ("origin", "direction") against every triangle of
/// "meshIndexBuffer" (32-bit indices into "bakedMesh"), whose vertices it places in the world with
/// "transformMatrix" and "rotationMatrix". Each triangle the ray meets in front of its origin (either face)
/// appends one record to "rayCastHits": the world hit point, and the normal and tangent blended at the hit.
/// One thread per triangle, groups of 512.
class MeshRayCastKernel : public engine::ComputeKernel {
public:
    MeshRayCastKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;

private:
    std::span<const MeshProperties> baked_;
    std::span<const std::uint32_t> indices_;
    engine::AppendBufferView<MeshProperties> hits_;
    glm::mat4 transform_{1.0f};
    glm::mat3 rotation_{1.0f};
    glm::vec3 origin_{0.0f};
    glm::vec3 direction_{0.0f};
};

} // namespace PlumoGroomingTool
