/*
 * Starts a program in a child process, waits for it and returns its exit status with what it
 * printed. runTool passes its arguments directly, while runShell hands a script to /bin/sh; both
 * go through runCaptured.
 */
#include "ToolProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvane::tooltest {

std::string fileContents(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::filesystem::path toolPath() { return ORVANE_CLI_PATH; }

namespace {

// Runs argv[0] with its standard output and error captured into files rather
// than pipes: no reader has to keep up.
ToolRun runCaptured(std::vector<std::string> words, const std::filesystem::path &workingDirectory) {
    // Writable arrays, because mkstemp puts the real names into them.
    char outputTemplate[] = "/tmp/orvane-tool-stdout-XXXXXX";
    char errorTemplate[] = "/tmp/orvane-tool-stderr-XXXXXX";
    const int outputFile = mkstemp(outputTemplate);
    const int errorFile = mkstemp(errorTemplate);
    if (outputFile < 0 || errorFile < 0)
        throw std::runtime_error("cannot create capture files");

    std::vector<char *> argv;
    // These pointers refer into words, which must stay unchanged until execv has used them.
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        if (chdir(workingDirectory.c_str()) != 0)
            _exit(126);
        dup2(outputFile, STDOUT_FILENO);
        dup2(errorFile, STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit ends the child without running the test program's
        // exit handlers or flushing its copied buffers.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(outputFile);
    close(errorFile);

    ToolRun run;
    // A child killed by signal 11 gives 139.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = fileContents(outputTemplate);
    run.errors = fileContents(errorTemplate);
    unlink(outputTemplate);
    unlink(errorTemplate);
    return run;
}

} // namespace

ToolRun runTool(const std::vector<std::string> &arguments, const std::filesystem::path &workingDirectory) {
    std::vector<std::string> words{toolPath().string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return runCaptured(words, workingDirectory);
}

ToolRun runShell(const std::string &commandLine, const std::filesystem::path &workingDirectory) {
    // A shell function lets the command line say orvane, and the quoted "$@" passes arguments
    // containing spaces through unsplit.
    const std::string script = "orvane() { \"" + toolPath().string() + "\" \"$@\"; }\n" + commandLine;
    return runCaptured({"/bin/sh", "-c", script}, workingDirectory);
}

} // namespace orvane::tooltest
