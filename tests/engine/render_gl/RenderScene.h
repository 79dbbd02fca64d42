#pragma once

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gl/Light.h"
#include "engine/render/gl/RenderSystem.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace plumo::test {

/// A headless renderer of a small frame, with helpers to build scenes and compare pixels.
class RenderScene : public TestWorld {
protected:
    static constexpr int kSize = 64;

    void SetUp() override {
        const engine::RenderStartResult started = engine::RenderSystem::start({true, kSize, kSize, "test"});
        ASSERT_TRUE(started.ok()) << started.error;
        savedAmbient_ = engine::Light::ambient;
    }
    void TearDown() override {
        engine::Light::ambient = savedAmbient_;
        engine::RenderSystem::stop();
    }

    /// A camera at `position` looking at the origin along +z, clearing to black.
    engine::Camera& addCamera(glm::vec3 position = {0.0f, 0.0f, -3.0f}) {
        engine::GameObject& object = engine::GameObject::create("camera");
        object.transform().setPosition(position);
        object.transform().lookAt(glm::vec3(0.0f));
        auto& camera = object.addComponent<engine::Camera>();
        camera.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
        return camera;
    }

    /// An object drawing `mesh` with `material` at `position`.
    engine::GameObject& addMesh(std::shared_ptr<engine::Mesh> mesh,
                                std::shared_ptr<engine::Material> material,
                                glm::vec3 position = glm::vec3(0.0f)) {
        engine::GameObject& object = engine::GameObject::create(mesh->name);
        object.transform().setPosition(position);
        object.addComponent<engine::MeshFilter>().setSharedMesh(std::move(mesh));
        object.addComponent<engine::MeshRenderer>().setSharedMaterial(std::move(material));
        return object;
    }

    /// A square of side `size` in the xy plane facing -z (toward the default camera).
    static std::shared_ptr<engine::Mesh> quad(float size = 1.0f) {
        auto mesh = std::make_shared<engine::Mesh>("quad");
        const float h = size * 0.5f;
        mesh->setVertices({{-h, -h, 0.0f}, {-h, h, 0.0f}, {h, h, 0.0f}, {h, -h, 0.0f}});
        mesh->setNormals(std::vector<glm::vec3>(4, {0.0f, 0.0f, -1.0f}));
        mesh->setUVs(0, {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}});
        const std::vector<int> indices{0, 1, 2, 0, 2, 3}; // clockwise seen from -z
        mesh->setTriangles(indices);
        return mesh;
    }

    static std::shared_ptr<engine::Material> material(std::string_view shader, glm::vec4 color) {
        auto m = std::make_shared<engine::Material>(std::string(shader));
        m->setColor(color);
        return m;
    }

    static std::shared_ptr<engine::Texture2D> solidTexture(glm::vec4 color, int size = 2) {
        auto texture = std::make_shared<engine::Texture2D>(size, size);
        texture->setPixels(std::vector<glm::vec4>(std::size_t(size * size), color));
        texture->apply();
        return texture;
    }

    /// Renders one frame and returns it.
    engine::FrameCapture render() {
        runFrames(1);
        return engine::RenderSystem::captureFrame();
    }

    /// Expects the pixel at screen position (x, y) (origin bottom left) to be `expected` (0..255) within
    /// `tolerance` per channel.
    static void expectPixel(const engine::FrameCapture& frame, int x, int y, glm::ivec3 expected,
                            int tolerance = 4) {
        const glm::ivec3 actual(glm::ivec4(frame.screenPixel(x, y)));
        const glm::ivec3 difference = glm::abs(actual - expected);
        EXPECT_LE(std::max({difference.x, difference.y, difference.z}), tolerance)
            << "pixel (" << x << ", " << y << ") is (" << actual.x << ", " << actual.y << ", " << actual.z
            << "), expected (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
    }

private:
    glm::vec3 savedAmbient_{0.0f};
};

} // namespace plumo::test
