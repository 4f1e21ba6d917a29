/*
 * Writes output through a temporary file in the target's own directory and moves it into place
 * with a rename, which replaces the target in one step. The constructor checks the target, settles
 * the permissions and picks one of two ways: an unnamed file held by a descriptor, or a named one
 * registered in a table of pending paths. The caller writes to path() and then calls commit();
 * without that, the destructor discards the temporary. The signal handler and
 * removePendingOutputs() walk the same table, which is needed only for named files.
 */
#include "AtomicOutputFile.h"

#include "ToolError.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvane::tool {

namespace {

// Temporary files still pending, for the signal handler to remove. Plain
// arrays and flags: the handler may only touch async-signal-safe state.
constexpr int pendingSlots = 8;
// The length includes the closing null, so the longest path that fits has 4095 characters.
constexpr std::size_t pendingPathLength = 4096;
char pendingPaths[pendingSlots][pendingPathLength];
volatile std::sig_atomic_t pendingActive[pendingSlots];

// Takes no lock: the handler may have interrupted the very thread that holds it, and waiting would
// then never end.
void removeEveryPending() {
    for (int slot = 0; slot < pendingSlots; ++slot)
        if (pendingActive[slot] != 0)
            unlink(pendingPaths[slot]);
}

// After the cleanup the signal is raised again with its default action, so the process still ends
// by that signal and its parent sees the true cause.
extern "C" void removePendingAndDie(int signalNumber) {
    removeEveryPending();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Batches render in threads; the handler reads the slots without it.
std::mutex pendingLock;

void installSignalCleanup() {
    const std::lock_guard<std::mutex> hold(pendingLock);
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = removePendingAndDie;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signalNumber, &action, nullptr);
}

// Returns the slot taken, or -1 when the path is too long or all eight slots are in use.
int registerPending(const std::string &path) {
    const std::lock_guard<std::mutex> hold(pendingLock);
    if (path.size() >= pendingPathLength)
        return -1;
    for (int slot = 0; slot < pendingSlots; ++slot) {
        if (pendingActive[slot] == 0) {
            // The path goes in before the flag is set, so that a signal between the two steps
            // finds the slot inactive and not half written.
            std::memcpy(pendingPaths[slot], path.c_str(), path.size() + 1);
            pendingActive[slot] = 1;
            return slot;
        }
    }
    return -1; // still removed by the destructor, only not on a signal
}

void unregisterPending(int slot) {
    if (slot >= 0)
        pendingActive[slot] = 0;
}

// The mask can only be read by setting it, so it is set to 0 and put back at once. A mask of 022
// gives 0644.
mode_t modeForNewFile() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

// Each ToolError here is thrown while no temporary exists. That matters because the destructor
// does not run for an object whose constructor throws.
AtomicOutputFile::AtomicOutputFile(const std::string &target) : targetPath(target) {
    std::error_code error;
    fs::path place(target);
    if (fs::is_directory(place, error))
        throw ToolError("output " + target + " is a directory");
    // Replace what a link points at, not the link.
    if (fs::is_symlink(place, error) && fs::exists(place, error))
        place = fs::canonical(place, error);

    mode_t mode = modeForNewFile();
    struct stat existing {};
    if (stat(place.c_str(), &existing) == 0) {
        // A rename would put an ordinary file in the place of a device or pipe, so such targets
        // are refused.
        if (!S_ISREG(existing.st_mode))
            throw ToolError("output " + target + " exists and is not a regular file");
        // A rename asks for write permission on the directory, not on the file, so without this
        // check a read-only target would be replaced.
        if (access(place.c_str(), W_OK) != 0)
            throw ToolError("output " + target + " is not writable");
        // The rename brings in a new file, so the old one's permission bits are carried over by
        // hand; the mask drops the file type.
        mode = existing.st_mode & 07777;
    }

    // A bare "out.wav" has no parent path, and the calls below need a directory to open.
    fs::path directory = place.parent_path();
    if (directory.empty())
        directory = ".";
    if (!fs::is_directory(directory, error))
        throw ToolError("output " + target + ": directory " + directory.string() + " does not exist");

    targetPath = place.string();
    // For "out.wav" this is "./.out.wav.partial-XXXXXX". mkstemp needs the six X at the end, and
    // commit() cuts off exactly six characters.
    hiddenPattern = (directory / ("." + place.filename().string() + ".partial-XXXXXX")).string();
#ifdef O_TMPFILE
    descriptor = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (descriptor >= 0) {
        temporaryPath = "/proc/self/fd/" + std::to_string(descriptor);
        if (access(temporaryPath.c_str(), W_OK) == 0) {
            // open() has already reduced the mode by the umask; this sets it exactly, so a 0666
            // target stays 0666 under a mask of 022.
            fchmod(descriptor, mode);
            return;
        }
        // Without /proc the unnamed file cannot be opened by name, nor linked.
        ::close(descriptor);
        // From here on -1 stands for the named way: unnamed(), commit() and the destructor all go
        // by it.
        descriptor = -1;
    }
#endif
    // mkstemp writes the chosen name over the X, so it gets a copy.
    std::string pattern = hiddenPattern;
    installSignalCleanup();
    const int named = mkstemp(pattern.data());
    if (named < 0)
        throw ToolError("cannot create a file in " + directory.string() + " for " + target + ": " +
                        std::strerror(errno));
    // mkstemp creates the file with mode 0600, which would leave the output readable by its owner
    // alone.
    fchmod(named, mode);
    ::close(named);
    temporaryPath = pattern;
    slot = registerPending(temporaryPath);
}

AtomicOutputFile::~AtomicOutputFile() {
    if (descriptor >= 0)
        ::close(descriptor); // an unnamed file vanishes with its last descriptor
    else if (!committed)
        unlink(temporaryPath.c_str());
    // The slot is given up only after the unlink, so a signal in between still finds the path.
    unregisterPending(slot);
}

void AtomicOutputFile::commit() {
    if (descriptor >= 0) {
        // linkat cannot replace a file, so the finished file gets a fresh name
        // first and that name is renamed over the target, which is atomic.
        std::string linked = hiddenPattern;
        bool done = false;
        for (int attempt = 0; attempt < 100 && !done; ++attempt) {
            // The process id keeps programs apart, and the attempt number separates files within
            // one process. Only a name already taken leads to another try; any other error ends
            // the loop.
            linked = hiddenPattern.substr(0, hiddenPattern.size() - 6) + std::to_string(getpid()) + "-" +
                     std::to_string(attempt);
            // The path under /proc is a symbolic link, so it must be followed to link the file
            // itself.
            if (linkat(AT_FDCWD, temporaryPath.c_str(), AT_FDCWD, linked.c_str(), AT_SYMLINK_FOLLOW) == 0)
                done = true;
            else if (errno != EEXIST)
                break;
        }
        if (!done)
            throw ToolError("cannot link the finished output into " + targetPath + "'s directory: " +
                            std::strerror(errno));
        if (std::rename(linked.c_str(), targetPath.c_str()) != 0) {
            // unlink may overwrite errno, so the rename's error is kept for the message.
            const int error = errno;
            unlink(linked.c_str());
            throw ToolError("cannot move the finished output into place at " + targetPath + ": " +
                            std::strerror(error));
        }
        ::close(descriptor);
        descriptor = -1;
        committed = true;
        return;
    }
    if (std::rename(temporaryPath.c_str(), targetPath.c_str()) != 0)
        throw ToolError("cannot move the finished output into place at " + targetPath + ": " +
                        std::strerror(errno));
    committed = true;
    unregisterPending(slot);
    // Another object may take the freed slot at once; with -1 the destructor cannot release it a
    // second time.
    slot = -1;
}

void removePendingOutputs() { removeEveryPending(); }

// Two existing paths are compared as files, so hard links to one file count as the same. Otherwise
// the spellings decide, and a path that cannot be resolved gives false.
bool sameFile(const std::string &a, const std::string &b) {
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error))
        return fs::equivalent(a, b, error);
    const fs::path canonicalA = fs::weakly_canonical(fs::absolute(a), error);
    if (error)
        return false;
    const fs::path canonicalB = fs::weakly_canonical(fs::absolute(b), error);
    return !error && canonicalA == canonicalB;
}

} // namespace orvane::tool
