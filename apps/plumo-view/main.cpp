// plumo-view: shows a glTF model with a camera framing it and a light, in a window or headless.
#include "FurOption.h"
#include "engine/assets/GltfLoader.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/gl/Light.h"
#include "engine/render/gl/RenderSystem.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <iostream>
#include <optional>

namespace {

constexpr int kUsageError = 2;
constexpr int kHeadlessDefaultFrames = 1;

struct Options {
    std::string model;
    bool headless = false;
    std::string screenshot;
    int frames = 0;
    bool orbit = false;
};

/// Turns its object around a point at a steady rate, looking at it.
class Orbit : public engine::Component {
public:
    glm::vec3 center{0.0f};
    float degreesPerSecond = 30.0f;

    void update() override {
        transform().rotateAround(center, {0.0f, 1.0f, 0.0f}, degreesPerSecond * engine::Time::deltaTime());
        transform().lookAt(center);
    }
};

/// The world bounds of every renderer below `root`; none when it draws nothing.
std::optional<engine::Bounds> modelBounds(engine::GameObject& root) {
    std::optional<engine::Bounds> bounds;
    const std::function<void(engine::Transform&)> visit = [&](engine::Transform& node) {
        for (engine::Renderer* renderer : node.gameObject().getComponents<engine::Renderer>()) {
            if (!renderer->drawMesh()) {
                continue;
            }
            if (bounds) {
                bounds->encapsulate(renderer->bounds());
            } else {
                bounds = renderer->bounds();
            }
        }
        for (engine::Transform* child : node.children()) {
            visit(*child);
        }
    };
    visit(root.transform());
    return bounds;
}

/// A camera in front of the model (its +z side, a little above) that sees all of `bounds`, and a light
/// shining onto its front from above.
void frame(const engine::Bounds& bounds, bool orbit) {
    const float radius = std::max(glm::length(bounds.extents), 1e-3f);
    engine::GameObject& eye = engine::GameObject::create("camera");
    auto& camera = eye.addComponent<engine::Camera>();
    const float halfFov =
        glm::radians(std::min(camera.fieldOfView, camera.fieldOfView * camera.aspect()) * 0.5f);
    const float distance = radius / std::sin(halfFov) * 1.05f;
    eye.transform().setPosition(bounds.center + glm::normalize(glm::vec3(0.0f, 0.35f, 1.0f)) * distance);
    eye.transform().lookAt(bounds.center);
    camera.nearClipPlane = std::max(distance - radius * 1.5f, radius * 0.01f);
    camera.farClipPlane = distance + radius * 2.0f;
    if (orbit) {
        eye.addComponent<Orbit>().center = bounds.center;
    }
    engine::GameObject& sun = engine::GameObject::create("light");
    sun.transform().setForward(glm::normalize(glm::vec3(-0.3f, -0.7f, -0.6f)));
    sun.addComponent<engine::Light>();
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App cli{"plumo-view: shows a glTF model."};
    cli.add_option("model", options.model, "The .gltf or .glb file")->required();
    cli.add_flag("--headless", options.headless, "Render offscreen (chosen by itself without a display)");
    cli.add_option("--screenshot", options.screenshot, "Save the last frame as this PNG file");
    cli.add_option("--frames", options.frames, "Frames to render before quitting (headless default: 1)")
        ->check(CLI::Range(1, 100000000));
    cli.add_flag("--orbit", options.orbit, "Turn the camera around the model");
    FurOption furOption;
    furOption.add(cli);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "error: " << e.what() << "\n\n" << cli.help();
        return kUsageError;
    }

    auto model = engine::GltfLoader::load(options.model);
    if (!model) {
        std::cerr << "error: cannot load " << options.model << ": " << model.error() << "\n";
        return 1;
    }

    bool headless = options.headless || !engine::RenderSystem::hasDisplay();
    auto started = engine::RenderSystem::start({.headless = headless, .title = "plumo-view"});
    if (!started && !headless) {
        engine::Log::warning(fmt::format("{} Rendering headless.", started.error));
        headless = true;
        started = engine::RenderSystem::start({.headless = true});
    }
    if (!started) {
        std::cerr << "error: " << started.error << "\n";
        return 1;
    }

    engine::ApplicationConfig config;
    config.headless = headless;
    if (options.frames > 0 || headless) {
        config.maxFrames = options.frames > 0 ? options.frames : kHeadlessDefaultFrames;
    }
    int status = 0;
    {
        engine::Application app(config);
        engine::GameObject& root = model->instantiate();
        if (!furOption.apply(root)) {
            status = 1;
        } else {
            frame(modelBounds(root).value_or(engine::Bounds(glm::vec3(0.0f), glm::vec3(1.0f))),
                  options.orbit);
            status = app.run();
            if (!options.screenshot.empty() && !engine::RenderSystem::savePng(options.screenshot)) {
                status = 1;
            }
        }
    }
    engine::RenderSystem::stop();
    return status;
}
