/*
 * Loads a glTF model, poses and frames it, and renders it for a number of frames or in a window.
 * Bad arguments, unreadable files, empty scenes and unknown animations are all turned down before
 * the render system starts. After that, the scene is built inside the application's lifetime:
 * model first, then animation, hooks, and last the camera and light. Each failure prints its
 * reason and becomes the exit status.
 */
#include "Viewer.h"

#include "apps/CommandLine.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/assets/GltfLoader.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/gl/Light.h"
#include "engine/render/gl/RenderSystem.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <iostream>

namespace {

constexpr int kHeadlessDefaultFrames = 1;
/// Poses of the playing animation the camera frames (spread evenly over the clip).
constexpr int kFramedPoses = 16;

// Zero frames and empty strings mean that the option was not given.
struct Options {
    std::string model;
    bool headless = false;
    std::string screenshot;
    int frames = 0;
    bool orbit = false;
    std::string animation;
};

/// Turns its object around a point at a steady rate, looking at it.
class Orbit : public engine::Component {
public:
    glm::vec3 center{0.0f};
    // At 30 degrees a second a full turn takes 12 seconds, whatever the frame rate, because the
    // step is scaled by the frame's delta time.
    float degreesPerSecond = 30.0f;

    void update() override {
        transform().rotateAround(center, {0.0f, 1.0f, 0.0f}, degreesPerSecond * engine::Time::deltaTime());
        transform().lookAt(center);
    }
};

/// Every renderer below `root` that draws a mesh.
std::vector<engine::Renderer*> renderers(engine::GameObject& root) {
    std::vector<engine::Renderer*> out;
    // A std::function rather than a plain auto lambda, because the body has to call itself by name
    // for the children.
    const std::function<void(engine::Transform&)> visit = [&](engine::Transform& node) {
        for (engine::Renderer* renderer : node.gameObject().getComponents<engine::Renderer>()) {
            if (renderer->drawMesh()) {
                out.push_back(renderer);
            }
        }
        for (engine::Transform* child : node.children()) {
            visit(*child);
        }
    };
    visit(root.transform());
    return out;
}

/// The world bounds of the renderers in their current pose (skinned renderers are skinned for it).
engine::Bounds posedBounds(const std::vector<engine::Renderer*>& drawn) {
    // Needs at least one renderer; show() returns early when the list is empty.
    engine::Bounds bounds = drawn.front()->bounds();
    for (engine::Renderer* renderer : drawn) {
        if (auto* skinned = dynamic_cast<engine::SkinnedMeshRenderer*>(renderer);
            skinned && skinned->skin()) {
            // The skinned bounds are in the skinning space, so they are brought to world space
            // before being merged with the others. The skin() call in the condition comes first so
            // that they match the current pose.
            bounds.encapsulate(skinned->skinnedBounds()->transformed(skinned->skinningSpaceToWorld()));
        } else {
            bounds.encapsulate(renderer->bounds());
        }
    }
    return bounds;
}

/// A camera in front of the model (its +z side, a little above) that sees all of `bounds`, and a light
/// shining onto its front from above.
void frame(const engine::Bounds& bounds, bool orbit) {
    // The floor keeps the distance and the near plane above zero for a model whose bounds have no
    // size.
    const float radius = std::max(glm::length(bounds.extents), 1e-3f);
    engine::GameObject& eye = engine::GameObject::create("camera");
    auto& camera = eye.addComponent<engine::Camera>();
    // The narrower of the two view angles decides. With a field of view of 60 degrees and an
    // aspect of 0.5, the smaller angle is 30 and the half angle 15.
    const float halfFov =
        glm::radians(std::min(camera.fieldOfView, camera.fieldOfView * camera.aspect()) * 0.5f);
    // A sphere of this radius touches the edges of the view cone at radius / sin(half angle); the
    // factor adds a 5 % margin. A half angle of 30 degrees gives 2.1 radii.
    const float distance = radius / std::sin(halfFov) * 1.05f;
    eye.transform().setPosition(bounds.center + glm::normalize(glm::vec3(0.0f, 0.35f, 1.0f)) * distance);
    eye.transform().lookAt(bounds.center);
    // At a distance of 2.1 radii the planes lie at 0.6 and 4.1 radii, which leaves room around the
    // sphere. A wide view puts the camera so close that the difference turns negative, and the
    // second term then keeps the near plane positive.
    camera.nearClipPlane = std::max(distance - radius * 1.5f, radius * 0.01f);
    camera.farClipPlane = distance + radius * 2.0f;
    if (orbit) {
        eye.addComponent<Orbit>().center = bounds.center;
    }
    engine::GameObject& sun = engine::GameObject::create("light");
    // The direction runs down and towards -z, away from the camera's side, so it falls on the
    // faces the camera sees.
    sun.transform().setForward(glm::normalize(glm::vec3(-0.3f, -0.7f, -0.6f)));
    sun.addComponent<engine::Light>();
}

/// The index of the animation `wanted` names (a name, else an index); -1 when there is none.
int findAnimation(const engine::GltfModel& model, const std::string& wanted) {
    const auto& clips = model.animations;
    // Names win over indices: a clip called "2" is found by its name even when it is not the third
    // one. Among clips of equal name the first is taken.
    for (std::size_t i = 0; i < clips.size(); ++i) {
        if (clips[i]->name == wanted) {
            return static_cast<int>(i);
        }
    }
    int index = -1;
    const char* end = wanted.data() + wanted.size();
    const auto [last, error] = std::from_chars(wanted.data(), end, index);
    // The whole text must be a number within range: "1x" stops before the end, "-1" parses but is
    // negative, and both give -1.
    return error == std::errc() && last == end && index >= 0 && static_cast<std::size_t>(index) < clips.size()
               ? index
               : -1;
}

/// Why the model shows nothing, when its scene has no nodes.
std::optional<std::string> emptyScene(const engine::GltfModel& model) {
    if (!model.rootNodes.empty()) {
        return std::nullopt;
    }
    return model.scene < 0 ? "it has no scene and no nodes"
                           : fmt::format("scene {} has no nodes", model.scene);
}

/// Builds the model in the scene, plays clip `animation` (-1: none), lets the hooks work on it and frames
/// it; 0, else 1 with the reason printed.
int show(const engine::GltfModel& model, int animation, const Options& options,
         const std::vector<std::unique_ptr<ViewerHook>>& hooks) {
    engine::GameObject& root = model.instantiate();
    const std::vector<engine::Renderer*> drawn = renderers(root);
    // The scene can have nodes and still draw nothing, for example when they hold only cameras or
    // empties.
    if (drawn.empty()) {
        std::cerr << "error: " << options.model << " shows nothing: no node of "
                  << (model.scene < 0 ? std::string("the file") : fmt::format("scene {}", model.scene))
                  << " draws a mesh.\n";
        return 1;
    }
    // Starts from the pose the model was built in, so that pose stays in view even if the clip
    // never returns to it.
    engine::Bounds bounds = posedBounds(drawn);
    if (auto* player = root.getComponent<engine::AnimationPlayer>(); player && animation >= 0) {
        player->play(animation);
        // Skinned parts move: they are skinned every frame and their bounds follow.
        for (engine::Renderer* renderer : drawn) {
            if (auto* skinned = dynamic_cast<engine::SkinnedMeshRenderer*>(renderer)) {
                skinned->updateWhenOffscreen = true;
            }
        }
        const float duration = model.animations[static_cast<std::size_t>(animation)]->duration();
        for (int pose = 0; pose < kFramedPoses; ++pose) {
            // A clip of 2 seconds is sampled every 0.125 seconds, from 0 to 1.875; the end itself
            // is not sampled.
            player->setTime(duration * static_cast<float>(pose) / kFramedPoses);
            bounds.encapsulate(posedBounds(drawn));
        }
        // Rewinds after the sampling, so the hooks and the first rendered frame start from the
        // beginning of the clip.
        player->setTime(0.0f);
    }
    // Hooks run in the order they were added, and the first error ends the set-up. The bounds were
    // taken before, so what the hooks add does not change the framing.
    for (const auto& hook : hooks) {
        if (const auto error = hook->setUp(root)) {
            plumo::apps::printError(*error);
            return 1;
        }
    }
    frame(bounds, options.orbit);
    return 0;
}

} // namespace

