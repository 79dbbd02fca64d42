/*
 * Compares what the installed headers promise with what the installed libraries contain. Clang
 * parses one unit that includes all the headers and dumps its syntax tree as JSON, from which
 * collectDeclared gathers mangled function names into a declared and a defined set. The symbol
 * tool then lists the names the libraries export. Mangled names are the common key, and a declared
 * name found neither among the symbols nor in the defined set is reported in readable form.
 */
#include "support/Process.h"
#include "support/TestWorld.h"

#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using plumo::test::runCommand;

namespace {

/// The mangled names of the functions `decl` (a clang JSON AST node) and its children declare that some
/// library must define: not inline, constexpr, defaulted, deleted, pure, implicit or defined in the header,
/// and not inside a template.
void collectDeclared(const nlohmann::json& decl, std::set<std::string>& declared,
                     std::set<std::string>& defined) {
    const std::string kind = decl.value("kind", "");
    // Templates are instantiated in the consumer's own code, so no library symbol is expected and
    // the whole subtree is skipped.
    if (kind == "ClassTemplateDecl" || kind == "FunctionTemplateDecl" ||
        kind == "ClassTemplatePartialSpecializationDecl" || kind == "TypeAliasTemplateDecl" ||
        kind == "VarTemplateDecl") {
        return;
    }
    if (decl.contains("mangledName") &&
        (kind == "FunctionDecl" || kind == "CXXMethodDecl" || kind == "CXXConstructorDecl" ||
         kind == "CXXDestructorDecl" || kind == "CXXConversionDecl")) {
        const std::string name = decl["mangledName"];
        // In clang's tree a function with a body has a CompoundStmt among its children; a mere
        // declaration has none.
        bool body = false;
        for (const auto& child : decl.value("inner", nlohmann::json::array())) {
            body = body || child.value("kind", "") == "CompoundStmt";
        }
        // `explicitlyDefaulted` is tested by presence because clang stores a string there, and
        // reading it as a bool would throw.
        const bool header = body || decl.value("inline", false) || decl.value("constexpr", false) ||
                            decl.contains("explicitlyDefaulted") || decl.value("explicitlyDeleted", false);
        // A function declared in a class and defined inline further down appears as two nodes with
        // one mangled name, landing in both sets. That is why the sets are compared only after the
        // whole tree is read.
        if (header) {
            defined.insert(name);
        } else if (!decl.value("isImplicit", false) && !decl.value("pure", false)) {
            declared.insert(name);
        }
    }
    for (const auto& child : decl.value("inner", nlohmann::json::array())) {
        collectDeclared(child, declared, defined);
    }
}

std::string demangled(const std::string& name) {
    int status = 0;
    // The returned buffer comes from malloc, hence std::free as deleter. A name that cannot be
    // demangled is returned unchanged.
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 ? text.get() : name;
}

/// Installs this build, includes every installed header in one translation unit, lists the functions those
/// headers declare (from the compiler's syntax tree of the unit) and checks that the installed libraries
/// define each of them: a declared function without a definition fails a consumer's link only when the
/// consumer calls it, so the package's own builds never notice.
TEST(InstalledHeaders, EveryDeclaredFunctionIsDefinedInTheInstalledLibraries) {
    if (std::string(PLUMO_CLANG).empty()) {
        GTEST_SKIP() << "needs clang for the syntax tree";
    }
    plumo::test::TempDir work;
    const std::filesystem::path prefix = work.path() / "prefix";
    const auto install =
        runCommand(PLUMO_CMAKE_COMMAND, {"--install", PLUMO_BUILD_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(install.exitCode, 0) << install.output;

    const std::filesystem::path include = prefix / "include" / "plumo";
    std::ofstream unit(work.path() / "all.cpp");
    int headers = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(include)) {
        if (entry.path().extension() == ".h") {
            unit << "#include \"" << std::filesystem::relative(entry.path(), include).string() << "\"\n";
            ++headers;
        }
    }
    // Flushes the includes to disk before clang reads the file.
    unit.close();
    ASSERT_GT(headers, 20);

    std::set<std::string> declared;
    std::set<std::string> defined;
    // The filter matches part of a qualified name, so a declaration can turn up in both passes;
    // the sets absorb the repeats.
    for (const char* space : {"engine", "PlumoGroomingTool"}) {
        const std::filesystem::path dump = work.path() / (std::string(space) + ".json");
        // A shell is needed for the redirection: the tree goes to the file, leaving just the
        // diagnostics in `ast.output`.
        const auto ast =
            runCommand("/bin/sh", {"-c", std::string(PLUMO_CLANG) +
                                             " -std=c++20 -fsyntax-only -Xclang -ast-dump=json"
                                             " -Xclang -ast-dump-filter=" +
                                             space + " -I" + include.string() + " " +
                                             (work.path() / "all.cpp").string() + " > " + dump.string()});
        ASSERT_EQ(ast.exitCode, 0) << "the installed headers compile together:\n" << ast.output;
        std::ifstream in(dump);
        nlohmann::json decl;
        // A filtered dump is a series of JSON values, not one document. Skipping whitespace before
        // peeking ends the loop cleanly after the last value, where another parse would throw on
        // empty input.
        while (in >> std::ws && in.peek() != EOF) {
            in >> decl;
            collectDeclared(decl, declared, defined);
        }
    }
    ASSERT_GT(declared.size(), 500u);

    std::set<std::string> symbols;
    for (const auto& entry : std::filesystem::directory_iterator(prefix / "lib")) {
        const std::string file = entry.path().string();
        // Searching for ".so" anywhere also accepts versioned names such as libx.so.1.
        if (file.ends_with(".a") || file.find(".so") != std::string::npos) {
            std::vector<std::string> arguments = {"--defined-only", "--extern-only", "--format=posix", file};
            if (!file.ends_with(".a")) {
                // Shared libraries are read through their dynamic table, which is what a consumer
                // links against; static archives have none.
                arguments.insert(arguments.begin(), "--dynamic");
            }
            const auto nm = runCommand(PLUMO_NM, arguments);
            std::istringstream lines(nm.output);
            std::string line;
            while (std::getline(lines, line)) {
                // The POSIX format puts the name first, so everything up to the first space is the
                // symbol.
                symbols.insert(line.substr(0, line.find(' ')));
            }
        }
    }
    std::string missing;
    // Gathers every missing name before failing, so one run shows the full list.
    for (const std::string& name : declared) {
        if (!symbols.contains(name) && !defined.contains(name)) {
            missing += "  " + demangled(name) + "\n";
        }
    }
    EXPECT_TRUE(missing.empty()) << "declared in the installed headers, defined nowhere:\n" << missing;
}

} // namespace
