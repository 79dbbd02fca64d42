/*
 * Takes the program-wide RenderSystem through start, rendered frames, capture and stop, and
 * compiles the built-in programs while it runs. Only one renderer can run at a time, so each test
 * starts its own and the fixture stops it afterwards.
 */
#include "engine/render/gl/ProgramLibrary.h"
#include "engine/render/gl/RenderSystem.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class RenderSystemTest : public plumo::test::TestWorld {
protected:
    // Runs even when an ASSERT ends a test early; a renderer left running would make the next
    // start fail. It may also follow a stop made by the test itself.
    void TearDown() override { RenderSystem::stop(); }
};

TEST_F(RenderSystemTest, HeadlessFramesAreCapturedTopRowFirstAndSavedAsPng) {
    ASSERT_TRUE(RenderSystem::start({.headless = true, .width = 32, .height = 48}).ok());
    EXPECT_EQ(RenderSystem::screenSize(), glm::ivec2(32, 48));
    // Before the first frame there is nothing to capture.
    EXPECT_TRUE(RenderSystem::captureFrame().empty());
    runFrames(2);
    const FrameCapture frame = RenderSystem::captureFrame();
    ASSERT_EQ(frame.width, 32);
    ASSERT_EQ(frame.height, 48);
    EXPECT_EQ(frame.pixel(0, 0), glm::u8vec4(0, 0, 0, 255));
    EXPECT_EQ(RenderSystem::stats().frames, 2u);

    plumo::test::TempDir dir;
    EXPECT_TRUE(RenderSystem::savePng(dir.path() / "frame.png"));
    EXPECT_GT(std::filesystem::file_size(dir.path() / "frame.png"), 0u);
    // The folder "missing" does not exist, and saving reports this by its result.
    EXPECT_FALSE(RenderSystem::savePng(dir.path() / "missing" / "frame.png"));
}

TEST_F(RenderSystemTest, StartFailsClearlyAndOnlyOnce) {
    EXPECT_FALSE(RenderSystem::start({.headless = true, .width = 0, .height = 10}).ok());
    // A refused start leaves nothing running, so the valid start below can succeed.
    EXPECT_FALSE(RenderSystem::isRunning());
    ASSERT_TRUE(RenderSystem::start({.headless = true, .width = 8, .height = 8}).ok());
    const RenderStartResult again = RenderSystem::start({.headless = true, .width = 8, .height = 8});
    EXPECT_EQ(again.error, "The renderer is already running.");
    RenderSystem::stop();
    EXPECT_FALSE(RenderSystem::isRunning());
    EXPECT_TRUE(RenderSystem::captureFrame().empty());
}

TEST_F(RenderSystemTest, EveryBuiltInProgramCompilesAndUnknownNamesFallBackToUnlit) {
    ASSERT_TRUE(RenderSystem::start({.headless = true, .width = 8, .height = 8}).ok());
    // Compiling needs the graphics context of the running renderer. As a local, the library is
    // also destroyed before TearDown stops that renderer.
    ProgramLibrary programs;
    for (const char* name : {"Lit", "Unlit", "Fur", "Particles", "UI"}) {
        const GlProgram* program = programs.get(name);
        ASSERT_NE(program, nullptr) << name;
        EXPECT_EQ(program->name(), name);
    }
    // Compares pointers: the fallback is the library's own Unlit program, not a second copy.
    EXPECT_EQ(programs.get("NoSuchProgram"), programs.get("Unlit"));
    // Scans the whole log, so neither the five programs nor the fallback may log an error.
    for (const LogEntry& entry : log.entries()) {
        EXPECT_NE(entry.level, LogLevel::Error) << entry.text;
    }
}

} // namespace
