/*
 * Checks that a SessionManager starts the SDKs, loads the main scene after a delay, fits the
 * camera, logs analytics events and stores a preference on quit. The tests drive it through the
 * frame helpers of GameWorld or by direct calls, then read the results from the scene manager, the
 * preferences or the analytics file. That file is shared state, so the logging test removes it
 * before each pass. Sessions are reached through one static instance, which has to survive both a
 * scene change and the quit step.
 */
#include "GameWorld.h"
#include "engine/core/Time.h"
#include "engine/services/SocialSdk.h"
#include "engine/storage/Preferences.h"
#include "game/levels/GroomRequestModel.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <vector>

using engine::GameObject;
using engine::SceneManager;

namespace {

class SessionManagerTest : public GameWorld {
protected:
    // With a step of an eighth of a second, which a float holds exactly, delays such as 0.375 are
    // whole numbers of frames.
    SessionManagerTest() : GameWorld(0.125f) {}

    /// The events recorded by the analytics client.
    std::vector<nlohmann::ordered_json> events() const {
        // Each line of the file is parsed as one JSON value, and the ordered type keeps the fields
        // as written. A missing file yields an empty list; a malformed line makes parse throw and
        // fails the test.
        std::vector<nlohmann::ordered_json> out;
        std::ifstream in(engine::Analytics::file());
        for (std::string line; std::getline(in, line);) {
            out.push_back(nlohmann::ordered_json::parse(line));
        }
        return out;
    }
};

TEST_F(SessionManagerTest, StartUpLoadsTheMainSceneAfterHalfASecondAndFitsTheCamera) {
    // Shutting the client down first gives the isInitialized check below its meaning: only the
    // session's start-up can turn it on again.
    engine::Analytics::shutdown();
    engine::Screen::setSize(1080, 2400);
    // Scene 1 is only registered here. The session created in scene 0 has to load it, and the only
    // camera exists there, so the fit must happen after the load.
    registerScene(1, [](engine::Scene&) { addMainCamera(); });
    loadScene(0, [](engine::Scene&) { GameObject::create("Session").addComponent<SessionManager>(); });
    SessionManager* session = SessionManager::instance();
    ASSERT_NE(session, nullptr);
    EXPECT_TRUE(engine::SocialSdk::isInitialized());
    EXPECT_TRUE(engine::Analytics::isInitialized());
    EXPECT_EQ(&session->gameObject().scene(), &SceneManager::persistentScene());

    // Three frames stay short of the half second; the two further ones bring the time to 0.625 and
    // past it.
    runSeconds(0.375f);
    EXPECT_EQ(SceneManager::activeScene().buildIndex(), 0) << "nothing loads before the delay";
    runSeconds(0.25f);
    ASSERT_EQ(SceneManager::activeScene().buildIndex(), 1);
    ASSERT_NE(engine::Camera::main(), nullptr);
    EXPECT_FLOAT_EQ(engine::Camera::main()->fieldOfView, 65.0f);
    EXPECT_EQ(SessionManager::instance(), session) << "the session manager survives the load";
    EXPECT_TRUE(quiet());
}

TEST_F(SessionManagerTest, CameraFitFollowsTheAspectRatioWithinTheClamps) {
    struct Case {
        int width, height;
        float fieldOfView;
    };
    // The expected angle is 60 * 0.5625 * height / width, held between 60 and 65. For 1000 x 1900
    // that is 64.125; for 1000 x 1926 it is 65.0025, which is cut to 65.
    const Case cases[] = {
        {1080, 1920, 60.0f},                  // 9:16 keeps the base value
        {1080, 2400, 65.0f},                  // 9:20 would need 75
        {1536, 2048, 60.0f},                  // 3:4 would need 45
        {1000, 1900, 60.0f * 0.5625f * 1.9f}, // between the clamps
        {1000, 1926, 65.0f},                  // narrower than about 0.519
    };
    engine::Camera& camera = addMainCamera();
    SessionManager& session = GameObject::create("Session").addComponent<SessionManager>();
    for (const Case& c : cases) {
        engine::Screen::setSize(c.width, c.height);
        session.AdaptCameraToDevice();
        EXPECT_NEAR(camera.fieldOfView, c.fieldOfView, 1e-4f) << c.width << " x " << c.height;
    }
}

TEST_F(SessionManagerTest, ProgressionEventsNeedTheSdkSwitchTheDesignEventDoesNot) {
    GroomRequestModel request;
    request.groomName = "Lion cut";
    request.petID = 2;
    for (const bool useSdk : {false, true}) {
        // Removing the file makes the counts below hold for one pass alone.
        std::filesystem::remove(engine::Analytics::file());
        SessionManager& session = GameObject::create("Session").addComponent<SessionManager>();
        session.shouldUseSDK = useSdk;
        session.LogGameStarted(3);
        session.LogGameEnded(3, true, 42);
        session.LogGameEnded(3, false, 1);
        session.LogGroomingFinishedEvent("finished_grooming", request, 0.75f);
        session.LogAdEvent(engine::AdType::Rewarded);

        const auto recorded = events();
        // Five calls are logged. Without the switch only the design event remains; with it the
        // three progression events join. The ad event adds no record in either pass.
        ASSERT_EQ(recorded.size(), useSdk ? 4u : 1u);
        if (useSdk) {
            // A start event carries no score of its own and is recorded with -1.
            const std::pair<const char*, int> expected[] = {{"Start", -1}, {"Complete", 42}, {"Fail", 1}};
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(recorded[i]["event"], "progression");
                EXPECT_EQ(recorded[i]["status"], expected[i].first);
                EXPECT_EQ(recorded[i]["level"], "level_3");
                EXPECT_EQ(recorded[i]["subLevel"], "");
                EXPECT_EQ(recorded[i]["score"], expected[i].second);
            }
        }
        const nlohmann::ordered_json& design = recorded.back();
        EXPECT_EQ(design["event"], "design");
        EXPECT_EQ(design["id"], "finished_grooming");
        EXPECT_EQ(design["value"], 0.0);
        // Comparing the dumped text also fixes the order of the fields. 0.75 is exact in binary,
        // so it prints without extra digits.
        EXPECT_EQ(design["fields"].dump(), R"({"pet_id":2,"groom_name":"Lion cut","score":0.75})");
        // The session goes before the next pass creates another, so two never exist side by side.
        engine::Object::destroyImmediate(session.gameObject());
    }
}

TEST_F(SessionManagerTest, QuitStoresFirstGameAndKeepsTheRegistration) {
    SessionManager& session = GameObject::create("Session").addComponent<SessionManager>();
    app().quit();
    app().run();
    EXPECT_TRUE(engine::Preferences::hasKey("first_game"));
    // The fallback of -1 differs from the stored 0, so a missing key cannot pass for the real
    // value.
    EXPECT_EQ(engine::Preferences::getInt("first_game", -1), 0);
    session.gameObject().setActive(false);
    EXPECT_EQ(SessionManager::instance(), &session) << "the own quit step leaves the registration";
}

} // namespace
