/*
 * Turns curves from a file into a hair asset and helps to choose and check the object they go
 * onto. createHairContainer either converts the world-space points to the object's own space or
 * hands them unchanged to the skinning import, then adds width and colours to the asset that comes
 * back. The static functions share no state: they pick an object from a hierarchy, mirror curve
 * points in place and measure root distances in world space. A null asset means that the import
 * failed.
 */
#include "PlumoGroomingTool/hair/AlembicSetupHelper.h"

#include "PlumoGroomingTool/authoring/PainterUtils.h"
#include "PlumoGroomingTool/hair/HairContainer.h"
#include "PlumoGroomingTool/hair/HairCurves.h"
#include "PlumoGroomingTool/hair/TriangleGrid.h"
#include "PlumoGroomingTool/runtime/ErrorLogger.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace PlumoGroomingTool {

std::shared_ptr<HairContainer> AlembicSetupHelper::createHairContainer(const HairCurves& curves) {
    if (curves.points.empty()) {
        ErrorLogger::logNoCurvesFound();
        return nullptr;
    }
    engine::GameObject& object = target ? *target : gameObject();
    std::shared_ptr<HairContainer> container;
    if (dontSkin || object.getComponent<engine::SkinnedMeshRenderer>() == nullptr) {
        const glm::mat4 toObject = object.transform().worldToLocalMatrix();
        std::vector<glm::vec3> local;
        local.reserve(curves.points.size());
        for (const glm::vec3& point : curves.points) {
            // With w = 1 the object's translation applies as well as its rotation and scale.
            local.emplace_back(toObject * glm::vec4(point, 1.0f));
        }
        // The curves' own uvs are used in this branch; the skinning import gives its shader the
        // mesh's uvs instead.
        container =
            HairContainer::createFromAlembicWithoutSkinning(local, curves.pointsPerStrand, curves.uvs);
    } else {
        container = HairContainer::createFromAlembicAndSkin(curves.points, curves.pointsPerStrand, object);
    }
    // A width of 0 means that the curves suggest none, so the asset keeps the strandsWidth it
    // already has.
    if (container && curves.width > 0.0f) {
        container->strandsWidth = curves.width;
    }
    if (container) {
        container->pointColors = curves.colors;
    }
    return container;
}

engine::GameObject* AlembicSetupHelper::findImportTarget(engine::GameObject& root) {
    engine::GameObject* skinned = nullptr;
    engine::GameObject* meshed = nullptr;
    const std::function<void(engine::Transform&)> visit = [&](engine::Transform& node) {
        engine::GameObject& object = node.gameObject();
        if (skinned == nullptr && object.getComponent<engine::SkinnedMeshRenderer>() != nullptr) {
            skinned = &object;
        }
        // A match here does not end the walk, because a skinned object found later still wins over
        // this one.
        if (meshed == nullptr && object.getComponent<engine::MeshFilter>() != nullptr &&
            object.getComponent<engine::Renderer>() != nullptr) {
            meshed = &object;
        }
        for (engine::Transform* child : node.children()) {
            visit(*child);
        }
    };
    visit(root.transform());
    return skinned != nullptr ? skinned : meshed;
}

void AlembicSetupHelper::fromGltfAxes(HairCurves& curves) {
    for (glm::vec3& point : curves.points) {
        // The mirroring happens in place and is its own inverse, so a second call on the same
        // curves undoes the first.
        point.x = -point.x;
    }
}

std::pair<int, float> AlembicSetupHelper::rootsFarFromSurface(const HairCurves& curves,
                                                              const engine::GameObject& object, float limit) {
    const auto mesh = PainterUtils::getMeshWithoutTransform(&object);
    if (!mesh || curves.pointsPerStrand <= 0) {
        return {0, 0.0f};
    }
    const glm::mat4 toWorld = object.transform().localToWorldMatrix();
    const auto& vertices = mesh->vertices();
    std::vector<glm::vec3> corners;
    for (const int index : mesh->triangles()) {
        // A bad index still adds a corner, made of NaN, so that the corners after it stay in their
        // own triples.
        const bool inside = index >= 0 && static_cast<std::size_t>(index) < vertices.size();
        corners.emplace_back(
            inside ? glm::vec3(toWorld * glm::vec4(vertices[static_cast<std::size_t>(index)], 1.0f))
                   : glm::vec3(std::numeric_limits<float>::quiet_NaN()));
    }
    // Drops an incomplete last triangle: 8 corners become 8 / 3 * 3 = 6.
    corners.resize(corners.size() / 3 * 3);
    const TriangleGrid grid(std::move(corners));
    int far = 0;
    float farthest = 0.0f;
    // Visits the first point of each strand. A step of 0 would never end, which is why
    // pointsPerStrand is checked above.
    for (std::size_t root = 0; root < curves.points.size();
         root += static_cast<std::size_t>(curves.pointsPerStrand)) {
        const auto hit = grid.nearest(curves.points[root]);
        // Without a hit the distance is infinite, so the root counts as far for any finite limit
        // and the returned maximum is infinite too.
        const float distance = hit ? std::sqrt(hit->distanceSquared) : std::numeric_limits<float>::infinity();
        if (distance > limit) {
            ++far;
            farthest = std::max(farthest, distance);
        }
    }
    return {far, farthest};
}

} // namespace PlumoGroomingTool
