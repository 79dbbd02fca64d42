/*
 * Provides temporary folders and a headless application stepped by hand.
 */
#include "support/TestWorld.h"

#include "engine/core/Time.h"

#include <atomic>
#include <random>

namespace plumo::test {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    // The counter separates folders within one process, the random number those of parallel
    // processes.
    path_ = std::filesystem::temp_directory_path() /
            ("plumo-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing from the destructor.
    std::filesystem::remove_all(path_, ec);
}

TestWorld::TestWorld(float frameStep) {
    engine::ApplicationConfig config;
    config.headless = true;
    config.fixedFrameStep = frameStep;
    engine::Log::setStderrLevel(engine::LogLevel::Warning);
    app_ = std::make_unique<engine::Application>(config);
}

TestWorld::~TestWorld() {
    app_.reset();
}

void TestWorld::runSeconds(float seconds) {
    // The small slack absorbs float rounding, which could otherwise cost an extra frame.
    const float end = engine::Time::time() + seconds - 1e-5f;
    while (engine::Time::time() < end) {
        app_->runFrame();
    }
}

} // namespace plumo::test
