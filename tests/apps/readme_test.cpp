#include "support/Process.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

namespace {

/// The long options named in `text`, without the --help and --version every app has.
std::set<std::string> options(const std::string& text) {
    static const std::regex option("--[a-z][a-z-]*");
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator();
         ++it) {
        if (it->str() != "--help" && it->str() != "--version") {
            out.insert(it->str());
        }
    }
    return out;
}

/// The subcommands a --help text lists (the first word of each line under "Subcommands:").
std::vector<std::string> subcommands(const std::string& help) {
    std::vector<std::string> out;
    std::istringstream lines(help.substr(std::min(help.find("Subcommands:"), help.size())));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        out.push_back(word);
    }
    return out;
}

/// The README's row of `app` in its table of apps ("| `app` | what | options |"); empty without one.
std::string readmeRow(const std::string& app) {
    std::ifstream readme(std::string(PLUMO_SOURCE_DIR) + "/README.md");
    std::string line;
    while (std::getline(readme, line)) {
        if (line.rfind("| `" + app + "` |", 0) == 0) {
            return line;
        }
    }
    return {};
}

TEST(Readme, ItsTableOfAppsListsEveryAppWithTheOptionsOfItsHelp) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(PLUMO_SOURCE_DIR) + "/apps")) {
        if (!entry.is_directory()) {
            continue;
        }
        const std::string app = entry.path().filename().string();
        SCOPED_TRACE(app);
        const std::string row = readmeRow(app);
        ASSERT_FALSE(row.empty()) << "README.md has no row for " << app;
        const auto help = plumo::test::runProgram(app, {"--help"});
        ASSERT_EQ(help.exitCode, 0) << help.output;
        std::string text = help.output;
        for (const std::string& command : subcommands(help.output)) {
            text += plumo::test::runProgram(app, {command, "--help"}).output;
        }
        EXPECT_EQ(options(row.substr(row.rfind(" | "))), options(text));
    }
}

} // namespace
