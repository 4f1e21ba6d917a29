/*
 * Carries sound through standard input and output, although libsndfile expects files it can seek
 * in. Spooling goes through a temporary file: seekableStandardInput fills one before reading
 * begins, and sendSpooledOutput copies a finished one out. Streaming uses StreamingInput and
 * StreamingOutput as virtual files over a descriptor. These keep a logical position apart from the
 * count of bytes that have really passed, which lets them grant the seeks they can honour and
 * refuse the rest. Reads and writes interrupted by a signal are repeated.
 */
#include "StandardStreams.h"

#include "ToolError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::tool {

// A descriptor that fstat refuses, such as a closed one, counts as not regular.
bool isRegularFile(int descriptor) {
    struct stat status {};
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

namespace {

// Enough for every header libsndfile parses, and the same for any input length.
constexpr std::size_t keptBytes = 1 << 20;

// Unnamed where the file system allows it, so that nothing stays behind.
int unnamedTemporaryFile() {
    // An empty TMPDIR is treated like an unset one.
    const char *variable = std::getenv("TMPDIR");
    const std::string directory = variable != nullptr && *variable != '\0' ? variable : "/tmp";
#ifdef O_TMPFILE
    // This fails where the file system has no support for unnamed files, and the named way below
    // takes over.
    const int unnamed = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0)
        return unnamed;
#endif
    // mkstemp writes the chosen name over the X's, so the string must be writable and unlink then
    // gets the real name. The file lives on until its descriptor is closed.
    std::string pattern = directory + "/orvane-spool-XXXXXX";
    const int named = mkstemp(pattern.data());
    if (named < 0)
        throw ToolError("cannot create a temporary file in " + directory + " to hold a stream: " +
                        std::strerror(errno));
    unlink(pattern.c_str());
    return named;
}

// write may take less than it was given, so the loop goes on from where it stopped.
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

// The caller owns the descriptor returned. For a regular file it is a duplicate, so closing it
// leaves standard input open, but the two share one offset: reading through either moves both.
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
            // close may change errno, so the reason is saved first.
            const int error = errno;
            ::close(spool);
            throw ToolError(std::string("error reading standard input: ") + std::strerror(error));
        }
        if (got == 0)
            break;
        writeAll(spool, buffer.data(), static_cast<std::size_t>(got), "a temporary file");
    }
    // Writing left the offset at the end of the spool, where a reader would find nothing.
    lseek(spool, 0, SEEK_SET);
    return spool;
}

// The flag is true for a temporary file, whose content still has to be copied to standard output,
// as sendSpooledOutput does. A regular file is written directly through a duplicate.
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
    // lseek answers the new offset, so anything but 0 is a failure. The descriptor is left open
    // for the caller.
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

// Reserved whole, so that keeping bytes never allocates inside libsndfile's
// callbacks, where an exception could not pass.
StreamingInput::StreamingInput(int from, bool owned) : descriptor(from), closes(owned) { kept.reserve(keptBytes); }

StreamingInput::~StreamingInput() {
    if (closes)
        ::close(descriptor);
}

