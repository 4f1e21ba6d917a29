/*
 * Starts programs with posix_spawnp, either run to completion with their output collected or left
 * in the background, and adds the PATH search and temporary folder that go with them. Both ways of
 * starting build their argument and environment arrays through Spawnable, which must outlive the
 * spawn call. A foreground run writes the child's input first, then reads its output to the end,
 * and only then waits for it. A failure to start is thrown, while a child that starts and then
 * fails is reported in the result.
 */
#include "ChildProcess.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace orvane::lv2test {

namespace {

// The pointer arrays point into the strings beside them, so each string vector must be complete
// before its pointers are taken: a later insertion could move the strings. A copy of the struct
// would still point at the original's text.
struct Spawnable {
    std::vector<std::string> argumentText, environmentText;
    std::vector<char *> argv, envp;

    Spawnable(const std::string &program, const std::vector<std::string> &arguments,
              const std::vector<std::string> &extraEnvironment)
        : argumentText{program}, environmentText(extraEnvironment) {
        argumentText.insert(argumentText.end(), arguments.begin(), arguments.end());
        for (std::string &argument : argumentText) argv.push_back(argument.data());
        argv.push_back(nullptr);
        // Inherited entries follow the extra ones, so a getenv that returns the first match sees
        // the extra value when a name occurs twice.
        for (char **entry = environ; *entry != nullptr; ++entry) environmentText.emplace_back(*entry);
        for (std::string &entry : environmentText) envp.push_back(entry.data());
        envp.push_back(nullptr);
    }
};

} // namespace

ProcessResult runProgram(const std::string &program, const std::vector<std::string> &arguments,
                         const std::vector<std::string> &extraEnvironment, const std::string *standardInput) {
    Spawnable spawnable(program, arguments, extraEnvironment);
    int pipeEnds[2], inputEnds[2] = {-1, -1};
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    if (standardInput != nullptr && pipe(inputEnds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    if (standardInput != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, inputEnds[0], STDIN_FILENO);
        // A write end left open in the child would keep it from ever seeing end of file on its own
        // input.
        posix_spawn_file_actions_addclose(&actions, inputEnds[1]);
    }
    pid_t child = 0;
    // The return value is itself the error number, which is why strerror gets it below instead of
    // errno.
    const int spawned =
        posix_spawnp(&child, program.c_str(), &actions, nullptr, spawnable.argv.data(), spawnable.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The read loop sees end of file only once every write end is closed, this process's own
    // included.
    close(pipeEnds[1]);
    if (standardInput != nullptr) {
        close(inputEnds[0]);
        // Small enough for the pipe's buffer, so it cannot wait on the child.
        if (spawned == 0 && write(inputEnds[1], standardInput->data(), standardInput->size()) < 0)
            throw std::runtime_error("cannot write to " + program);
        close(inputEnds[1]);
    }
    if (spawned != 0) {
        close(pipeEnds[0]);
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
    }

    ProcessResult result;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    // Waiting comes after the pipe is drained, since a child blocked on a full pipe would never
    // exit.
    waitpid(child, &status, 0);
    // A child that calls exit(3) gives 3 and signal 0; one ended by SIGKILL gives -1 and signal 9.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

BackgroundProgram::BackgroundProgram(const std::string &program, const std::vector<std::string> &arguments,
                                     const std::vector<std::string> &extraEnvironment) {
    Spawnable spawnable(program, arguments, extraEnvironment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, program.c_str(), &actions, nullptr, spawnable.argv.data(), spawnable.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
    pid = child;
}

BackgroundProgram::~BackgroundProgram() {
    // A pid of -1 must not reach kill, which would take it to mean every process it may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

bool BackgroundProgram::running() {
    int status = 0;
    // With WNOHANG the call returns 0 while the child runs. Once reaped, its pid may be reused, so
    // it is forgotten here and the destructor leaves it alone.
    if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) pid = -1;
    return pid > 0;
}

std::string findOnPath(const std::string &program) {
    const char *path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The bound is inclusive so that an empty last entry counts: "/a:" is tried as "/a" and then
    // as ".".
    while (start <= folders.size()) {
        const size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return "";
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-lv2-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    path = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

} // namespace orvane::lv2test
