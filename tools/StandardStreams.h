// "-" as a file name: sound from standard input and to standard output.
// A pipe is read as it arrives, through libsndfile's virtual I/O, which
// reads every container it knows from the front; only a curve that needs
// the input's length spools it first. Output streams where the format is
// written front to back (AU, raw, FLAC, Ogg, MP3); WAV, AIFF, W64, CAF and
// RF64 go back to fill in their lengths, so they are spooled through an
// unnamed temporary file and sent when complete. A redirected regular file
// is used as it is.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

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

// True when the descriptor is a regular file, which libsndfile can seek.
bool isRegularFile(int descriptor);

// A pipe as libsndfile's virtual I/O reads it. The first bytes are kept so
// that a header can be parsed twice; the stream never skips ahead of what
// has arrived, and past the kept bytes it only goes forward.
class StreamingInput {
public:
    // owned: the stream closes the descriptor when it goes.
    explicit StreamingInput(int from, bool owned = false);
    ~StreamingInput();
    StreamingInput(const StreamingInput &) = delete;
    StreamingInput &operator=(const StreamingInput &) = delete;
    static SF_VIRTUAL_IO callbacks();

private:
    sf_count_t read(void *destination, sf_count_t count);
    sf_count_t seek(sf_count_t offset, int whence);

    int descriptor;
    bool closes;
    std::vector<char> kept; // the stream's first bytes
    sf_count_t position = 0;
    sf_count_t received = 0; // bytes taken from the pipe
    bool ended = false;
};

// Standard output as libsndfile's virtual I/O writes it, sent as written.
// At the end libsndfile goes back to fill in lengths, which a pipe cannot
// take; those rewrites are dropped, and the FLAC and Ogg headers written
// first say the length is unknown, as their formats allow.
class StreamingOutput {
public:
    explicit StreamingOutput(int to) : descriptor(to) {}
    static SF_VIRTUAL_IO callbacks();
    // Why a write failed (errno's text), or empty.
    const std::string &error() const { return failure; }

private:
    sf_count_t write(const void *source, sf_count_t count);
    sf_count_t seek(sf_count_t offset, int whence);

    int descriptor;
    sf_count_t position = 0;
    sf_count_t sent = 0;
    std::string failure;
};

} // namespace orvane::tool
