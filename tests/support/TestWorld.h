#pragma once

#include "engine/core/Application.h"
#include "engine/core/Log.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace plumo::test {

/// A temporary folder removed with its contents when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// A headless application that runs frames at a fixed step, with the log captured.
class TestWorld : public ::testing::Test {
protected:
    explicit TestWorld(float frameStep = 1.0f / 60.0f);
    ~TestWorld() override;

    engine::Application& app() { return *app_; }
    void runFrames(int count) { app_->runFrames(count); }
    /// Runs frames until at least `seconds` of game time passed.
    void runSeconds(float seconds);

    engine::LogCapture log;

private:
    std::unique_ptr<engine::Application> app_;
};

} // namespace plumo::test
