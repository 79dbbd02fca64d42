#include "support/TestWorld.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

/// A virtual X display of the test's own, so the pointer it moves meets no other test's windows.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(pipeFds[0]);
            const std::string fd = std::to_string(pipeFds[1]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        // The server writes its display number once it accepts clients.
        char number[16] = {};
        const ssize_t got = read(pipeFds[0], number, sizeof number - 1);
        close(pipeFds[0]);
        if (got > 0) {
            name_ = ":" + std::string(number, static_cast<std::size_t>(got));
            name_.erase(name_.find_last_not_of("\n") + 1);
        }
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// The display's name (":N"); empty when no server started.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

/// The game in a real window on `display`, with its output in a file.
class WindowedGame {
public:
    WindowedGame(const std::string& display, const plumo::test::TempDir& data,
                 const std::filesystem::path& frames)
        : log_(data.path() / "game.log") {
        const std::string program = std::string(PLUMO_BIN_DIR) + "/grooming-shop";
        const std::string dataDir = data.path().string();
        const std::string captureDir = frames.string();
        pid_ = fork();
        if (pid_ == 0) {
            const int out = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            setenv("DISPLAY", display.c_str(), 1);
            execl(program.c_str(), program.c_str(), "--data-dir", dataDir.c_str(), "--capture-dir",
                  captureDir.c_str(), "--frames", "20000", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~WindowedGame() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    WindowedGame(const WindowedGame&) = delete;
    WindowedGame& operator=(const WindowedGame&) = delete;

    std::string output() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path log_;
    pid_t pid_ = -1;
};

/// Runs an X pointer command of xdotool on `display`, tried again for a few seconds when it fails (on a
/// loaded machine a window search can fail while the window is being redrawn); false when it kept failing.
bool xdotool(const std::string& display, const std::string& arguments) {
    const std::string command = "DISPLAY=" + display + " xdotool " + arguments + " >/dev/null 2>&1";
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);;
         std::this_thread::sleep_for(std::chrono::milliseconds(200))) {
        if (std::system(command.c_str()) == 0) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
    }
}

/// Waits up to `seconds` for `condition`.
template <class F>
bool waitFor(F condition, int seconds) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms)) {
        if (condition()) {
            return true;
        }
    }
    return condition();
}

/// Whether a captured frame's name holds `part`.
bool captured(const std::filesystem::path& frames, const std::string& part) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(frames, ec)) {
        if (entry.path().filename().string().find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(WindowPlay, APlayerWashesThePetWithTheMouseInARealWindow) {
    if (std::system("command -v Xvfb xdotool >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs Xvfb and xdotool";
    }
    const VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    plumo::test::TempDir data;
    const auto frames = data.path() / "frames";
    WindowedGame game(display.name(), data, frames);
    ASSERT_TRUE(waitFor([&] { return captured(frames, "shop-request"); }, 30)) << game.output();

    // The window is 540 × 960 pixels; X coordinates count from its top left.
    const std::string window = "--sync --onlyvisible --name 'Grooming Shop'";
    const auto at = [&](float x, float yFromBottom) {
        return fmt::format("search {} mousemove --window %1 {} {}", window, static_cast<int>(540.0f * x),
                           static_cast<int>(960.0f * (1.0f - yFromBottom)));
    };
    ASSERT_TRUE(xdotool(display.name(), at(0.5f, 0.12f) + " click 1")) << "TAP TO START";
    ASSERT_TRUE(waitFor([&] { return captured(frames, "Wash_start"); }, 20)) << game.output();

    // Hold the button over the pet and scrub to and fro until the step's target is reached.
    ASSERT_TRUE(xdotool(display.name(), at(0.5f, 0.45f) + " mousedown 1"));
    const bool washed = waitFor(
        [&, right = false]() mutable {
            right = !right;
            xdotool(display.name(), at(right ? 0.56f : 0.44f, 0.45f));
            return captured(frames, "Wash_end");
        },
        20);
    xdotool(display.name(), "mouseup 1");
    ASSERT_TRUE(washed) << game.output();

    ASSERT_TRUE(xdotool(display.name(), at(0.5f, 0.1f) + " click 1")) << "DONE";
    EXPECT_TRUE(
        waitFor([&] { return game.output().find("Clean up element: Wash") != std::string::npos; }, 10))
        << game.output();
}

} // namespace
