#include "engine/assets/ImageLoader.h"
#include "engine/math/Rect.h"
#include "engine/render/Texture2D.h"
#include "engine/storage/Document.h"
#include "game/core/GameData.h"
#include "support/Process.h"
#include "support/TestWorld.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using plumo::test::runProgram;

/// The balance of a fresh install.
constexpr float kFreshMoney = 7.5f;
/// The share of a pet's picture that must change for a player to see a step's work.
constexpr float kSeenShare = 0.4f;

/// Runs the game headless with `arguments` and a fixed frame step in `data`; fails the test unless it ends
/// cleanly after `lines`, in order. The run's output.
std::string play(const plumo::test::TempDir& data, std::vector<std::string> arguments,
                 const std::vector<std::string>& lines) {
    arguments.insert(arguments.end(),
                     {"--headless", "--fixed-step", "0.1", "--data-dir", data.path().string()});
    const auto r = runProgram("grooming-shop", arguments);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::size_t at = 0;
    for (const std::string& line : lines) {
        at = r.output.find(line, at);
        EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\n" << r.output;
        if (at == std::string::npos) {
            return r.output;
        }
    }
    EXPECT_NE(r.output.find("Grooming Shop stopped.", at), std::string::npos) << r.output;
    return r.output;
}

/// The balance in the save file, or 0 (with a failure) without a readable save.
float savedMoney(const plumo::test::TempDir& data) {
    const auto save = engine::loadDocument(data.path() / "loc_gd_v2.dat", GameData::kDocumentType,
                                           GameData::kDocumentVersion);
    if (!save) {
        ADD_FAILURE() << "no save was written at quit";
        return 0.0f;
    }
    const auto game = GameData::FromDocument(save.value());
    EXPECT_TRUE(game) << "the save holds the game's data";
    return game ? game.value().money : 0.0f;
}

/// Grooming requests finished so far, as reported to analytics.
int finishedRequests(const plumo::test::TempDir& data) {
    std::ifstream in(data.path() / "analytics.jsonl");
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        count += line.find("\"finished_grooming\"") != std::string::npos ? 1 : 0;
    }
    return count;
}

TEST(AutoPlay, PlaysADayThroughPointerInputAndTheNextStartGoesOnFromTheSave) {
    plumo::test::TempDir data;
    // Day 1: one customer, whose pet is washed, dried, trimmed and painted; the customer pays and the day
    // ends before the frame limit.
    play(data, {"--autoplay", "--frames", "2000"},
         {"Main scene loaded.", "Clean up element: Wash", "Clean up element: Dry",
          "Clean up element: Scissors", "Select color: 0", "Clean up element: Brush",
          "Autoplay: day 1 finished"});
    EXPECT_EQ(finishedRequests(data), 1);
    const float afterFirstDay = savedMoney(data);
    EXPECT_GT(afterFirstDay, kFreshMoney) << "the customer's money was banked";

    // The next start opens day 2 from the save, and quitting keeps the balance.
    const auto frames = data.path() / "frames";
    play(data, {"--frames", "10", "--capture-dir", frames.string()}, {"Main scene loaded."});
    EXPECT_TRUE(std::filesystem::exists(frames / "001_day2_customer1_shop.png"));
    EXPECT_NEAR(savedMoney(data), afterFirstDay, 0.01f);
}

/// The first captured frame whose name holds every one of `parts`, loaded; null (with a failure) if none.
std::shared_ptr<engine::Texture2D> frame(const std::filesystem::path& folder,
                                         const std::vector<std::string>& parts) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        if (std::all_of(parts.begin(), parts.end(),
                        [&](const auto& p) { return name.find(p) != std::string::npos; })) {
            auto image = engine::ImageLoader::loadPng(file);
            EXPECT_TRUE(image) << name;
            return image ? image.value() : nullptr;
        }
    }
    ADD_FAILURE() << "no frame named with " << ::testing::PrintToString(parts);
    return nullptr;
}

