/*
 * Checks how a manager class finds, creates, initialises and forgets its one registered instance.
 * BaseProbe keeps the inherited creation step and is registered as soon as it is added, while
 * OwnProbe replaces that step and waits for the first call of `instance()`. Both count their Init
 * calls in static members, which outlive scenes and objects, so the counts reveal whether a
 * recreated manager was initialised again.
 */
#include "GameWorld.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/core/MonoSingleton.h"

#include <gtest/gtest.h>

using engine::GameObject;
using engine::LogLevel;
using engine::SceneManager;

/// A manager with the base creation and quit steps; `Init` counts its calls and chooses persistence.
class BaseProbe : public MonoSingleton<BaseProbe> {
public:
    static inline int initCalls = 0;
    static inline bool persist = false;
    void Init() override {
        ++initCalls;
        // Set ahead of the base Init, so the base step already sees the test's choice.
        persistOnSceneLoad = persist;
        MonoSingleton::Init();
    }
};

/// A manager with its own creation step.
class OwnProbe : public MonoSingleton<OwnProbe> {
public:
    static inline int initCalls = 0;
    void Init() override {
        ++initCalls;
        MonoSingleton::Init();
    }
    // Being empty, it skips the base step with its registration, its Init call and its test for
    // duplicates.
    void awake() override {}
};

namespace {

class MonoSingletonTest : public GameWorld {
protected:
    // Static members keep their values between tests in one process. The registrations themselves
    // have already been reset by the base constructor.
    MonoSingletonTest() {
        BaseProbe::initCalls = 0;
        BaseProbe::persist = false;
        OwnProbe::initCalls = 0;
    }

    template <class T>
    static T& addManager(const std::string& name) {
        return GameObject::create(name).addComponent<T>();
    }
};

TEST_F(MonoSingletonTest, LookupFindsTheSceneInstanceAndInitialisesItOnce) {
    auto& own = addManager<OwnProbe>("Own");
    EXPECT_EQ(OwnProbe::initCalls, 0) << "an own creation step neither registers nor initialises";
    EXPECT_EQ(OwnProbe::instance(), &own);
    // The second lookup must return the registered instance without another Init, which the count
    // of 1 below confirms.
    EXPECT_EQ(OwnProbe::instance(), &own);
    EXPECT_EQ(OwnProbe::initCalls, 1);
    EXPECT_FALSE(OwnProbe::isTemporaryInstance());
    EXPECT_TRUE(quiet());
}

TEST_F(MonoSingletonTest, MissingManagerGetsATemporaryInstanceWithAWarning) {
    OwnProbe* probe = OwnProbe::instance();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->gameObject().name(), "Temp Instance of OwnProbe");
    EXPECT_TRUE(log.contains(LogLevel::Warning, "No instance of OwnProbe, a temporary one is created."));
    EXPECT_TRUE(OwnProbe::isTemporaryInstance());
    EXPECT_EQ(OwnProbe::initCalls, 1);

    // Here the component's own creation step runs Init while the lookup is still creating the
    // temporary instance, so the lookup must not run it again.
    BaseProbe* base = BaseProbe::instance();
    EXPECT_EQ(base->gameObject().name(), "Temp Instance of BaseProbe");
    EXPECT_EQ(BaseProbe::initCalls, 1) << "the base creation step and the lookup initialise only once";

    // Later lookups must reuse the temporary instance, so the warning count stays at 1.
    runFrames(1);
    EXPECT_EQ(OwnProbe::instance(), probe);
    EXPECT_TRUE(OwnProbe::isTemporaryInstance()) << "stays true from then on";
    EXPECT_EQ(log.count("No instance of OwnProbe, a temporary one is created."), 1);
}

TEST_F(MonoSingletonTest, SecondBaseManagerIsDestroyedAtCreation) {
    auto& first = addManager<BaseProbe>("First");
    EXPECT_EQ(BaseProbe::initCalls, 1) << "the base creation step initialises";
    GameObject& second = GameObject::create("Second");
    // The returned reference is not kept, since the component is already destroyed when the call
    // ends. The checks go through the object instead.
    second.addComponent<BaseProbe>();

    EXPECT_TRUE(
        log.contains(LogLevel::Error, "Another instance of BaseProbe is already exist! Destroying self..."));
    EXPECT_EQ(second.getComponent<BaseProbe>(), nullptr) << "the component is destroyed at once";
    EXPECT_NE(GameObject::find("Second"), nullptr) << "its object stays";
    EXPECT_EQ(BaseProbe::instance(), &first);
    EXPECT_EQ(BaseProbe::initCalls, 1);
}

