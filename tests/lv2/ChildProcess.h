// Runs a program with an argument list (never through a shell) and collects
// what it prints.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvane::lv2test {

struct ProcessResult {
    int exitStatus = -1; // -1 when it did not exit normally
    int signal = 0;      // the signal that ended it, or 0
    std::string output;  // standard output and standard error, interleaved
};

// extraEnvironment entries ("NAME=value") are added to this process's own.
// standardInput, when given, is what the program reads, then end of file.
ProcessResult runProgram(const std::string &program, const std::vector<std::string> &arguments,
                         const std::vector<std::string> &extraEnvironment = {},
                         const std::string *standardInput = nullptr);

// A program left running, its output discarded, until the object goes: then
// it is asked to stop (SIGTERM) and waited for.
class BackgroundProgram {
public:
    BackgroundProgram(const std::string &program, const std::vector<std::string> &arguments,
                      const std::vector<std::string> &extraEnvironment = {});
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram &) = delete;
    BackgroundProgram &operator=(const BackgroundProgram &) = delete;
    bool running(); // false once it has exited

private:
    int pid = -1;
};

// The program's path on PATH, or empty when it is not installed.
std::string findOnPath(const std::string &program);

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    std::string file(const std::string &name) const { return path + "/" + name; }

private:
    std::string path;
};

} // namespace orvane::lv2test
