/*
 * Runs the grooming-shop and plumo-bench programs and judges them from outside, by exit status and
 * printed output. The tests pin three statuses: 0 for a normal run, 1 for a headless run that
 * could not save, 2 with a usage text for options that cannot be used. One test also compares the
 * last pictures of two runs, one on each compute device, which pass from program to test as PNG
 * files. Each grooming-shop test works in a temporary folder of its own, so saves do not carry
 * over between tests.
 */
#include "engine/assets/ImageLoader.h"
#include "engine/render/Texture2D.h"
#include "support/ComputeDevices.h"
#include "support/Process.h"
#include "support/TestWorld.h"

#include <algorithm>
#include <cstdlib>
#include <glm/common.hpp>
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
    // The not-a-number and infinite values have rows of their own because they parse as
    // floating-point numbers. A not-a-number also compares false with both ends of a range, so a
    // check for "too small or too large" alone would let it pass.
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
        {"--compute", "fast"},
        {"--render-scale", "0.1"},
        {"--render-scale", "nan"},
        {"--fur-density", "0"},
        {"--fur-density", "1.5"},
        {"--fur-density", "nan"},
        {"--fur-density", "thick"},
    };
    // Two rows above name this path as a folder. It has to exist as an ordinary file before the
    // loop starts, or the program could simply create the folder and run.
    std::FILE* f = std::fopen((data.path() / "file").c_str(), "w");
    std::fclose(f);
    for (const auto& args : cases) {
        const auto r = runProgram("grooming-shop", args);
        EXPECT_EQ(r.exitCode, 2) << args[0] << ": " << r.output;
        EXPECT_NE(r.output.find("Usage:"), std::string::npos) << args[0] << ": " << r.output;
    }
}

TEST(GroomingShopApp, TheGlComputeDeviceDrawsTheSameShopAsTheCpuDevice) {
    std::string why;
    // Without a GL compute context there is nothing to compare, so the test is skipped with the
    // reason instead of failing.
    if (!plumo::test::openComputeContext(why)) {
        GTEST_SKIP() << why;
    }
    plumo::test::TempDir data;
    std::vector<std::shared_ptr<engine::Texture2D>> frames;
    // The device name also names the picture and the data folder, so the second run does not start
    // from the first one's save. The order matters below: frames[0] is the CPU picture and
    // frames[1] the GL one.
    for (const std::string device : {"cpu", "gl"}) {
        const auto png = data.path() / (device + ".png");
        const auto r =
            runProgram("grooming-shop", {"--headless", "--frames", "120", "--compute", device, "--data-dir",
                                         (data.path() / device).string(), "--screenshot", png.string()});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        // If the program fell back to the CPU, the test would compare two CPU pictures and pass,
        // so the report must name the device that was asked for.
        EXPECT_NE(r.output.find("Compute device: " + device + " (--compute asks for " + device),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
        auto image = engine::ImageLoader::loadPng(png);
        ASSERT_TRUE(image) << image.error();
        frames.push_back(image.value());
    }
    ASSERT_EQ(frames[0]->width(), frames[1]->width());
    const auto cpu = frames[0]->getPixels();
    const auto gl = frames[1]->getPixels();
    // Equal widths and equal pixel counts also mean equal heights, so index i is the same pixel in
    // both pictures.
    ASSERT_EQ(cpu.size(), gl.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < cpu.size(); ++i) {
        const glm::vec4 d = glm::abs(cpu[i] - gl[i]);
        // A pixel counts once when its worst colour channel is off by more than 8 of 255 levels;
        // alpha is ignored. A difference of 20 in red alone counts, one of 5 in all three channels
        // does not.
        differing += std::max({d.r, d.g, d.b}) > 8.0f / 255.0f;
    }
    // Fewer than one pixel in a thousand may differ, which leaves room for rounding differences
    // between the devices.
    EXPECT_LT(static_cast<double>(differing) / static_cast<double>(cpu.size()), 0.001);
}

TEST(GroomingShopApp, AHeadlessRunThatCannotSaveExitsWithAFailure) {
    plumo::test::TempDir data;
    const auto file = data.path() / "file";
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
    struct Case {
        std::vector<std::string> args;
        const char* dataDirVariable; // nothing checks the variable's folder before the game runs
        const char* message;
    };
    const Case cases[] = {
        // Three frames end before the save is loaded: only the preferences were to be written.
        {{"--frames", "3"}, file.c_str(), "error: the preferences could not be saved"},
        {{"--frames", "60"}, file.c_str(), "error: the game could not be saved"},
        // A folder that takes no files.
        {{"--frames", "3", "--data-dir", "/proc/self"}, nullptr, "error: the preferences could not be saved"},
    };
    for (const Case& c : cases) {
        // The variable belongs to the whole test process, so it is removed again after the run;
        // otherwise the last case and later tests would inherit it.
        if (c.dataDirVariable) {
            ::setenv("GROOMING_SHOP_DATA_DIR", c.dataDirVariable, 1);
        }
        auto args = c.args;
        // The option goes into a copy, so c.args[1] in the messages below is still the frame count
        // of the case.
        args.insert(args.begin(), "--headless");
        const auto r = runProgram("grooming-shop", args);
        ::unsetenv("GROOMING_SHOP_DATA_DIR");
        // Status 1 tells a failed save from a rejected option, which gives 2.
        EXPECT_EQ(r.exitCode, 1) << c.args[1] << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args[1] << ": " << r.output;
    }
}

TEST(PlumoBenchApp, BadOptionsPrintUsageAndExitWithStatus2) {
    const std::vector<std::vector<std::string>> cases = {{"--bogus"},
                                                         {"--frames", "0"},
                                                         {"--vertices", "x"},
                                                         {"--render-scale", "1.5"},
                                                         {"--fur-density", "-0.5"},
                                                         {"--fur-density", "inf"}};
    for (const auto& args : cases) {
        const auto r = runProgram("plumo-bench", args);
        EXPECT_EQ(r.exitCode, 2) << args[0] << ": " << r.output;
        EXPECT_NE(r.output.find("Usage:"), std::string::npos) << args[0] << ": " << r.output;
    }
}

} // namespace
