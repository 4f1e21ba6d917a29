// Runs the built orvane program as a child process, as a user would from a
// shell, and collects what it printed and how it ended.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvane::tooltest {

struct ToolRun {
    int exitCode = -1;   // the exit status, or 128 + signal number when killed
    std::string output;  // standard output
    std::string errors;  // standard error
};

// arguments exclude the program name; workingDirectory is the child's.
ToolRun runTool(const std::vector<std::string> &arguments, const std::filesystem::path &workingDirectory);

// A shell command line in which "orvane" names the built program, for pipes
// as a user writes them: "orvane render - - --format wav < in.wav | cat > out.wav".
ToolRun runShell(const std::string &commandLine, const std::filesystem::path &workingDirectory);

// The path CMake passed in for the program, and for libraries built beside it.
std::filesystem::path toolPath();

// A whole file's bytes; empty if it cannot be read.
std::string fileContents(const std::filesystem::path &path);

} // namespace orvane::tooltest
