/*
 * Checks how cameras project points, pick the main camera, order a frame's events and cull
 * renderers. The fixture fixes the screen at 800 × 600, because the expected pixel positions
 * depend on it. Tests build cameras on fresh game objects and either call their projection methods
 * directly or run whole frames and compare what the listeners and the backend recorded. Screen
 * size, backend and pipeline asset name are static state, so the fixture's destructor has to set
 * them again for the next test.
 */
#include "ScopedSubscription.h"
#include "engine/core/GameObject.h"
#include "engine/math/MathUtils.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Screen.h"
#include "support/TestWorld.h"

#include <string>
#include <vector>

using namespace engine;
using plumo::test::ScopedSubscription;

namespace {

// The tolerance is absolute and applies to each component. Floats near 400 are about 3e-5 apart,
// so for pixel coordinates the default allows only a few rounding steps.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

/// An 800 × 600 screen; the pipeline settings are put back after each test.
class CameraTest : public plumo::test::TestWorld {
protected:
    CameraTest() { Screen::setSize(800, 600); }
    // Runs before the base class is torn down. The backends set by the tests capture local
    // variables of the test body, so they must be replaced before another frame is drawn.
    ~CameraTest() override {
        Screen::setSize(1080, 1920);
        RenderPipeline::setBackend({});
        RenderPipeline::setPipelineAssetTypeName("");
    }

    // The game object owns the camera, so the returned reference is valid only until that object
    // is destroyed.
    static Camera& makeCamera(const std::string& name, const glm::vec3& position = {},
                              const glm::vec3& euler = {}) {
        GameObject& object = GameObject::create(name);
        object.transform().setPosition(position);
        object.transform().setEulerAngles(euler);
        return object.addComponent<Camera>();
    }
};

} // namespace

TEST_F(CameraTest, ProjectsPointsInFrontIntoTheViewport) {
    Camera& camera = makeCamera("eye");
    camera.fieldOfView = 90.0f;
    EXPECT_FLOAT_EQ(camera.aspect(), 800.0f / 600.0f);
    // Until it is set, the aspect follows the screen. Setting it to 1 makes the visible half-width
    // equal the half-height, while the mapping to pixels still uses 800 × 600.
    camera.setAspect(1.0f);

    // tan(45°) = 1: at distance 10, x = 5 is half-way to the right edge.
    expectNear(camera.worldToViewportPoint({5, 0, 10}), {0.75f, 0.5f, 10});
    // At distance 10 the lower edge of the view is y = -10, so this point lands on pixel row 0:
    // screen y grows upwards. The z of a screen point keeps the distance in world units.
    expectNear(camera.worldToScreenPoint({0, -10, 10}), {400, 0, 10});
    // Worked out, x = 1 and y = 2 at distance 20 are 0.05 and 0.1 of the half-extent, which gives
    // about pixel (420, 330), right of and above the centre.
    const glm::vec3 inside = camera.worldToScreenPoint({1, 2, 20});
    EXPECT_GT(inside.x, 0.0f);
    EXPECT_LT(inside.x, 800.0f);
    EXPECT_GT(inside.y, 300.0f);
    EXPECT_LT(inside.y, 600.0f);

    // Clip space runs from -w at the near plane to +w at the far plane.
    const glm::mat4 vp = camera.viewProjectionMatrix();
    for (const auto& [distance, ndcZ] :
         {std::pair{camera.nearClipPlane, -1.0f}, {camera.farClipPlane, 1.0f}}) {
        const glm::vec4 clip = vp * glm::vec4(0, 0, distance, 1);
        EXPECT_NEAR(clip.z / clip.w, ndcZ, 1e-4f);
        // For a perspective camera w is the distance along the forward axis, which is what the
        // division by w relies on.
        EXPECT_NEAR(clip.w, distance, 1e-3f);
    }
}

TEST_F(CameraTest, ScreenAndWorldPointsRoundTrip) {
    for (const bool orthographic : {false, true}) {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        Camera& camera = makeCamera("eye", {1, 2, 3}, {20, 30, 0});
        camera.orthographic = orthographic;
        camera.rect = {0.25f, 0.0f, 0.5f, 1.0f}; // a 400 × 600 viewport from x = 200
        for (const glm::vec3 world : {glm::vec3(1, 2, 13), glm::vec3(-2, 4, 20), glm::vec3(5, 0, 9)}) {
            const glm::vec3 screen = camera.worldToScreenPoint(world);
            expectNear(camera.screenToWorldPoint(screen), world);
            // The ray through the screen point passes the world point.
            const Ray ray = camera.screenPointToRay(glm::vec2(screen));
            // Projects the world point onto the ray. The result equals the point only if the ray
            // passes through it, and the formula needs a direction of unit length.
            const glm::vec3 along = ray.origin + ray.direction * glm::dot(world - ray.origin, ray.direction);
            expectNear(along, world);
        }
        // The screen centre of the viewport lies on the forward axis.
        const Ray centre = camera.screenPointToRay({400, 300});
        expectNear(centre.direction, camera.transform().forward());
        // Rays start on the near plane, not at the camera's position.
        expectNear(centre.origin,
                   camera.transform().position() + camera.transform().forward() * camera.nearClipPlane);
        // The point 9 units in front of the camera at a pixel, as the coin target uses it.
        expectNear(camera.worldToScreenPoint(camera.screenToWorldPoint({250, 100, 9})), {250, 100, 9});
        // Removes this round's camera at once, so that the orthographic round does not run beside
        // the perspective one. The reference is not valid after this.
        Object::destroyImmediate(camera.gameObject());
    }
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& plain = makeCamera("plain");
    Camera& tagged = makeCamera("tagged");
    Camera& second = makeCamera("second");
    // Three enabled cameras without the tag do not give a main camera; there is no fallback to
    // just any camera.
    EXPECT_EQ(Camera::main(), nullptr);
    tagged.gameObject().setTag("MainCamera");
    second.gameObject().setTag("MainCamera");
    EXPECT_EQ(Camera::main(), &tagged);
    tagged.setEnabled(false);
    EXPECT_EQ(Camera::main(), &second);
    // An inactive game object takes its camera out just as disabling the component does, both for
    // main() and for allCameras().
    second.gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{&plain}));
}

