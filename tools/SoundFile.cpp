/*
 * Wraps libsndfile handles for reading and writing sound from paths, descriptors and streams. The
 * open functions pick a way to reach the data, check the result and hand the handle to a
 * SoundFile, whose destructor closes it. Reading does not throw on a decoding error: readFrames
 * stores the message and truncation words it once the caller knows how many frames came. Writing
 * throws at once, and close reports what goes wrong while the file is being finished.
 */
#include "SoundFile.h"

#include "StandardStreams.h"
#include "ToolError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

namespace orvane::tool {

namespace {

// The query concerns the library and no open file, so it takes a null handle. A code libsndfile
// cannot name is shown in hex, so 255 would read "format 0xff".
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
    // Container and sample encoding share one integer; each is masked out and looked up by itself.
    return formatName(SFC_GET_FORMAT_INFO, format & SF_FORMAT_TYPEMASK) + ", " +
           formatName(SFC_GET_FORMAT_INFO, format & SF_FORMAT_SUBMASK);
}

bool isFloatFormat(int format) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

SoundFile::SoundFile(SNDFILE *openHandle, const SF_INFO &info, std::string filePath)
    : handle(openHandle), fileInfo(info), path(std::move(filePath)) {}

// The source gives up its handle so that its destructor does not close it a second time. Moving
// pipe leaves the StreamingInput at the same address, so the pointer libsndfile holds for its
// callbacks stays good.
SoundFile::SoundFile(SoundFile &&other) noexcept
    : pipe(std::move(other.pipe)), handle(other.handle), fileInfo(other.fileInfo), path(std::move(other.path)),
      readError(std::move(other.readError)) {
    other.handle = nullptr;
}

// The handle is null after a move or after close(). This body runs before the members are
// destroyed, so sf_close can still reach the stream in pipe.
SoundFile::~SoundFile() {
    if (handle != nullptr)
        sf_close(handle);
}

namespace {

// A null handle passes through, as the callers have dealt with it already. No SoundFile owns the
// handle yet, so it is closed here before the throw.
void checkOpened(SNDFILE *handle, const SF_INFO &info, const std::string &shown) {
    if (handle != nullptr && (info.channels < 1 || info.samplerate < 1)) {
        sf_close(handle);
        throw ToolError("cannot read " + shown + ": no channels or no sample rate");
    }
}

std::string rawHint(const RawInput &raw) {
    return raw.given() ? "" : " (headerless samples need --rate, --channels and --encoding)";
}

} // namespace

SoundFile SoundFile::openForReading(const std::string &path, const RawInput &raw, bool lengthNeeded) {
    SF_INFO info{};
    // Headerless data tells libsndfile nothing about itself, so the rate, channels and format must
    // be in info before the open.
    if (raw.given()) {
        info.samplerate = raw.sampleRate;
        info.channels = raw.channels;
        info.format = raw.format;
    }
    if (isStandardStream(path)) {
        const std::string shown = "standard input";
        // A redirected regular file can seek and takes this way even when no length is needed; a
        // pipe comes here only to be spooled, and is otherwise streamed below.
        if (lengthNeeded || isRegularFile(STDIN_FILENO)) {
            const int descriptor = seekableStandardInput();
            // SF_TRUE hands the descriptor to libsndfile, which closes it together with the
            // handle.
            SNDFILE *handle = sf_open_fd(descriptor, SFM_READ, &info, SF_TRUE);
            if (handle == nullptr)
                throw ToolError("cannot read " + shown + ": " + sf_strerror(nullptr) + rawHint(raw));
            checkOpened(handle, info, shown);
            return SoundFile(handle, info, shown);
        }
        auto stream = std::make_unique<StreamingInput>(STDIN_FILENO);
        SF_VIRTUAL_IO io = StreamingInput::callbacks();
        // libsndfile keeps the bare pointer to the stream, so the stream has to live as long as
        // the handle. It stays in this scope while checkOpened may still throw, and moves into the
        // SoundFile after that.
        SNDFILE *handle = sf_open_virtual(&io, SFM_READ, &info, stream.get());
        if (handle == nullptr)
            throw ToolError("cannot read " + shown + ": " + sf_strerror(nullptr) + rawHint(raw));
        checkOpened(handle, info, shown);
        SoundFile file(handle, info, shown);
        file.pipe = std::move(stream);
        return file;
    }
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        throw ToolError("input " + path + " not found");
    if (std::filesystem::is_directory(path, error))
        throw ToolError("input " + path + " is a directory");
    // libsndfile's message for an unreadable file is vague; errno is not.
    if (!std::ifstream(path, std::ios::binary))
        throw ToolError("cannot read input " + path + ": " + std::strerror(errno));

    // An open may change info, so the request is kept unaltered for the second attempt.
    const SF_INFO asked = info;
    SNDFILE *handle = sf_open(path.c_str(), SFM_READ, &info);
    if (handle == nullptr && sf_error(nullptr) == SF_ERR_MALFORMED_FILE) {
        // A CAF cut short is refused for a chunk longer than the file. Read
        // front to back, as from a pipe, it gives what is there, and the
        // shortfall is reported like any other.
        const std::string why = sf_strerror(nullptr);
        // The reason for the first refusal has been copied by now, because the next open would
        // replace it; both failures below report that one.
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            throw ToolError("cannot read input " + path + ": " + why);
        // The true makes the stream close the descriptor, which sf_open_virtual never sees.
        auto stream = std::make_unique<StreamingInput>(descriptor, true);
        SF_VIRTUAL_IO io = StreamingInput::callbacks();
        info = asked;
        handle = sf_open_virtual(&io, SFM_READ, &info, stream.get());
        if (handle == nullptr)
            throw ToolError("cannot read input " + path + ": " + why);
        checkOpened(handle, info, "input " + path);
        SoundFile file(handle, info, path);
        file.pipe = std::move(stream);
        return file;
    }
    if (handle == nullptr)
        throw ToolError("cannot read input " + path + ": " + sf_strerror(nullptr) + rawHint(raw));
    checkOpened(handle, info, "input " + path);
    return SoundFile(handle, info, path);
}

SoundFile SoundFile::openForWriting(const std::string &path, const SF_INFO &format, const std::string &shownAs) {
    SF_INFO info = format;
    // Checked before the open, which would create the file or empty an existing one even for a
    // combination that cannot be written.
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
    // The descriptor belongs to this call from the start, so a refused format closes it as well.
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

// pipe stays null here: the stream remains the caller's, and closing the handle may still write
// through it.
SoundFile SoundFile::openForWriting(StreamingOutput &stream, const SF_INFO &format, const std::string &shownAs) {
    SF_INFO info = format;
    SF_VIRTUAL_IO io = StreamingOutput::callbacks();
    SNDFILE *handle = sf_open_virtual(&io, SFM_WRITE, &info, &stream);
    if (handle == nullptr)
        throw ToolError("cannot write " + shownAs + ": " + sf_strerror(nullptr));
    return SoundFile(handle, info, shownAs);
}

sf_count_t SoundFile::readFrames(float *interleaved, sf_count_t frames) {
    // After a failure the decoder is not asked again, so a caller that loops until 0 stops and the
    // first message is kept.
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

// Tries three signs of a shortfall in order: a stored decoding error, fewer frames than the header
// declares, and a size mismatch in libsndfile's log. The first that applies is the answer.
std::string SoundFile::truncation(sf_count_t framesRead) {
    if (!readError.empty())
        return path + " could not be decoded past frame " + std::to_string(framesRead) + " (" + readError +
               "); the frames before it were rendered";
    // Lengths this close to the 32-bit limit are what sox and ffmpeg write
    // when they cannot go back to fill in the real one.
    constexpr long long placeholderBytes = 0x7fff0000LL;
    // With 48000 frames declared and 30000 read, the shortfall is reported. SF_COUNT_MAX stands
    // for an unknown length and is ruled out before the multiplication, which it would overflow.
    // The limit is in bytes and is divided by four, as for four-byte samples: 536854528 samples,
    // or 268427264 stereo frames.
    if (fileInfo.frames > framesRead && fileInfo.frames < SF_COUNT_MAX &&
        fileInfo.frames * fileInfo.channels < placeholderBytes / 4)
        return path + " ends at frame " + std::to_string(framesRead) + ", short of the " +
               std::to_string(fileInfo.frames) + " frames its header declares";
    // libsndfile reads what is there and, for every container, notes a chunk
    // or header size beyond the end of the file in its log as
    // "<name> : <declared> (should be <present>)".
    char log[8192] = {};
    sf_command(handle, SFC_GET_LOG_INFO, log, sizeof log);
    // The last such line is the sound's own chunk; a container's size comes first.
    std::string found;
    const char *marker = " (should be ";
    for (const char *at = std::strstr(log, marker); at != nullptr; at = std::strstr(at + 1, marker)) {
        // The marker starts after the declared size, so the digits are found by walking back. In
        // "data : 4000 (should be 2500)" number ends on the 4, and sscanf then reads 4000 and
        // 2500.
        const char *number = at;
        while (number > log && number[-1] >= '0' && number[-1] <= '9')
            --number;
        long long declared = 0, present = 0;
        if (number == at || std::sscanf(number, "%lld (should be %lld)", &declared, &present) != 2)
            continue;
        // A later match overwrites an earlier one. A declared size below the present one is no
        // truncation.
        if (declared > present && declared < placeholderBytes)
            found = path + " is truncated: its header declares " + std::to_string(declared) +
                    " bytes, the file holds " + std::to_string(present) + "; it ends at frame " +
                    std::to_string(framesRead);
    }
    return found;
}

void SoundFile::clipOnWrite() { sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE); }

void SoundFile::setEncodingQuality(double quality) {
    // An encoder that does not take the setting answers something other than SF_TRUE, and that
    // ends in an exception.
    if (sf_command(handle, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality) != SF_TRUE)
        throw ToolError("cannot set the encoding quality of " + path + ": " + sf_strerror(handle));
}

// The handle is cleared first, so the destructor does not close it again when this throws. It is
// gone after sf_close, so the message comes from the error number instead of the handle.
void SoundFile::close() {
    SNDFILE *closing = handle;
    handle = nullptr;
    const int error = sf_close(closing);
    if (error != 0)
        throw ToolError("error finishing " + path + ": " + sf_error_number(error));
}

} // namespace orvane::tool
