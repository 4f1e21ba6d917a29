// "-" as a file name: sound from standard input and to standard output.
// libsndfile reads and writes most formats only where it can seek (a FLAC
// from a pipe loses sync; WAV and AIFF refuse to be written to one), so a
// pipe is spooled through an unnamed temporary file: all of standard input
// before reading, all of the output before it goes to standard output. A
// redirected regular file is used as it is.
#pragma once

#include <string>

namespace orvane::tool {

constexpr const char *standardStreamName = "-";
inline bool isStandardStream(const std::string &path) { return path == standardStreamName; }

// A descriptor from which the whole of standard input can be read and
// re-read from the start; the caller closes it. Throws ToolError.
int seekableStandardInput();

// Where output for standard output is written before it is sent on; the
// caller closes it. Standard output itself when that is a regular file.
struct StandardOutputTarget {
    int descriptor = -1;
    bool spooled = false; // true: copy with sendSpooledOutput once complete
};
StandardOutputTarget standardOutputTarget();

// Copies a finished spool file to standard output from its start.
void sendSpooledOutput(int descriptor);

} // namespace orvane::tool