/// Pixels within 0.08 of `colour` inside `area`, given in fractions of the image (origin at the bottom left).
int pixelsLike(const engine::Texture2D& image, const engine::Rect& area, const glm::vec3& colour) {
    int count = 0;
    const auto w = static_cast<float>(image.width());
    const auto h = static_cast<float>(image.height());
    for (int y = static_cast<int>(area.y * h); y < static_cast<int>((area.y + area.height) * h); ++y) {
        for (int x = static_cast<int>(area.x * w); x < static_cast<int>((area.x + area.width) * w); ++x) {
            count += glm::distance(glm::vec3(image.getPixel(x, y)), colour) < 0.08f ? 1 : 0;
        }
    }
    return count;
}

/// Mean and spread of the brightness of the pixels of `area` (fractions of the image, origin at the bottom
/// left), after taking out a white veil of strength `veil`.
glm::vec2 brightness(const engine::Texture2D& image, const engine::Rect& area, float veil = 0.0f) {
    const auto w = static_cast<float>(image.width());
    const auto h = static_cast<float>(image.height());
    std::vector<float> values;
    for (int y = static_cast<int>(area.y * h); y < static_cast<int>((area.y + area.height) * h); ++y) {
        for (int x = static_cast<int>(area.x * w); x < static_cast<int>((area.x + area.width) * w); ++x) {
            const float value = glm::dot(glm::vec3(image.getPixel(x, y)), glm::vec3(0.3f, 0.59f, 0.11f));
            values.push_back((value - veil) / (1.0f - veil));
        }
    }
    if (values.empty()) {
        return glm::vec2(0.0f);
    }
    float mean = 0.0f;
    for (float value : values) {
        mean += value / static_cast<float>(values.size());
    }
    float variance = 0.0f;
    for (float value : values) {
        variance += (value - mean) * (value - mean) / static_cast<float>(values.size());
    }
    return {mean, std::sqrt(variance)};
}

/// The share of the 12-pixel blocks of `area` that look clearly different at a step's end than at its start:
/// brighter or darker by 0.08 on average, or smoother or rougher by 0.04. A step's first frame is veiled by
/// its white fade-in, so the veil is measured on `wall` (a patch the step leaves alone) and taken out first.
/// Blocks, not single pixels: strands sway from frame to frame, which moves single pixels but hardly a
/// block's mean and spread.
float changedShare(const engine::Texture2D& start, const engine::Texture2D& end, const engine::Rect& area,
                   const engine::Rect& wall) {
    const float endWall = brightness(end, wall).x;
    const float veil =
        std::clamp((brightness(start, wall).x - endWall) / std::max(1.0f - endWall, 1e-3f), 0.0f, 0.9f);
    const float bw = 12.0f / static_cast<float>(start.width());
    const float bh = 12.0f / static_cast<float>(start.height());
    int changed = 0;
    int blocks = 0;
    for (float y = area.y; y + bh <= area.y + area.height; y += bh) {
        for (float x = area.x; x + bw <= area.x + area.width; x += bw) {
            const engine::Rect cell{x, y, bw, bh};
            const glm::vec2 difference = glm::abs(brightness(end, cell) - brightness(start, cell, veil));
            changed += difference.x > 0.08f || difference.y > 0.04f ? 1 : 0;
            ++blocks;
        }
    }
    return blocks > 0 ? static_cast<float>(changed) / static_cast<float>(blocks) : 0.0f;
}