int Viewer::run(int argc, char** argv) {
    Options options;
    CLI::App cli{"plumo-view: shows a glTF model."};
    cli.add_option("model", options.model, "The .gltf or .glb file")->required();
    cli.add_flag("--headless", options.headless, "Render offscreen (chosen by itself without a display)");
    cli.add_option("--screenshot", options.screenshot, "Save the last frame as this PNG file");
    cli.add_option("--frames", options.frames, "Frames to render before quitting (headless default: 1)")
        ->check(CLI::Range(1, 100000000));
    cli.add_flag("--orbit", options.orbit, "Turn the camera around the model");
    cli.add_option("--animation", options.animation,
                   "The animation to play, by name or index (default: the file's first)");
    for (const auto& hook : hooks_) {
        // Must happen before parsing, or the hooks' options would be unknown to the parser.
        hook->addOptions(cli);
    }
    plumo::apps::addVersionFlag(cli, "plumo-view");
    plumo::apps::addComputeOption(cli);
    if (const auto status = plumo::apps::parseCommandLine(cli, argc, argv)) {
        return *status;
    }

    auto model = engine::GltfLoader::load(options.model);
    if (!model) {
        plumo::apps::printError("cannot load " + options.model + ": " + model.error());
        return 1;
    }
    if (const auto empty = emptyScene(model.value())) {
        std::cerr << "error: " << options.model << " shows nothing: " << *empty << ".\n";
        return 1;
    }
    // -1 stands for a model without animations, and show() then leaves the player alone.
    int animation = model->animations.empty() ? -1 : 0;
    if (!options.animation.empty()) {
        animation = findAnimation(model.value(), options.animation);
        if (animation < 0) {
            std::vector<std::string> names;
            for (const auto& clip : model->animations) {
                names.push_back(fmt::format("\"{}\"", clip->name));
            }
            std::cerr << "error: --animation " << options.animation << ": " << options.model
                      << (names.empty() ? std::string(" has no animations")
                                        : fmt::format(" has the animations {} (0 to {})",
                                                      fmt::join(names, ", "), names.size() - 1))
                      << "\n";
            return plumo::apps::kUsageError;
        }
    }

    bool headless = options.headless || !engine::RenderSystem::hasDisplay();
    auto started = engine::RenderSystem::start({.headless = headless, .title = "plumo-view"});
    // Only a failed window start is tried again without a display; a failed headless start falls
    // through to the error below.
    if (!started && !headless) {
        engine::Log::warning(fmt::format("{} Rendering headless.", started.error));
        headless = true;
        started = engine::RenderSystem::start({.headless = true});
    }
    if (!started) {
        plumo::apps::printError(started.error);
        return 1;
    }

    engine::ApplicationConfig config;
    config.headless = headless;
    // An explicit count is at least 1 by the range check, so 0 can only mean that none was given.
    // In a window without a count, maxFrames keeps its default.
    if (options.frames > 0 || headless) {
        config.maxFrames = options.frames > 0 ? options.frames : kHeadlessDefaultFrames;
    }
    int status = 0;
    {
        // The inner scope destroys the application, and with it the work on the scene, before the
        // render system is stopped below.
        engine::Application app(config);
        status = show(model.value(), animation, options, hooks_);
        if (status == 0) {
            status = app.run();
        }
        // Saved while the application still exists, and only after a run that succeeded; a failed
        // save turns the exit status into 1.
        if (status == 0 && !options.screenshot.empty() &&
            !engine::RenderSystem::savePng(options.screenshot)) {
            status = 1;
        }
    }
    engine::RenderSystem::stop();
    return status;
}
