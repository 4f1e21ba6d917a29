#include "ToolProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvane::tooltest {

namespace {

std::string slurp(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

std::filesystem::path toolPath() { return ORVANE_CLI_PATH; }

ToolRun runTool(const std::vector<std::string> &arguments, const std::filesystem::path &workingDirectory) {
    // Captured into files rather than pipes: no reader has to keep up.
    char outputTemplate[] = "/tmp/orvane-tool-stdout-XXXXXX";
    char errorTemplate[] = "/tmp/orvane-tool-stderr-XXXXXX";
    const int outputFile = mkstemp(outputTemplate);
    const int errorFile = mkstemp(errorTemplate);
    if (outputFile < 0 || errorFile < 0)
        throw std::runtime_error("cannot create capture files");

    const std::string program = toolPath().string();
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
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
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(outputFile);
    close(errorFile);

    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = slurp(outputTemplate);
    run.errors = slurp(errorTemplate);
    unlink(outputTemplate);
    unlink(errorTemplate);
    return run;
}

ToolRun runShell(const std::string &commandLine, const std::filesystem::path &workingDirectory) {
    const std::string script = "orvane() { \"" + toolPath().string() + "\" \"$@\"; }\n" + commandLine;
    char outputTemplate[] = "/tmp/orvane-shell-stdout-XXXXXX";
    char errorTemplate[] = "/tmp/orvane-shell-stderr-XXXXXX";
    const int outputFile = mkstemp(outputTemplate);
    const int errorFile = mkstemp(errorTemplate);
    if (outputFile < 0 || errorFile < 0)
        throw std::runtime_error("cannot create capture files");
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        if (chdir(workingDirectory.c_str()) != 0)
            _exit(126);
        dup2(outputFile, STDOUT_FILENO);
        dup2(errorFile, STDERR_FILENO);
        execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(outputFile);
    close(errorFile);
    ToolRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.output = slurp(outputTemplate);
    run.errors = slurp(errorTemplate);
    unlink(outputTemplate);
    unlink(errorTemplate);
    return run;
}

} // namespace orvane::tooltest
