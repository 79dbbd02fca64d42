/*
 * Checks scene switching, objects that outlive a switch, and prefab copies. The fixture registers
 * two scene builders; a load call only makes a request, and the next frame replaces the scene,
 * runs its builder and then wakes the new components. Tests therefore run one frame after each
 * request before looking at the result, and use Ref handles to see which objects survived.
 */
#include "engine/core/Find.h"
#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

class Marker : public Component {
public:
    void awake() override {
        // The child search includes the object itself, so a lone Marker finds itself here.
        peerAtAwake = getComponent<Transform>() && gameObject().getComponentInChildren<Marker>();
    }
    bool peerAtAwake = false;
};

class Partner : public Component {
public:
    void awake() override { sawMarker = getComponent<Marker>() != nullptr; }
    bool sawMarker = false;
};

class Scenes : public plumo::test::TestWorld {
protected:
    Scenes() {
        SceneManager::registerScene(0, "Boot", [](Scene&) { GameObject::create("boot-object"); });
        SceneManager::registerScene(1, "Main", [](Scene&) {
            auto& go = GameObject::create("main-object");
            // Partner is added before Marker on purpose: if awake ran inside addComponent, Partner
            // would look too early and sawMarker would stay false.
            go.addComponent<Partner>();
            go.addComponent<Marker>();
        });
    }
};

TEST_F(Scenes, LoadReplacesTheSceneAtTheNextFrameBoundary) {
    SceneManager::loadScene(0);
    // The request alone builds nothing.
    EXPECT_EQ(GameObject::find("boot-object"), nullptr);
    runFrames(1);
    EXPECT_EQ(SceneManager::activeScene().name(), "Boot");
    // A Ref is needed because the object is destroyed by the next load, after which a plain
    // pointer could not be tested.
    Ref<GameObject> boot(GameObject::find("boot-object"));
    ASSERT_TRUE(boot);
    SceneManager::loadScene(1);
    runFrames(1);
    EXPECT_FALSE(boot);
    EXPECT_EQ(SceneManager::activeScene().buildIndex(), 1);
    auto* partner = findObjectOfType<Partner>();
    ASSERT_NE(partner, nullptr);
    EXPECT_TRUE(partner->sawMarker) << "awake runs after the scene builder, so components find each other";
}

TEST_F(Scenes, DontDestroyOnLoadSurvivesWhileOthersBecomeAbsent) {
    Ref<GameObject> keeper(GameObject::create("keeper"));
    Ref<GameObject> child(GameObject::create("keeper-child", &keeper->transform()));
    Ref<GameObject> other(GameObject::create("other"));
    // The keeper moves to the persistent scene and its child survives with it, while the unmarked
    // object goes with the old scene.
    SceneManager::dontDestroyOnLoad(*keeper);
    SceneManager::loadScene(1);
    runFrames(1);
    EXPECT_TRUE(keeper);
    EXPECT_TRUE(child);
    EXPECT_FALSE(other);
    EXPECT_EQ(&keeper->scene(), &SceneManager::persistentScene());
    // A second load shows that the protection lasts beyond one switch.
    SceneManager::loadScene(0);
    runFrames(1);
    EXPECT_TRUE(keeper);
}

TEST_F(Scenes, AsyncLoadReportsDone) {
    auto op = SceneManager::loadSceneAsync(1);
    EXPECT_FALSE(op->isDone());
    runFrames(1);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(SceneManager::activeScene().name(), "Main");
}

TEST_F(Scenes, UnregisteredSceneIsReportedAndNothingChanges) {
    // A valid scene is loaded first so that there is something to lose. The failed request for
    // index 7 must leave its object in place.
    SceneManager::loadScene(0);
    runFrames(1);
    SceneManager::loadScene(7);
    runFrames(1);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Scene with build index 7 is not registered."));
    EXPECT_NE(GameObject::find("boot-object"), nullptr);
}

TEST_F(Scenes, PrefabBuildsUnderAParentAndCopiesReRunTheTemplate) {
    // Counts template runs: one for the first instance and one more for the copy.
    int builds = 0;
    auto prefab = Prefab::create("Button", [&](GameObject& root) {
        ++builds;
        root.addComponent<Marker>();
        GameObject::create("Label", &root.transform());
    });
    auto& parent = GameObject::create("bar");
    GameObject& first = prefab->instantiate(&parent.transform());
    EXPECT_EQ(first.name(), "Button");
    EXPECT_EQ(first.transform().parent(), &parent.transform());
    EXPECT_TRUE(first.getComponent<Marker>()->peerAtAwake);
    ASSERT_NE(first.transform().find("Label"), nullptr);

    // The template never sets this position, so finding it on the copy shows that it was carried
    // over from the source after the template ran again.
    first.transform().setLocalPosition({2.0f, 0.0f, 0.0f});
    GameObject& copy = GameObject::instantiate(first, &parent.transform());
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(copy.prefab(), first.prefab());
    EXPECT_EQ(copy.transform().localPosition(), glm::vec3(2.0f, 0.0f, 0.0f));
    EXPECT_NE(copy.transform().find("Label"), nullptr);
    // The first instance and its copy; each Label sits one level lower and is not counted.
    EXPECT_EQ(parent.transform().childCount(), 2);
}

} // namespace
