/*
 * Sends each log entry to stderr and to the registered sinks, under one mutex that also guards the
 * settings. Entries reach sinks in the order the sinks were added. The mutex is held while sinks
 * run, so a sink must not call back into the log.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextId = 1;
    bool stderrEnabled = true;
    LogLevel stderrLevel = LogLevel::Info;
};

LogState& state() {
    static LogState s;
    return s;
}

const char* prefix(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "";
    case LogLevel::Warning:
        return "warning: ";
    case LogLevel::Error:
        return "error: ";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

} // namespace

void Log::write(LogLevel level, std::string_view text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    LogEntry entry{level, std::string(text)};
    // Relies on the enumerators being declared in rising severity: at level Warning, Info is
    // dropped while Warning and Error are printed.
    if (s.stderrEnabled && level >= s.stderrLevel) {
        std::fprintf(stderr, "%s%s\n", prefix(level), entry.text.c_str());
    }
    for (auto& [id, sink] : s.sinks) {
        sink(entry);
    }
}

int Log::addSink(Sink sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.emplace_back(s.nextId, std::move(sink));
    return s.nextId++;
}

void Log::removeSink(int id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const auto& entry) { return entry.first == id; });
}

void Log::setStderrEnabled(bool enabled) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.stderrEnabled = enabled;
}

void Log::setStderrLevel(LogLevel level) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.stderrLevel = level;
}

// The sink holds `this`, so the object must stay in place. `entries_` is declared before `sinkId_`
// and therefore exists before the first entry can arrive.
LogCapture::LogCapture() : sinkId_(Log::addSink([this](const LogEntry& e) { entries_.push_back(e); })) {}

LogCapture::~LogCapture() {
    // Waits for the log's mutex, so no write is still using `entries_` when it is destroyed.
    Log::removeSink(sinkId_);
}

bool LogCapture::contains(std::string_view text) const {
    return count(text) > 0;
}

bool LogCapture::contains(LogLevel level, std::string_view text) const {
    for (const auto& e : entries_) {
        if (e.level == level && e.text == text) {
            return true;
        }
    }
    return false;
}

int LogCapture::count(std::string_view text) const {
    int n = 0;
    for (const auto& e : entries_) {
        // Compares whole texts: "disk full" does not count an entry reading "disk full again".
        n += e.text == text ? 1 : 0;
    }
    return n;
}

} // namespace engine