TEST(AutoPlay, PlaysThreeDaysInOneProcessAndCapturesWhatAPlayerSees) {
    plumo::test::TempDir data;
    const auto frames = data.path() / "frames";
    const std::string output =
        // The captured steps are judged at the frame's full resolution, as a window draws them; a headless
        // run draws its 3D view smaller unless told.
        play(data, {"--autoplay", "--days", "3", "--capture-dir", frames.string(), "--render-scale", "1"},
             {"Main scene loaded."});
    // Each day ends in this process, and every day's takings stay in the till across NEXT DAY.
    std::size_t at = 0;
    float till = kFreshMoney;
    for (int day = 1; day <= 3; ++day) {
        const std::string line = fmt::format("Autoplay: day {} finished with ", day);
        at = output.find(line, at);
        ASSERT_NE(at, std::string::npos) << "day " << day << " did not end in this process\n" << output;
        const float now = std::stof(output.substr(at + line.size()));
        EXPECT_GT(now, till) << "day " << day << " kept the earlier days' money and added its own";
        till = now;
    }
    EXPECT_EQ(finishedRequests(data), 1 + 2 + 3) << "each day brings one customer more";
    EXPECT_NEAR(savedMoney(data), till, 0.01f) << "the save holds the till the game reported";

    // The request: the bubble with the picture of the look, over the shop.
    const auto request = frame(frames, {"_day1_customer1_shop-request"});
    ASSERT_TRUE(request);
    const engine::Rect picture{0.63f, 0.74f, 0.2f, 0.11f};
    EXPECT_GT(pixelsLike(*request, picture, {0.93f, 0.85f, 0.70f}) +
                  pixelsLike(*request, picture, {0.58f, 0.58f, 0.62f}) +
                  pixelsLike(*request, picture, {0.90f, 0.55f, 0.22f}),
              500)
        << "the pet's coat in the bubble's picture";
    // A finished step's sparkle glitters along the progress bar, never over the pet in the middle.
    const glm::vec3 sparkle{0.98f, 0.85f, 0.30f};
    for (const char* step : {"Wash_end", "Dry_end", "Brush_end"}) {
        const auto end = frame(frames, {"_day1_", step});
        ASSERT_TRUE(end);
        EXPECT_LT(pixelsLike(*end, {0.3f, 0.3f, 0.4f, 0.35f}, sparkle), 10) << step << ": over the pet";
        EXPECT_GT(pixelsLike(*end, {0.1f, 0.75f, 0.8f, 0.12f}, sparkle), 10) << step << ": along the bar";
    }
    // The steps change the coat where a player looks: drying turns the wet coat that hangs in clumps into a
    // fluffy one (the whole pet), the scissors leave a shorn patch where they cut (the chest, where the
    // player works). Unchanged, a swaying coat with the tool moving over it changes up to about a quarter
    // of its blocks; the steps' work changes over half of them.
    const engine::Rect wall{0.02f, 0.75f, 0.09f, 0.06f};
    const struct {
        const char* step;
        engine::Rect area;
    } changes[] = {{"Dry", {0.25f, 0.35f, 0.5f, 0.45f}}, {"Scissors", {0.35f, 0.44f, 0.3f, 0.16f}}};
    for (const auto& change : changes) {
        const auto start = frame(frames, {"_day1_", fmt::format("{}_start", change.step)});
        const auto end = frame(frames, {"_day1_", fmt::format("{}_end", change.step)});
        ASSERT_TRUE(start && end);
        EXPECT_GT(changedShare(*start, *end, change.area, wall), kSeenShare) << change.step;
    }
    // Coins fly with their gold "+X" texts.
    const auto coins = frame(frames, {"_day1_", "coins"});
    ASSERT_TRUE(coins);
    EXPECT_GT(pixelsLike(*coins, {0.0f, 0.0f, 1.0f, 1.0f}, {0.98f, 0.72f, 0.10f}), 20) << "a coin text";
    // Each day's card shows its results beside the captions.
    for (int day = 1; day <= 3; ++day) {
        const auto card = frame(frames, {fmt::format("_day{}_", day), "card"});
        ASSERT_TRUE(card);
        const glm::vec3 ink{0.25f, 0.18f, 0.14f};
        EXPECT_GT(pixelsLike(*card, {0.55f, 0.595f, 0.25f, 0.045f}, ink), 30)
            << "day " << day << ": earnings";
        EXPECT_GT(pixelsLike(*card, {0.55f, 0.5f, 0.25f, 0.045f}, ink), 30) << "day " << day << ": score";
    }
}

} // namespace
