/*
 * Runs the program named after each directory in apps, and compares its whole output, so a banner,
 * a warning or a missing final newline fails as surely as a wrong version.
 */
#include "PlumoGroomingTool/Version.h"
#include "support/Process.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(Apps, EveryAppPrintsTheProjectVersion) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(PLUMO_SOURCE_DIR) + "/apps")) {
        if (!entry.is_directory()) {
            continue;
        }
        const std::string app = entry.path().filename().string();
        const auto r = plumo::test::runProgram(app, {"--version"});
        EXPECT_EQ(r.exitCode, 0) << app;
        EXPECT_EQ(r.output, app + " " + PLUMO_VERSION + "\n");
    }
}

} // namespace
