/*
 * Checks how the data folder is chosen and when it is created. The fixture saves the environment
 * variables involved, each test changes them or the explicit folder at will, and the teardown puts
 * everything back. This matters because both the environment and the explicit folder belong to the
 * whole process and would leak into later tests.
 */
#include "TempFolder.h"
#include "engine/storage/DataFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

using namespace engine;

namespace {

/// Saves the variables the data folder reads and restores them (and the explicit folder) afterwards.
class DataFolderTest : public ::testing::Test {
protected:
    // The position in this array ties each name to its saved value, so both loops must follow the
    // same order.
    static constexpr const char* variables[] = {"GROOMING_SHOP_DATA_DIR", "XDG_DATA_HOME", "HOME"};

    void SetUp() override {
        for (const char* name : variables) {
            const char* value = std::getenv(name);
            // The text is copied because a later setenv may invalidate the pointer from getenv. An
            // unset variable is kept as nullopt, which is not the same as an empty one.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            setVariable(variables[i], saved_[i] ? saved_[i]->c_str() : nullptr);
        }
        DataFolder::set({});
    }
    static void setVariable(const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }

private:
    std::vector<std::optional<std::string>> saved_;
};

} // namespace

TEST_F(DataFolderTest, ResolvesExplicitThenEnvironmentThenXdgThenHome) {
    struct Case {
        const char* explicitFolder;
        const char* dataDir;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // Each row removes or spoils the source that won before it. An empty variable counts as unset,
    // a relative XDG path is skipped in favour of HOME, and with nothing set the result is a
    // relative folder name.
    const Case cases[] = {
        {"/explicit", "/env", "/xdg", "/home/u", "/explicit"},
        {nullptr, "/env", "/xdg", "/home/u", "/env"},
        {nullptr, "", "/xdg", "/home/u", "/xdg/grooming-shop"},
        {nullptr, nullptr, "/xdg", "/home/u", "/xdg/grooming-shop"},
        {nullptr, nullptr, "relative/xdg", "/home/u", "/home/u/.local/share/grooming-shop"},
        {nullptr, nullptr, nullptr, "/home/u", "/home/u/.local/share/grooming-shop"},
        {nullptr, nullptr, nullptr, nullptr, "grooming-shop-data"},
    };
    for (const auto& c : cases) {
        // A path cannot be built from a null pointer, so the empty string stands for "no explicit
        // folder".
        DataFolder::set(c.explicitFolder ? c.explicitFolder : "");
        setVariable("GROOMING_SHOP_DATA_DIR", c.dataDir);
        setVariable("XDG_DATA_HOME", c.xdg);
        setVariable("HOME", c.home);
        EXPECT_EQ(DataFolder::resolve(), c.expected) << "expected " << c.expected;
    }
}

TEST_F(DataFolderTest, PathCreatesTheFolderAndFileJoinsNames) {
    TempFolder temp;
    auto folder = temp.path() / "nested" / "data";
    DataFolder::set(folder);
    // Setting the folder only records it. The call to path creates it, including the missing
    // parent "nested".
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(DataFolder::path(), folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(DataFolder::file("loc_gd_v2.dat"), folder / "loc_gd_v2.dat");
}
