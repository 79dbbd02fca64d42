/*
 * Runs child programs through the shell and collects their output and exit code.
 */
#include "support/Process.h"

#include <cstdio>
#include <sys/wait.h>

namespace plumo::test {
namespace {

// Single quotes stop the shell expanding anything inside; an embedded quote closes, escapes and
// reopens, so it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

} // namespace

ProcessResult runProgram(const std::string& name, const std::vector<std::string>& args) {
    return runCommand(std::string(PLUMO_BIN_DIR) + "/" + name, args);
}

ProcessResult runCommand(const std::string& program, const std::vector<std::string>& args) {
    std::string command = quote(program);
    for (const auto& a : args) {
        command += " " + quote(a);
    }
    command += " 2>&1";
    ProcessResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return result;
    }
    char buffer[4096];
    size_t n = 0;
    // Reads to end of file before pclose, so a child with much output cannot block on a full pipe.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, n);
    }
    const int status = pclose(pipe);
    // A shell ended by a signal has no exit code and reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace plumo::test
