#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

namespace engine {

/// Progress of a level as reported to analytics.
enum class LevelStatus { Start = 1, Complete = 2, Fail = 3 };

/// The analytics client, kept local: each event is one JSON line appended to `analytics.jsonl` in the data
/// folder and written to the log at info level. Nothing waits on delivery.
///
/// Events sent before `initialize` are dropped; the first one is reported with a warning.
class Analytics {
public:
    /// The events file inside the data folder.
    static constexpr std::string_view fileName = "analytics.jsonl";

    static void initialize();
    static bool isInitialized();
    /// Back to the uninitialised state (the warning about dropped events is given again).
    static void shutdown();

    /// A level started, completed or failed: {"event":"progression","status":"Start",...}.
    static void progressionEvent(LevelStatus status, std::string_view level, std::string_view subLevel,
                                 int score);
    /// A named design event with its fields in order and a value: {"event":"design","id":...}. Fields that
    /// are not a JSON object are reported and sent as an empty object.
    static void designEvent(std::string_view eventId, const nlohmann::ordered_json& fields, float value);

    /// The events file in the data folder in effect.
    static std::filesystem::path file();
};

} // namespace engine
