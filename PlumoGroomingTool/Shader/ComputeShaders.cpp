/*
 * Publishes the kernel classes as named compute shader resources, grouped into the programs that
 * callers load by name. Registration only stores one factory per program; the kernel list and GLSL
 * sources are put together when a factory runs. Sources are matched to kernels by the name each
 * kernel object reports, so a kernel's name has to equal its key in the generated source table.
 */
#include "PlumoGroomingTool/Shader/ComputeShaders.h"

#include "PlumoGroomingTool/Shader/AlembicSkinningKernel.h"
#include "PlumoGroomingTool/Shader/ApplySmoothingKernel.h"
#include "PlumoGroomingTool/Shader/AssembleIndicesKernel.h"
#include "PlumoGroomingTool/Shader/AssembleVisibleTrianglesIndicesKernel.h"
#include "PlumoGroomingTool/Shader/BitonicInitKeysKernel.h"
#include "PlumoGroomingTool/Shader/BitonicSortKernel.h"
#include "PlumoGroomingTool/Shader/CollideWithVerletNodesKernel.h"
#include "PlumoGroomingTool/Shader/ConstructSignedDistanceFieldKernel.h"
#include "PlumoGroomingTool/Shader/DistanceAndVisibilityKernel.h"
#include "PlumoGroomingTool/Shader/FinalizeSignedDistanceFieldKernel.h"
#include "PlumoGroomingTool/Shader/FloodKernel.h"
#include "PlumoGroomingTool/Shader/FrustumCullingAndLodOnlyKernel.h"
#include "PlumoGroomingTool/Shader/FurCreatorProperty.h"
#include "PlumoGroomingTool/Shader/HairProperty.h"
#include "PlumoGroomingTool/Shader/HairRendererKernel.h"
#include "PlumoGroomingTool/Shader/InitializeSignedDistanceFieldKernel.h"
#include "PlumoGroomingTool/Shader/InitializeTrianglesKernel.h"
#include "PlumoGroomingTool/Shader/MeshBakeFullKernel.h"
#include "PlumoGroomingTool/Shader/MeshBakeKernel.h"
#include "PlumoGroomingTool/Shader/MeshBufferCopyKernel.h"
#include "PlumoGroomingTool/Shader/MeshRayCastKernel.h"
#include "PlumoGroomingTool/Shader/PaintGroomKernel.h"
#include "PlumoGroomingTool/Shader/PropagateSignedDistanceFieldKernel.h"
#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/StepAndSolveKernel.h"
#include "PlumoGroomingTool/Shader/UpdateClumpsPositionKernel.h"
#include "PlumoGroomingTool/Shader/UpdateFurMeshKernel.h"
#include "PlumoGroomingTool/Shader/VerletProperty.h"
#include "PlumoGroomingTool/runtime/CullAndSortController.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/resources/Resources.h"

#include <map>
#include <string>

namespace PlumoGroomingTool {

namespace detail {
/// The GLSL compute sources of `Shader/*.comp` by kernel name (generated at build time).
const std::map<std::string, std::string, std::less<>>& computeSources();
} // namespace detail

namespace {

/// Registers the program of the kernels `Kernels` (in kernel-index order) as the compute shader `name`,
/// with the GLSL sources of those kernels that have one.
template <class... Kernels>
void add(std::string_view name) {
    // The factory runs after this function has returned, so it captures its own string; a captured
    // view could outlive the characters it points to.
    engine::Resources::addFactory<engine::ComputeShader>(std::string(name), [program = std::string(name)] {
        auto definition = engine::ComputeProgram::of<Kernels...>(program);
        for (const auto& factory : definition.kernels) {
            // The kernel made here serves only to report its name and is destroyed at the end of
            // the statement, so the name is kept as a string of its own.
            const std::string kernel = factory()->name();
            // A kernel without a GLSL source stays in the program's kernel list and merely gets no
            // entry in the sources.
            if (auto source = detail::computeSources().find(kernel);
                source != detail::computeSources().end()) {
                definition.sources.emplace(kernel, source->second);
            }
        }
        // The definition is local to this run of the factory, so it can be moved out; another run
        // builds a new one.
        return engine::ComputeShader::create(std::move(definition));
    });
}

} // namespace

void registerComputeShaders() {
    add<MeshBakeKernel, MeshRayCastKernel>(ShaderID::MESH_BAKER_CS_NAME);
    add<MeshBakeFullKernel>(ShaderID::MESH_BAKER_FULL_CS_NAME);
    add<MeshBufferCopyKernel>("MeshBufferToNativeCode");
    add<StepAndSolveKernel>(VerletProperty::COMPUTE_SHADER_NAME);
    // The list position sets the kernel index: initialize is 0, construct 1, finalize 2, collide 3
    // and propagate 4. Inserting a kernel before the end would shift the indices of those after
    // it.
    add<InitializeSignedDistanceFieldKernel, ConstructSignedDistanceFieldKernel,
        FinalizeSignedDistanceFieldKernel, CollideWithVerletNodesKernel, PropagateSignedDistanceFieldKernel>(
        SDFColliderProperty::COMPUTE_SHADER_NAME);
    add<InitializeTrianglesKernel, DistanceAndVisibilityKernel, AssembleIndicesKernel,
        AssembleVisibleTrianglesIndicesKernel, FrustumCullingAndLodOnlyKernel>(
        CullAndSortController::CULLING_CS_NAME);
    // The sort works between kernels of the culling program: the first kernel here fills "Keys"
    // with 0, 1, 2 and so on, the second orders them by triangle distance, and
    // AssembleIndicesKernel then reads the sorted keys.
    add<BitonicInitKeysKernel, BitonicSortKernel>(CullAndSortController::BITONIC_SORT_CS_NAME);
    add<UpdateFurMeshKernel, UpdateClumpsPositionKernel>(ShaderID::FUR_RENDERER_CS_NAME);
    add<PaintGroomKernel, ApplySmoothingKernel, FloodKernel>(FurCreatorProperty::COMPUTE_SHADER_NAME);
    add<HairRendererKernel>(HairProperty::HAIR_RENDERER_CS_NAME);
    add<AlembicSkinningKernel>(HairProperty::ALEMBIC_SKINNING_CS_NAME);
}

} // namespace PlumoGroomingTool
