/*
 * Checks the command-line behaviour of grooming-shop and plumo-bench by running them and comparing
 * exit status and output. Status 0 stands for a finished run, 1 for a run that could not save, and
 * 2, together with a usage text, for options that were refused. Each grooming-shop test makes its
 * own temporary folder, so no saved state passes from one test to the next.
 */
#include "support/Process.h"
#include "support/TestWorld.h"

#include <cstdlib>
#include <gtest/gtest.h>

using plumo::test::runProgram;

namespace {

TEST(GroomingShopApp, HeadlessRunOfFramesExitsCleanly) {
    plumo::test::TempDir data;
    const auto r =
        runProgram("grooming-shop", {"--headless", "--frames", "120", "--data-dir", data.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Main scene loaded."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Grooming Shop stopped."), std::string::npos) << r.output;
}

TEST(GroomingShopApp, BadOptionsPrintUsageAndExitWithStatus2) {
    plumo::test::TempDir data;
    // The path "file" is named here before it exists. It is created below, ahead of the first run,
    // as a regular file, so it cannot serve as the data or capture folder.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--frames", "0"},
        {"--frames", "many"},
        {"--fixed-step", "-1"},
        {"--seed", "-4"},
        {"--data-dir", (data.path() / "file").string(), "--frames", "1"},
        {"--fixed-step", "nan"},
        {"--fixed-step", "inf"},
        {"--data-dir", ""},
        {"--days", "0"},
        {"--capture-dir", (data.path() / "file").string(), "--frames", "1"},
    };
    std::FILE* f = std::fopen((data.path() / "file").c_str(), "w");
    std::fclose(f);
    for (const auto& args : cases) {
        const auto r = runProgram("grooming-shop", args);
        // The first argument is printed with a failure to tell the cases apart, so a case must not
        // be an empty list.
        EXPECT_EQ(r.exitCode, 2) << args[0] << ": " << r.output;
        EXPECT_NE(r.output.find("Usage:"), std::string::npos) << args[0] << ": " << r.output;
    }
}

TEST(GroomingShopApp, AHeadlessRunThatCannotSaveExitsWithAFailure) {
    plumo::test::TempDir data;
    const auto file = data.path() / "file";
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
    // The data folder comes from the environment here, so nothing checks it before the game runs.
    ::setenv("GROOMING_SHOP_DATA_DIR", file.c_str(), 1);
    // The variable has to be set before the child starts, and it is removed straight after the run
    // so that later tests in this process do not pass it on.
    const auto r = runProgram("grooming-shop", {"--headless", "--frames", "60"});
    ::unsetenv("GROOMING_SHOP_DATA_DIR");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("error: the game could not be saved"), std::string::npos) << r.output;
}

TEST(PlumoBenchApp, BadOptionsPrintUsageAndExitWithStatus2) {
    const std::vector<std::vector<std::string>> cases = {{"--bogus"}, {"--frames", "0"}, {"--vertices", "x"}};
    for (const auto& args : cases) {
        const auto r = runProgram("plumo-bench", args);
        EXPECT_EQ(r.exitCode, 2) << args[0] << ": " << r.output;
        EXPECT_NE(r.output.find("Usage:"), std::string::npos) << args[0] << ": " << r.output;
    }
}

} // namespace
