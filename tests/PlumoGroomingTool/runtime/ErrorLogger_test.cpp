/*
 * Checks the fixed messages of the logger, their levels, and that the missing-camera error depends
 * on the environment it is raised in. The fixture-based test raises the messages in a test world
 * and searches the captured log, while the plain test makes the same camera call without that
 * world.
 */
#include "PlumoGroomingTool/runtime/DuplicateCleaner.h"
#include "PlumoGroomingTool/runtime/ErrorLogger.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace PlumoGroomingTool {
namespace {

class ErrorLoggerTest : public plumo::test::TestWorld {};

TEST_F(ErrorLoggerTest, FixedMessagesAtTheirLevels) {
    ErrorLogger::logNoColliders();
    ErrorLogger::logRemoveFurCreator();
    ErrorLogger::logNoCurvesFound();
    ErrorLogger::logNoCamera();
    ErrorLogger::logMeshDistortionUponBuilds();
    using engine::LogLevel;
    // Five calls leave four entries, and the four texts below are all different, so one of the
    // calls adds nothing.
    ASSERT_EQ(log.entries().size(), 4u);
    EXPECT_TRUE(
        log.contains(LogLevel::Info, "Please assign all collider slots. Collision detection disabled."));
    EXPECT_TRUE(log.contains(LogLevel::Warning,
                             "Plumo: Please remove the FurCreator scripts in final builds to "
                             "avoid allocating extra memory."));
    EXPECT_TRUE(log.contains(LogLevel::Info, "Plumo error: The Alembic object dit not contain any curves."));
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "Plumo error: Could not find a Main Camera in your scene. Please assign one in "
                             "FurRenderer->Lod Camera, or add the MainCamera tag to you camera."));
    // Runs after the log checks, so it cannot affect the count of four.
    DuplicateCleaner::checkDuplicates();
    EXPECT_EQ(DuplicateCleaner::doDuplicateCheck(), 0);
}

TEST(ErrorLogger, NoCameraIsSilentWhenNotPlaying) {
    // The capture must exist before the call, or an entry would go unrecorded.
    engine::LogCapture log;
    ErrorLogger::logNoCamera();
    EXPECT_TRUE(log.entries().empty());
}

} // namespace
} // namespace PlumoGroomingTool