// Serves bytes from the kept front first and then from the descriptor. With 100 bytes kept and
// received, position 40 and a count of 200, 60 come from memory and up to 140 are read. received
// counts what the descriptor has given, and kept holds the first part of that, up to keptBytes.
// The loop fills the whole count unless the input ends, fails or cannot go back.
sf_count_t StreamingInput::read(void *destination, sf_count_t count) {
    char *out = static_cast<char *>(destination);
    sf_count_t done = 0;
    while (done < count) {
        const auto keptSize = static_cast<sf_count_t>(kept.size());
        if (position < keptSize) { // again from the kept front
            const sf_count_t available = std::min(keptSize - position, count - done);
            std::copy(kept.begin() + position, kept.begin() + position + available, out + done);
            position += available;
            done += available;
            continue;
        }
        // Bytes between the kept front and received are gone; reading on would return later bytes
        // as if they belonged at position.
        if (position < received || ended)
            break; // skipped past the kept front, or the end
        const ssize_t got = ::read(descriptor, out + done, static_cast<std::size_t>(count - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ended = true;
            break;
        }
        // Keeps just what still fits: with 1048000 bytes received and 1000 more read, 576 are
        // added and the front is full at 1048576. The vector thus stays within its reserved size.
        const sf_count_t keep = std::max<sf_count_t>(0, std::min<sf_count_t>(got, static_cast<sf_count_t>(keptBytes) - received));
        kept.insert(kept.end(), out + done, out + done + keep);
        position += got;
        received += got;
        done += got;
    }
    return done;
}

sf_count_t StreamingInput::seek(sf_count_t offset, int whence) {
    const sf_count_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? position + offset : -1;
    if (target < 0)
        return -1; // the end of a pipe is not known
    // Going back works only into the kept front. Staying in place is allowed, so a SEEK_CUR of 0
    // can ask for the position at any time.
    if (target < position && target >= static_cast<sf_count_t>(kept.size()))
        return -1;
    // Header parsers skip the sound to look for chunks after it, which would
    // hold back the output until the input ends; refused, they read it in order.
    if (target > received)
        return -1;
    position = target;
    return position;
}

SF_VIRTUAL_IO StreamingInput::callbacks() {
    SF_VIRTUAL_IO io{};
    // The length is unknown; the largest count lets the header say how much there is.
    io.get_filelen = [](void *) -> sf_count_t { return SF_COUNT_MAX; };
    io.seek = [](sf_count_t offset, int whence, void *self) {
        return static_cast<StreamingInput *>(self)->seek(offset, whence);
    };
    io.read = [](void *destination, sf_count_t count, void *self) {
        return static_cast<StreamingInput *>(self)->read(destination, count);
    };
    io.write = [](const void *, sf_count_t, void *) -> sf_count_t { return 0; };
    io.tell = [](void *self) { return static_cast<StreamingInput *>(self)->position; };
    return io;
}

// Bytes below sent have left and cannot be changed, so rewriting them is reported as done but has
// no effect. With sent at 1000, position 990 and a count of 30, 10 bytes are skipped and 20
// written.
sf_count_t StreamingOutput::write(const void *source, sf_count_t count) {
    const char *bytes = static_cast<const char *>(source);
    // A rewrite of what has gone: only the part beyond it is new.
    const sf_count_t skipped = std::max<sf_count_t>(0, std::min(count, sent - position));
    position += skipped;
    if (skipped == count)
        return count;
    if (position > sent)
        return 0; // a hole a pipe cannot hold
    sf_count_t left = count - skipped;
    bytes += skipped;
    while (left > 0) {
        const ssize_t written = ::write(descriptor, bytes, static_cast<std::size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failure = std::strerror(errno);
            // The skipped bytes count as written here too. sent has followed each partial write,
            // so it matches what really went out.
            return count - left; // libsndfile reports the short write
        }
        bytes += written;
        left -= written;
        position += written;
        sent = position;
    }
    return count;
}

sf_count_t StreamingOutput::seek(sf_count_t offset, int whence) {
    // SEEK_END counts from sent, the end of the output so far. A target beyond it is refused,
    // since a pipe cannot leave a gap.
    const sf_count_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? position + offset : sent + offset;
    if (target < 0 || target > sent)
        return -1;
    position = target;
    return position;
}

SF_VIRTUAL_IO StreamingOutput::callbacks() {
    SF_VIRTUAL_IO io{};
    // The length is what has gone out so far, so it grows with each write.
    io.get_filelen = [](void *self) -> sf_count_t { return static_cast<StreamingOutput *>(self)->sent; };
    io.seek = [](sf_count_t offset, int whence, void *self) {
        return static_cast<StreamingOutput *>(self)->seek(offset, whence);
    };
    io.read = [](void *, sf_count_t, void *) -> sf_count_t { return 0; };
    io.write = [](const void *source, sf_count_t count, void *self) {
        return static_cast<StreamingOutput *>(self)->write(source, count);
    };
    io.tell = [](void *self) { return static_cast<StreamingOutput *>(self)->position; };
    return io;
}

} // namespace orvane::tool
