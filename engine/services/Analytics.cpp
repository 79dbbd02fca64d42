/*
 * Writes game events as timestamped JSON lines to a local file and to the log. The public event
 * methods only build a JSON object; record then checks that the client is initialised, adds the
 * time and does the writing. One mutex guards the state, and record holds it while writing, so
 * lines from different threads cannot mix. The two "reported" flags limit each warning to once
 * until shutdown resets them.
 */
#include "engine/services/Analytics.h"

#include "engine/core/Log.h"
#include "engine/storage/DataFolder.h"

#include <chrono>
#include <fmt/chrono.h>
#include <fstream>
#include <mutex>
#include <string>

namespace engine {
namespace {

struct State {
    std::mutex mutex;
    bool initialized = false;
    bool droppedReported = false;
    bool writeFailureReported = false;
};

State& state() {
    static State s;
    return s;
}

std::string_view statusName(LevelStatus status) {
    switch (status) {
    case LevelStatus::Start:
        return "Start";
    case LevelStatus::Complete:
        return "Complete";
    case LevelStatus::Fail:
        return "Fail";
    }
    return "Unknown";
}

/// Appends `event` (with the time) as one line to the events file and logs it.
void record(nlohmann::ordered_json event) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.initialized) {
        if (!s.droppedReported) {
            s.droppedReported = true;
            Log::warning("Analytics: the client is not initialised; events are dropped.");
        }
        return;
    }
    // Cutting to milliseconds limits the printed fraction to three digits; the system clock
    // formats as UTC, hence the Z.
    const auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    nlohmann::ordered_json line{{"time", fmt::format("{:%FT%T}Z", now)}};
    // The ordered object keeps insertion order, so the time comes first and the event's fields
    // follow in theirs.
    line.update(event);
    // An indent of -1 keeps the event on one line, and line breaks inside strings are escaped.
    // Invalid UTF-8 is replaced, where the default handler would throw.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    Log::info(fmt::format("Analytics event: {}", text));

    const std::filesystem::path file = Analytics::file();
    // The file is opened anew for each event, so a changed data folder or a deleted file is picked
    // up by the next one.
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << text << '\n';
    // Flushing first makes a failed write show in the stream's state, so the check below covers
    // both opening and writing.
    out.flush();
    if (!out && !s.writeFailureReported) {
        s.writeFailureReported = true;
        Log::warning(fmt::format("Analytics: cannot append to {}; events are only logged.", file.string()));
    }
}

} // namespace

void Analytics::initialize() {
    State& s = state();
    {
        // The inner scope releases the lock before the path is looked up and logged.
        std::lock_guard lock(s.mutex);
        s.initialized = true;
    }
    Log::info(fmt::format("Analytics: initialised, events go to {}.", file().string()));
}

bool Analytics::isInitialized() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.initialized;
}

void Analytics::shutdown() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.initialized = false;
    s.droppedReported = false;
    s.writeFailureReported = false;
}

void Analytics::progressionEvent(LevelStatus status, std::string_view level, std::string_view subLevel,
                                 int score) {
    record({{"event", "progression"},
            {"status", statusName(status)},
            {"level", level},
            {"subLevel", subLevel},
            {"score", score}});
}

void Analytics::designEvent(std::string_view eventId, const nlohmann::ordered_json& fields, float value) {
    // Works on a copy, since the caller's fields are const and may have to be replaced.
    nlohmann::ordered_json object = fields;
    if (!object.is_object()) {
        Log::warning(fmt::format(
            "Analytics: the fields of design event \"{}\" are not an object; sent empty.", eventId));
        object = nlohmann::ordered_json::object();
    }
    record({{"event", "design"}, {"id", eventId}, {"fields", std::move(object)}, {"value", value}});
}

std::filesystem::path Analytics::file() {
    return DataFolder::file(fileName);
}

} // namespace engine
