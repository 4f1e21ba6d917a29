#include "SoundFile.h"

#include "StandardStreams.h"
#include "ToolError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace orvane::tool {

namespace {

std::string formatName(int command, int format) {
    SF_FORMAT_INFO info{};
    info.format = format;
    if (sf_command(nullptr, command, &info, sizeof info) != 0 || info.name == nullptr)
        return "format 0x" + [format] {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(format));
            return std::string(hex);
        }();
    return info.name;
}

} // namespace

std::string describeFormat(int format) {
    return formatName(SFC_GET_FORMAT_INFO, format & SF_FORMAT_TYPEMASK) + ", " +
           formatName(SFC_GET_FORMAT_INFO, format & SF_FORMAT_SUBMASK);
}

bool isFloatFormat(int format) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

SoundFile::SoundFile(SNDFILE *openHandle, const SF_INFO &info, std::string filePath)
    : handle(openHandle), fileInfo(info), path(std::move(filePath)) {}

SoundFile::SoundFile(SoundFile &&other) noexcept
    : handle(other.handle), fileInfo(other.fileInfo), path(std::move(other.path)),
      readError(std::move(other.readError)) {
    other.handle = nullptr;
}

SoundFile::~SoundFile() {
    if (handle != nullptr)
        sf_close(handle);
}

SoundFile SoundFile::openForReading(const std::string &path) {
    if (isStandardStream(path)) {
        const int descriptor = seekableStandardInput();
        SF_INFO info{};
        SNDFILE *handle = sf_open_fd(descriptor, SFM_READ, &info, SF_TRUE);
        if (handle == nullptr)
            throw ToolError(std::string("cannot read standard input: ") + sf_strerror(nullptr) +
                            " (raw samples need a header: convert them with sox first)");
        if (info.channels < 1 || info.samplerate < 1) {
            sf_close(handle);
            throw ToolError("cannot read standard input: no channels or no sample rate");
        }
        return SoundFile(handle, info, "standard input");
    }
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        throw ToolError("input " + path + " not found");
    if (std::filesystem::is_directory(path, error))
        throw ToolError("input " + path + " is a directory");
    // libsndfile's message for an unreadable file is vague; errno is not.
    if (!std::ifstream(path, std::ios::binary))
        throw ToolError("cannot read input " + path + ": " + std::strerror(errno));

    SF_INFO info{};
    SNDFILE *handle = sf_open(path.c_str(), SFM_READ, &info);
    if (handle == nullptr)
        throw ToolError("cannot read input " + path + ": " + sf_strerror(nullptr));
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(handle);
        throw ToolError("cannot read input " + path + ": no channels or no sample rate");
    }
    return SoundFile(handle, info, path);
}

SoundFile SoundFile::openForWriting(const std::string &path, const SF_INFO &format, const std::string &shownAs) {
    SF_INFO info = format;
    if (!sf_format_check(&info))
        throw ToolError("cannot write " + describeFormat(format.format) + " with " +
                        std::to_string(format.channels) + " channels at " + std::to_string(format.samplerate) +
                        " Hz");
    SNDFILE *handle = sf_open(path.c_str(), SFM_WRITE, &info);
    if (handle == nullptr)
        throw ToolError("cannot write " + shownAs + ": " + sf_strerror(nullptr));
    return SoundFile(handle, info, shownAs);
}

SoundFile SoundFile::openForWriting(int descriptor, const SF_INFO &format, const std::string &shownAs) {
    SF_INFO info = format;
    if (!sf_format_check(&info)) {
        ::close(descriptor);
        throw ToolError("cannot write " + describeFormat(format.format) + " with " +
                        std::to_string(format.channels) + " channels at " + std::to_string(format.samplerate) +
                        " Hz");
    }
    SNDFILE *handle = sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
    if (handle == nullptr) {
        ::close(descriptor);
        throw ToolError("cannot write " + shownAs + ": " + sf_strerror(nullptr));
    }
    return SoundFile(handle, info, shownAs);
}

sf_count_t SoundFile::readFrames(float *interleaved, sf_count_t frames) {
    if (!readError.empty())
        return 0;
    const sf_count_t got = sf_readf_float(handle, interleaved, frames);
    // A decoder that fails part-way has still given what came before; the
    // render keeps it and the failure is told with the truncation.
    if (got < frames && sf_error(handle) != SF_ERR_NO_ERROR)
        readError = sf_strerror(handle);
    return got;
}

void SoundFile::writeFrames(const float *interleaved, sf_count_t frames) {
    if (sf_writef_float(handle, interleaved, frames) != frames)
        throw ToolError("error writing " + path + ": " + sf_strerror(handle));
}

void SoundFile::writeFrames(const int32_t *interleaved, sf_count_t frames) {
    if (sf_writef_int(handle, interleaved, frames) != frames)
        throw ToolError("error writing " + path + ": " + sf_strerror(handle));
}

std::string SoundFile::truncation(sf_count_t framesRead) {
    if (!readError.empty())
        return path + " could not be decoded past frame " + std::to_string(framesRead) + " (" + readError +
               "); the frames before it were rendered";
    // Lengths this close to the 32-bit limit are what sox and ffmpeg write
    // when they cannot go back to fill in the real one.
    constexpr long long placeholderBytes = 0x7fff0000LL;
    if (fileInfo.frames > framesRead && fileInfo.frames < SF_COUNT_MAX &&
        fileInfo.frames * fileInfo.channels < placeholderBytes / 4)
        return path + " ends after " + std::to_string(framesRead) + " of the " + std::to_string(fileInfo.frames) +
               " frames its header declares";
    // libsndfile reads what is there and, for every container, notes a chunk
    // or header size beyond the end of the file in its log as
    // "<name> : <declared> (should be <present>)".
    char log[8192] = {};
    sf_command(handle, SFC_GET_LOG_INFO, log, sizeof log);
    // The last such line is the sound's own chunk; a container's size comes first.
    std::string found;
    const char *marker = " (should be ";
    for (const char *at = std::strstr(log, marker); at != nullptr; at = std::strstr(at + 1, marker)) {
        const char *number = at;
        while (number > log && number[-1] >= '0' && number[-1] <= '9')
            --number;
        long long declared = 0, present = 0;
        if (number == at || std::sscanf(number, "%lld (should be %lld)", &declared, &present) != 2)
            continue;
        if (declared > present && declared < placeholderBytes)
            found = path + " is truncated: its header declares " + std::to_string(declared) +
                    " bytes, the file holds " + std::to_string(present) + "; it ends at frame " +
                    std::to_string(framesRead);
    }
    return found;
}

void SoundFile::clipOnWrite() { sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE); }

void SoundFile::close() {
    SNDFILE *closing = handle;
    handle = nullptr;
    const int error = sf_close(closing);
    if (error != 0)
        throw ToolError("error finishing " + path + ": " + sf_error_number(error));
}

} // namespace orvane::tool
