#pragma once

#include <string>
#include <vector>

namespace plumo::test {

struct ProcessResult {
    int exitCode = -1;
    std::string output; ///< stdout and stderr together
};

/// Runs a program of the build (`build/bin/NAME`) with arguments and waits for it.
ProcessResult runProgram(const std::string& name, const std::vector<std::string>& args);
/// Runs `program` (a path, or a name looked up in PATH) with arguments and waits for it.
ProcessResult runCommand(const std::string& program, const std::vector<std::string>& args);

} // namespace plumo::test
