// A file that appears at its target only when complete. Where the file system
// allows it (Linux O_TMPFILE), it is written as an unnamed file in the
// target's directory, which nothing can leave behind, not even kill -9, and
// commit() links it in under a fresh name and renames that over the target.
// Elsewhere it is written under a hidden temporary name beside the target,
// removed when the object dies uncommitted or the program is interrupted.
// Until commit() an existing target stays as it was.
#pragma once

#include <string>

namespace orvane::tool {

class AtomicOutputFile {
public:
    // Throws ToolError when the target is a directory, an existing target is
    // not writable, or its directory does not exist or refuses a new file.
    explicit AtomicOutputFile(const std::string &target);
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile &) = delete;
    AtomicOutputFile &operator=(const AtomicOutputFile &) = delete;

    // Where to write: a temporary file that exists and is empty; for an
    // unnamed one, its /proc/self/fd path, which opens the same file.
    const std::string &path() const { return temporaryPath; }
    // True when the temporary file has no name in the directory.
    bool unnamed() const { return descriptor >= 0; }
    const std::string &target() const { return targetPath; }

    // Replaces the target with the temporary file. Throws ToolError on failure,
    // leaving the target as it was.
    void commit();

private:
    std::string targetPath;
    std::string temporaryPath;
    int slot = -1;
    int descriptor = -1; // of the unnamed file, kept open until commit
    std::string hiddenPattern; // the named temporary's mkstemp pattern
    bool committed = false;
};

// Removes every temporary file still pending, for exits that skip destructors
// (a library that ends the process itself).
void removePendingOutputs();

// True when both paths name the same file, written differently ("./a.wav" and
// "a.wav") or reached through a link. A path that does not exist yet is
// compared by its canonical spelling.
bool sameFile(const std::string &a, const std::string &b);

} // namespace orvane::tool
