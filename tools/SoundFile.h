// An open libsndfile handle that closes itself; every failure becomes a
// ToolError naming the file.
#pragma once

#include "RawInput.h"
#include "StandardStreams.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>

namespace orvane::tool {

class SoundFile {
public:
    // "-" reads standard input as it arrives, or spooled first when the
    // caller needs its length (see StandardStreams.h). raw, when given,
    // describes headerless input.
    static SoundFile openForReading(const std::string &path, const RawInput &raw = {}, bool lengthNeeded = false);
    // format: samplerate, channels and format as libsndfile takes them.
    // Messages name shownAs: path is usually a temporary file.
    static SoundFile openForWriting(const std::string &path, const SF_INFO &format, const std::string &shownAs);
    // The same on an open descriptor, which the SoundFile closes.
    static SoundFile openForWriting(int descriptor, const SF_INFO &format, const std::string &shownAs);
    // The same through a stream that must outlive the SoundFile.
    static SoundFile openForWriting(StreamingOutput &stream, const SF_INFO &format, const std::string &shownAs);

    SoundFile(SoundFile &&other) noexcept;
    SoundFile &operator=(SoundFile &&) = delete;
    ~SoundFile();

    const SF_INFO &info() const { return fileInfo; }

    // Frames read into interleaved samples; 0 at the end, and after a
    // decoding error, which truncation() then reports.
    sf_count_t readFrames(float *interleaved, sf_count_t frames);
    // Throws unless every frame was written.
    void writeFrames(const float *interleaved, sf_count_t frames);
    // Integers at 32-bit scale, for output that the tool has rounded itself.
    void writeFrames(const int32_t *interleaved, sf_count_t frames);
    // After reading to the end: where decoding failed, or how the file fell short of what its header
    // declares, or empty. Headers of streams written to a pipe declare a
    // placeholder length, which is not a shortfall.
    std::string truncation(sf_count_t framesRead);
    // Integer formats wrap around beyond full scale unless libsndfile clips.
    void clipOnWrite();
    // For the lossy encoders, 0 (smallest) to 1 (best); before the first write.
    void setEncodingQuality(double quality);
    // Flushes and closes; throws when the file could not be completed.
    void close();

private:
    SoundFile(SNDFILE *handle, const SF_INFO &info, std::string path);

    std::unique_ptr<StreamingInput> pipe; // before handle: it outlives it
    SNDFILE *handle;
    SF_INFO fileInfo;
    std::string path;
    std::string readError;
};

// "WAV (Microsoft), 32 bit float" and the like, for messages.
std::string describeFormat(int format);

// True for the float subtypes, which hold values beyond full scale.
bool isFloatFormat(int format);

} // namespace orvane::tool