TEST_F(MonoSingletonTest, OwnCreationStepHasNoDuplicateTest) {
    auto& first = addManager<OwnProbe>("First");
    auto& second = addManager<OwnProbe>("Second");
    EXPECT_EQ(OwnProbe::instance(), &first) << "the scene search registers the first one it finds";
    // Both components stay and no error is logged, because the duplicate test belongs to the
    // creation step that this class replaces.
    EXPECT_NE(second.gameObject().getComponent<OwnProbe>(), nullptr);
    EXPECT_TRUE(quiet());
}

TEST_F(MonoSingletonTest, ManagerRecreatedBySceneReloadRegistersAgainWithoutInit) {
    registerScene(1, [](engine::Scene&) {
        GameObject::create("Base").addComponent<BaseProbe>();
        GameObject::create("Own").addComponent<OwnProbe>();
    });
    SceneManager::loadScene(1);
    runFrames(1);
    BaseProbe* base = BaseProbe::instance();
    // This lookup registers and initialises OwnProbe. Without it, the count of 1 after the reload
    // would not show that Init was skipped.
    OwnProbe* own = OwnProbe::instance();
    ASSERT_NE(base, nullptr);
    ASSERT_NE(own, nullptr);

    SceneManager::loadScene(1);
    runFrames(1);
    BaseProbe* reloadedBase = BaseProbe::instance();
    OwnProbe* reloadedOwn = OwnProbe::instance();
    ASSERT_NE(reloadedBase, nullptr);
    // Compares scenes and not the old and new pointers, because a new object may be given the
    // address of a destroyed one.
    EXPECT_EQ(&reloadedBase->gameObject().scene(), &SceneManager::activeScene());
    EXPECT_EQ(&reloadedOwn->gameObject().scene(), &SceneManager::activeScene());
    // Still 1 although there are new objects: having been initialised is remembered for the class,
    // not for the instance.
    EXPECT_EQ(BaseProbe::initCalls, 1);
    EXPECT_EQ(OwnProbe::initCalls, 1);
    EXPECT_FALSE(BaseProbe::isTemporaryInstance());
    EXPECT_FALSE(OwnProbe::isTemporaryInstance());
    EXPECT_TRUE(quiet());
}

TEST_F(MonoSingletonTest, PersistentManagerSurvivesSceneLoadsOnlyWhenInitialisedAtCreation) {
    // Must be set before the scene loads, because Init copies it while the component is being
    // created.
    BaseProbe::persist = true;
    registerScene(1, [](engine::Scene&) { GameObject::create("Base").addComponent<BaseProbe>(); });
    SceneManager::loadScene(1);
    runFrames(1);
    BaseProbe* base = BaseProbe::instance();
    EXPECT_EQ(&base->gameObject().scene(), &SceneManager::persistentScene());

    SceneManager::loadScene(1);
    runFrames(1);
    EXPECT_EQ(BaseProbe::instance(), base) << "the first instance survives the load";
    EXPECT_TRUE(
        log.contains(LogLevel::Error, "Another instance of BaseProbe is already exist! Destroying self..."))
        << "the reloaded scene's copy is the duplicate";
}

TEST_F(MonoSingletonTest, BaseQuitStepClearsTheRegistration) {
    auto& first = addManager<BaseProbe>("First");
    auto& second = addManager<OwnProbe>("Second");
    ASSERT_EQ(OwnProbe::instance(), &second);
    app().quit();
    app().run();

    // Registrations cleared by the quit step are found again by the scene search.
    first.gameObject().setActive(false);
    // With the first manager inactive and its registration cleared, the new one is accepted. Were
    // the registration still in place, the new component would be destroyed as a duplicate.
    GameObject& other = GameObject::create("Other");
    other.addComponent<BaseProbe>();
    EXPECT_EQ(BaseProbe::instance(), other.getComponent<BaseProbe>());
    // Nothing has replaced this manager, so the search finds the same object again.
    EXPECT_EQ(OwnProbe::instance(), &second);
}

TEST_F(MonoSingletonTest, ClassWideValuesBelongToOneRunOfTheGame) {
    OwnProbe::instance();
    ASSERT_TRUE(OwnProbe::isTemporaryInstance());
    // Clears the class-wide values but leaves the objects in the scene. The temporary object from
    // the first lookup is therefore found like an ordinary manager: no warning, no temporary mark,
    // and a second Init.
    MonoSingletonRegistry::resetAll();
    EXPECT_FALSE(OwnProbe::isTemporaryInstance());
    log.clear();
    ASSERT_NE(OwnProbe::instance(), nullptr) << "the scene search finds the object left from before";
    EXPECT_FALSE(OwnProbe::isTemporaryInstance());
    EXPECT_EQ(OwnProbe::initCalls, 2) << "initialised again in the new run";
    EXPECT_TRUE(quiet());
}

} // namespace
