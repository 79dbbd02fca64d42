/*
 * Runs the analytics and social SDK services against a temporary data folder, a captured log and
 * environment variables. Events sent through Publisher are read back from the file as one JSON
 * object per line and compared with the log, which must never show the identifiers in full. Both
 * services keep state outside the fixture, so it shuts them down before and after each test.
 * Analytics must be initialised before an event is sent, or the event is lost.
 */
#include "engine/core/Log.h"
#include "engine/services/Analytics.h"
#include "engine/services/Publisher.h"
#include "engine/services/SocialSdk.h"
#include "engine/storage/DataFolder.h"
#include "support/TestWorld.h"

#include <cstdlib>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Both are well formed, 15 decimal digits and 32 hexadecimal ones, so neither format warning
// applies to them.
constexpr const char* kAppId = "731904512866420";
constexpr const char* kToken = "9f3c2a7be41d08c65a9e7f1b2d4c6e80";

/// An empty data folder, a captured log and services that start uninitialised.
class Services : public ::testing::Test {
protected:
    void SetUp() override {
        DataFolder::set(folder.path());
        // The last argument, 1, replaces a value already set in the environment, so the results
        // don't depend on the machine. setenv reads up to a null character, so the variable names
        // have to be null-terminated.
        setenv(SocialSdkSettings::appIdVariable.data(), kAppId, 1);
        setenv(SocialSdkSettings::clientTokenVariable.data(), kToken, 1);
        SocialSdk::shutdown();
        Analytics::shutdown();
    }
    void TearDown() override {
        SocialSdk::shutdown();
        Analytics::shutdown();
        unsetenv(SocialSdkSettings::appIdVariable.data());
        unsetenv(SocialSdkSettings::clientTokenVariable.data());
        DataFolder::set({});
    }

    // A file that can't be opened gives an empty string, the same as an empty file.
    std::string fileText() const {
        std::ifstream in(folder.path() / Analytics::fileName);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Parses each line on its own, so an event spread over several lines throws and fails the
    // test. The ordered type keeps the keys as they stand in the file, which the comparisons of
    // dumped text rely on.
    std::vector<nlohmann::ordered_json> fileEvents() const {
        std::vector<nlohmann::ordered_json> events;
        std::istringstream lines(fileText());
        for (std::string line; std::getline(lines, line);) {
            events.push_back(nlohmann::ordered_json::parse(line));
        }
        return events;
    }
    std::string logText() const {
        std::string text;
        for (const LogEntry& entry : log.entries()) {
            text += entry.text + "\n";
        }
        return text;
    }

    // GoogleTest builds a new fixture object for each test, so the folder and the captured log
    // start fresh every time.
    plumo::test::TempDir folder;
    LogCapture log;
};

TEST_F(Services, EventsAreAppendedAsJsonLinesAndTheIdentifiersNeverAppear) {
    const SocialSdkSettings settings = SocialSdk::settings();
    // Asserted first because the searches for the identifiers below prove something only if the
    // SDK really received them.
    ASSERT_EQ(settings.appId, kAppId);
    SocialSdk::initialize(settings.appId, settings.clientToken);
    Analytics::initialize();
    EXPECT_TRUE(SocialSdk::isInitialized());
    EXPECT_EQ(SocialSdk::options().locale, "en_US");

    Publisher::newProgressionEvent(LevelStatus::Start, "level_3", "", -1);
    Publisher::newDesignEvent("finished_grooming", {{"pet_id", 2}, {"groom_name", "Poodle"}, {"score", 0.5f}},
                              0.0f);
    Publisher::newProgressionEvent(LevelStatus::Fail, "level_3", "", 4);
    // An array is not an object, so this event is still written, but with empty fields and a
    // warning.
    Publisher::newDesignEvent("broken", nlohmann::ordered_json::array({1, 2}), 1.0f);

    const auto events = fileEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0]["event"], "progression");
    EXPECT_EQ(events[0]["status"], "Start");
    EXPECT_EQ(events[0]["level"], "level_3");
    EXPECT_EQ(events[0]["subLevel"], "");
    EXPECT_EQ(events[0]["score"], -1);
    EXPECT_EQ(events[1]["event"], "design");
    EXPECT_EQ(events[1]["id"], "finished_grooming");
    // Comparing the text also checks the key order. 0.5f is exact in binary, so it prints as 0.5
    // even when widened to double.
    EXPECT_EQ(events[1]["fields"].dump(), R"({"pet_id":2,"groom_name":"Poodle","score":0.5})");
    EXPECT_EQ(events[1]["value"], 0.0);
    EXPECT_EQ(events[2]["status"], "Fail");
    EXPECT_EQ(events[2]["score"], 4);
    EXPECT_EQ(events[3]["fields"], nlohmann::ordered_json::object());
    EXPECT_TRUE(
        log.contains(LogLevel::Warning,
                     "Analytics: the fields of design event \"broken\" are not an object; sent empty."));
    for (const auto& event : events) {
        EXPECT_TRUE(event["time"].is_string());
        EXPECT_TRUE(log.contains(LogLevel::Info, "Analytics event: " + event.dump()));
    }

    // Shows that the token was reported in masked form, so the absence checks below don't pass
    // merely because nothing was logged.
    EXPECT_THAT(logText(), HasSubstr("client token ****6e80"));
    for (const std::string secret : {kAppId, kToken}) {
        EXPECT_THAT(logText(), Not(HasSubstr(secret)));
        EXPECT_THAT(fileText(), Not(HasSubstr(secret)));
    }
}

