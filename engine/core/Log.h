#pragma once

#include <fmt/format.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

/// The engine log. Game and fur code reports failures here with exact texts instead of throwing.
class Log {
public:
    static void info(std::string_view text) { write(LogLevel::Info, text); }
    static void warning(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }
    static void write(LogLevel level, std::string_view text);

    /// Sinks receive every entry; the stderr sink is on by default (`setStderrEnabled`).
    using Sink = std::function<void(const LogEntry&)>;
    static int addSink(Sink sink);
    static void removeSink(int id);
    static void setStderrEnabled(bool enabled);
    /// Entries below this level do not reach stderr (sinks still see them).
    static void setStderrLevel(LogLevel level);
};

/// Captures every log entry written while it lives (tests compare the specified texts).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& entries() const { return entries_; }
    bool contains(std::string_view text) const;
    bool contains(LogLevel level, std::string_view text) const;
    int count(std::string_view text) const;
    void clear() { entries_.clear(); }

private:
    std::vector<LogEntry> entries_;
    int sinkId_;
};

} // namespace engine
