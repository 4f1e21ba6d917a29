#include "StandardStreams.h"

#include "ToolError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::tool {

namespace {

bool isRegularFile(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

// Unnamed where the file system allows it, so that nothing stays behind.
int unnamedTemporaryFile() {
    const char *variable = std::getenv("TMPDIR");
    const std::string directory = variable != nullptr && *variable != '\0' ? variable : "/tmp";
#ifdef O_TMPFILE
    const int unnamed = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0)
        return unnamed;
#endif
    std::string pattern = directory + "/orvane-spool-XXXXXX";
    const int named = mkstemp(pattern.data());
    if (named < 0)
        throw ToolError("cannot create a temporary file in " + directory + " to hold a stream: " +
                        std::strerror(errno));
    unlink(pattern.c_str());
    return named;
}

void writeAll(int descriptor, const char *data, std::size_t size, const char *what) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw ToolError(std::string("error writing ") + what + ": " + std::strerror(errno));
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace

int seekableStandardInput() {
    if (isRegularFile(STDIN_FILENO)) {
        const int copy = dup(STDIN_FILENO);
        if (copy < 0)
            throw ToolError(std::string("cannot read standard input: ") + std::strerror(errno));
        return copy;
    }
    const int spool = unnamedTemporaryFile();
    std::vector<char> buffer(1 << 16);
    while (true) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(spool);
            throw ToolError(std::string("error reading standard input: ") + std::strerror(error));
        }
        if (got == 0)
            break;
        writeAll(spool, buffer.data(), static_cast<std::size_t>(got), "a temporary file");
    }
    lseek(spool, 0, SEEK_SET);
    return spool;
}

StandardOutputTarget standardOutputTarget() {
    if (isRegularFile(STDOUT_FILENO)) {
        const int copy = dup(STDOUT_FILENO);
        if (copy < 0)
            throw ToolError(std::string("cannot write standard output: ") + std::strerror(errno));
        return {copy, false};
    }
    return {unnamedTemporaryFile(), true};
}

void sendSpooledOutput(int descriptor) {
    if (lseek(descriptor, 0, SEEK_SET) != 0)
        throw ToolError(std::string("cannot rewind the output's temporary file: ") + std::strerror(errno));
    std::vector<char> buffer(1 << 16);
    while (true) {
        const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw ToolError(std::string("error reading the output's temporary file: ") + std::strerror(errno));
        if (got == 0)
            break;
        writeAll(STDOUT_FILENO, buffer.data(), static_cast<std::size_t>(got), "standard output");
    }
}

} // namespace orvane::tool