TEST_F(Services, EventsBeforeInitialisationAreDroppedWithOneWarning) {
    Publisher::newProgressionEvent(LevelStatus::Start, "level_1");
    Publisher::newDesignEvent("finished_grooming", nlohmann::ordered_json::object());
    // Two events were dropped, yet the warning must appear once.
    EXPECT_EQ(log.count("Analytics: the client is not initialised; events are dropped."), 1);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / Analytics::fileName));

    Analytics::initialize();
    Publisher::newProgressionEvent(LevelStatus::Complete, "level_1", "", 7);
    const auto events = fileEvents();
    // The events dropped earlier are not replayed, so the file holds just the one sent after
    // initialisation.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["status"], "Complete");
}

TEST_F(Services, ConfiguredIdentifiersReplaceTheEnvironmentAndBadOnesAreReportedWithoutTheirValue) {
    // The identifier has 5 digits instead of 15. The token does have 32 characters, so its warning
    // must come from the characters themselves and not from the length.
    SocialSdk::configure({"12345", "not-a-token-but-long-enough-zzzz"});
    const SocialSdkSettings settings = SocialSdk::settings();
    EXPECT_EQ(settings.appId, "12345");
    SocialSdk::initialize(settings.appId, settings.clientToken);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Social SDK: the app identifier is not a 15-digit number."));
    EXPECT_TRUE(
        log.contains(LogLevel::Warning, "Social SDK: the client token is not 32 hexadecimal digits."));
    EXPECT_THAT(logText(), Not(HasSubstr("12345")));
    // Looks for the start of the token, since a masked form may still show its last four
    // characters.
    EXPECT_THAT(logText(), Not(HasSubstr("not-a-token")));

    // Cleared so that the messages checked next can come only from the call with empty
    // identifiers.
    log.clear();
    SocialSdk::initialize("", "");
    EXPECT_THAT(logText(), HasSubstr("no app identifier is configured (set GROOMING_SHOP_SOCIAL_APP_ID"));
    // The token is a secret that never comes from the command line, as the game's --help says.
    EXPECT_THAT(logText(),
                HasSubstr("no client token is configured (set GROOMING_SHOP_SOCIAL_CLIENT_TOKEN in "
                          "the environment)"));
    // Missing identifiers are reported but don't keep the SDK from initialising.
    EXPECT_TRUE(SocialSdk::isInitialized());

    SocialSdk::shutdown();
    // Shutting down also discards the configured values, so the settings come from the environment
    // again.
    EXPECT_EQ(SocialSdk::settings().appId, kAppId);
}

TEST(SocialSdkMask, ShowsAtMostTheLastFourCharactersOfLongSecrets) {
    EXPECT_EQ(SocialSdk::mask(""), "(not set)");
    EXPECT_EQ(SocialSdk::mask("abc"), "(set)");
    // The boundary lies between 11 and 12 characters: at 12, four are shown and eight stay hidden.
    // The run of asterisks has the same length for 12 characters as for 32, so it doesn't give the
    // length away.
    EXPECT_EQ(SocialSdk::mask("12345678901"), "(set)");
    EXPECT_EQ(SocialSdk::mask("123456789012"), "****9012");
    EXPECT_EQ(SocialSdk::mask(kToken), "****6e80");
}

} // namespace
