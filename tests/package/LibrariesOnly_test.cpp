#include "support/Process.h"
#include "support/TestWorld.h"

#include <fstream>
#include <gtest/gtest.h>

using plumo::test::runCommand;

namespace {

/// A project of its own that adds this source tree with add_subdirectory gets the two libraries under the
/// package's names, and nothing of the game, the content, the tools or the tests.
TEST(LibrariesOnly, AddSubdirectoryGivesTheLibrariesAlone) {
    plumo::test::TempDir work;
    std::ofstream(work.path() / "CMakeLists.txt") << R"(cmake_minimum_required(VERSION 3.25)
project(Consumer LANGUAGES C CXX)
add_subdirectory()" << PLUMO_SOURCE_DIR << R"( plumo)
foreach(target PlumoGroomingTool::PlumoGroomingTool PlumoGroomingTool::engine)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "missing: ${target}")
  endif()
endforeach()
foreach(target game content grooming-shop plumo-groom pet-generator test_package plumo_test_support reference)
  if(TARGET ${target})
    message(FATAL_ERROR "built as well: ${target}")
  endif()
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/main.cpp "#include <PlumoGroomingTool/PlumoGroomingTool.h>\nint main() {}\n")
add_executable(consumer ${CMAKE_BINARY_DIR}/main.cpp)
target_link_libraries(consumer PRIVATE PlumoGroomingTool::PlumoGroomingTool)
)";
    const auto configure = runCommand(PLUMO_CMAKE_COMMAND, {"-S", work.path().string(), "-B",
                                                            (work.path() / "build").string(), "-G", "Ninja"});
    EXPECT_EQ(configure.exitCode, 0) << configure.output;
}

} // namespace