TEST_F(CameraTest, FrameEventsRunInOrderAroundEachCameraDraw) {
    // The camera with the greater depth is created first, so the expected order can only come from
    // sorting by depth, not from creation order.
    Camera& late = makeCamera("late");
    late.depth = 1.0f;
    Camera& early = makeCamera("early");
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{&early, &late}));

    // Declared before the subscriptions, so it is destroyed after them and outlives the listeners
    // that write to it.
    std::vector<std::string> calls;
    const auto current = [] { return Camera::current() ? Camera::current()->name() : std::string("none"); };
    const ScopedSubscription beginFrame(
        RenderPipeline::beginFrameRendering(), [&](const std::vector<Camera*>& cameras) {
            calls.push_back("begin " + std::to_string(cameras.size()) + " " + current());
        });
    const ScopedSubscription preRender(RenderPipeline::cameraPreRender(), [&](Camera& camera) {
        calls.push_back("pre " + camera.name() + " " + current());
    });
    RenderPipeline::setBackend({[&](Camera& camera) { calls.push_back("draw " + camera.name()); },
                                [&] { calls.push_back("finish " + current()); }});

    EXPECT_TRUE(RenderPipeline::isBuiltIn());
    // The built-in pipeline raises the pre-render event before each draw, with that camera already
    // current, and does not raise the begin-frame event. No camera is current any more when the
    // frame finishes.
    runFrames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"pre early early", "draw early", "pre late late", "draw late",
                                               "finish none"}));

    calls.clear();
    // With this pipeline asset the events swap: begin-frame comes once with all cameras before one
    // is current, and pre-render stays silent. The backend is called the same way in both.
    RenderPipeline::setPipelineAssetTypeName("UniversalRenderPipelineAsset");
    EXPECT_FALSE(RenderPipeline::isBuiltIn());
    runFrames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"begin 2 none", "draw early", "draw late", "finish none"}));
}

TEST_F(CameraTest, AListenerMayDestroyALaterCamera) {
    Camera& first = makeCamera("first");
    Camera& doomed = makeCamera("doomed");
    // The greater depth puts this camera after the first one, so it is destroyed when the frame
    // has already started but its own draw is still to come.
    doomed.depth = 1.0f;
    std::vector<std::string> drawn;
    const ScopedSubscription preRender(RenderPipeline::cameraPreRender(), [&](Camera& camera) {
        if (&camera == &first) {
            Object::destroyImmediate(doomed.gameObject());
        }
    });
    RenderPipeline::setBackend({[&](Camera& camera) { drawn.push_back(camera.name()); }, {}});
    // One frame only: the listener refers to the doomed camera, which no longer exists after its
    // first call.
    runFrames(1);
    EXPECT_EQ(drawn, (std::vector<std::string>{"first"}));
}

TEST_F(CameraTest, RenderersAreVisibleInsideAFrustumOnTheirLayer) {
    Camera& camera = makeCamera("eye", {0, 0, -10});
    auto mesh = std::make_shared<Mesh>("cube");
    // Two opposite corners are enough, as culling tests the bounds and these need no triangles.
    mesh->setVertices({{-1, -1, -1}, {1, 1, 1}});
    struct Case {
        glm::vec3 position;
        int layer;
        bool visible;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, true}, {{0, 0, -20}, 0, false}, {{40, 0, 0}, 0, false}, {{0, 0, 0}, 5, false}};
    // Clears bit 5 and leaves the other layers on, so the last box is hidden by its layer although
    // it stands where the first, visible one does.
    camera.cullingMask = ~(1u << 5);
    std::vector<MeshRenderer*> renderers;
    for (const Case& c : cases) {
        GameObject& object = GameObject::create("box");
        object.transform().setPosition(c.position);
        object.setLayer(c.layer);
        object.addComponent<MeshFilter>().setSharedMesh(mesh);
        renderers.push_back(&object.addComponent<MeshRenderer>());
    }
    runFrames(1);
    for (std::size_t i = 0; i < renderers.size(); ++i) {
        EXPECT_EQ(renderers[i]->isVisible(), cases[i].visible) << i;
    }
    expectNear(renderers[0]->bounds().max(), {1, 1, 1});
    // Bounds set by hand replace those from the mesh: the object still stands in view, but the box
    // at z = -30 is behind the camera at z = -10. Visibility changes only with the next frame.
    renderers[0]->setBounds(Bounds({0, 0, -30}, glm::vec3(1.0f)));
    runFrames(1);
    EXPECT_FALSE(renderers[0]->isVisible());
}
