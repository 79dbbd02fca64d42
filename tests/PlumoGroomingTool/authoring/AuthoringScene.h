#pragma once

#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/FurMaterials.h"
#include "PlumoGroomingTool/authoring/AddStrandsSequence.h"
#include "PlumoGroomingTool/authoring/FurCreator.h"
#include "PlumoGroomingTool/authoring/GroomContainer.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "support/TestWorld.h"

#include <memory>
#include <vector>

namespace plumo::test {

/// A square of `cells` × `cells` quads of side `size` in the xz plane (normal +y), texture coordinates over
/// the whole square.
inline std::shared_ptr<engine::Mesh> plane(int cells, float size) {
    auto mesh = std::make_shared<engine::Mesh>("plane");
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec2> uvs;
    for (int z = 0; z <= cells; ++z) {
        for (int x = 0; x <= cells; ++x) {
            const glm::vec2 uv(static_cast<float>(x) / static_cast<float>(cells),
                               static_cast<float>(z) / static_cast<float>(cells));
            vertices.emplace_back((uv.x - 0.5f) * size, 0.0f, (uv.y - 0.5f) * size);
            uvs.push_back(uv);
        }
    }
    std::vector<int> indices;
    const int row = cells + 1;
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            const int a = z * row + x;
            indices.insert(indices.end(), {a, a + row, a + row + 1, a, a + row + 1, a + 1});
        }
    }
    mesh->setVertices(vertices);
    mesh->setNormals(std::vector<glm::vec3>(vertices.size(), {0.0f, 1.0f, 0.0f}));
    mesh->setTangents(std::vector<glm::vec4>(vertices.size(), {1.0f, 0.0f, 0.0f, 1.0f}));
    mesh->setUVs(0, uvs);
    mesh->setTriangles(indices);
    return mesh;
}

/// A world with the fur library's resources, a camera above the origin and helpers to author fur.
class AuthoringScene : public TestWorld {
protected:
    AuthoringScene() : TestWorld(1.0f / 20.0f) {
        PlumoGroomingTool::registerComputeShaders();
        PlumoGroomingTool::registerFurMaterials();
        engine::GameObject& eye = engine::GameObject::create("Main Camera");
        eye.setTag("MainCamera");
        eye.transform().setPosition({0.0f, 3.0f, -0.01f});
        eye.transform().lookAt(glm::vec3(0.0f));
        eye.addComponent<engine::Camera>();
    }

    /// An object drawing `mesh` with an empty fur asset, a fur renderer and an authoring component with a
    /// new groom asset whose layer has `spacing` (the component places strands by itself after it starts).
    PlumoGroomingTool::FurCreator& addFurCreator(std::shared_ptr<engine::Mesh> mesh, float spacing) {
        engine::GameObject& object = engine::GameObject::create("furry");
        object.setActive(false);
        object.addComponent<engine::MeshFilter>().setSharedMesh(std::move(mesh));
        object.addComponent<engine::MeshRenderer>();
        auto& renderer = object.addComponent<PlumoGroomingTool::FurRenderer>();
        renderer.furContainer = std::make_shared<PlumoGroomingTool::FurContainer>();
        auto& creator = object.addComponent<PlumoGroomingTool::FurCreator>();
        creator.groomContainer = std::make_shared<PlumoGroomingTool::GroomContainer>();
        creator.groomContainer->layers[0]->distanceBetweenStrands = spacing;
        object.setActive(true);
        return creator;
    }

    /// Runs frames until the placement logged its completion and its strands are derived (at most 20 s).
    bool runUntilPlaced() {
        for (int frame = 0; frame < 400; ++frame) {
            runFrames(1);
            if (placed()) {
                runFrames(3);
                return true;
            }
        }
        return false;
    }

    bool placed() const {
        for (const auto& line : log.entries()) {
            if (line.text.rfind("Completed calculating strands/cards. Final count: ", 0) == 0) {
                return true;
            }
        }
        return false;
    }

    /// The GPU groom records of layer `layer`.
    static std::vector<PlumoGroomingTool::StrandGroomStruct> grooms(PlumoGroomingTool::FurCreator& creator,
                                                                    int layer = 0) {
        return creator.groomContainer->getLayerGroomBuffer(layer)
            .getData<PlumoGroomingTool::StrandGroomStruct>();
    }
    /// The GPU strand records of fur layer `layer`.
    static std::vector<PlumoGroomingTool::HairStrandStruct> strands(PlumoGroomingTool::FurCreator& creator,
                                                                    int layer = 0) {
        return creator.getFurRenderer()
            ->furContainer->getLayerStrandsBuffer(layer)
            .getData<PlumoGroomingTool::HairStrandStruct>();
    }
};

} // namespace plumo::test
