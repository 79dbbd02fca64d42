#include "PlumoGroomingTool/Version.h"
#include "support/Process.h"

#include <gtest/gtest.h>

namespace {

TEST(Apps, EveryAppPrintsTheProjectVersion) {
    for (const std::string app : {"grooming-shop", "plumo-bench", "plumo-view", "plumo-hair"}) {
        const auto r = plumo::test::runProgram(app, {"--version"});
        EXPECT_EQ(r.exitCode, 0) << app;
        EXPECT_EQ(r.output, app + " " + PLUMO_VERSION + "\n");
    }
}

} // namespace
