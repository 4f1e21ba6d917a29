// A file that appears at its target only when complete: it is written under a
// temporary name beside the target and renamed into place by commit(). Until
// then an existing target stays as it was, and the temporary file is removed
// when the object dies uncommitted or the program is interrupted.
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

    // Where to write: a temporary file that exists and is empty.
    const std::string &path() const { return temporaryPath; }
    const std::string &target() const { return targetPath; }

    // Replaces the target with the temporary file. Throws ToolError on failure,
    // leaving the target as it was.
    void commit();

private:
    std::string targetPath;
    std::string temporaryPath;
    int slot = -1;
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
