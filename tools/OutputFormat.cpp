/*
 * Decides which container and encoding an output file gets, from the options, the output name and
 * the input's format. checkOutputRequest judges the options alone, before any file is known;
 * chooseOutputFormat repeats the checks that depend on the container once the name or the input
 * has settled it. Both draw on one table of containers, and libsndfile has the last word on
 * whether a combination can be written. Bad option values raise UsageError, while conflicts with
 * the files or the library mostly raise ToolError.
 */
#include "OutputFormat.h"

#include "SoundFile.h"
#include "StandardStreams.h"
#include "NumberText.h"
#include "ToolError.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace orvane::tool {

// Shown in error messages only. A container added to the table below has to be added here by hand.
const char *const outputFormatNames = "wav, flac, aiff, au, raw, w64, caf, rf64, ogg, opus, mp3";

namespace {

struct Container {
    std::string_view name; // as --format takes it
    int majorFormat;
    // Spellings are lower case without the dot. Unused slots are empty views, which byExtension
    // skips.
    std::string_view extensions[3];
    int lossySubtype = 0; // the one encoding of a lossy format; 0 for PCM containers
};

// ogg and opus share one major format and differ only in lossySubtype, so comparing major formats
// alone cannot tell them apart.
constexpr Container containers[] = {
    {"wav", SF_FORMAT_WAV, {"wav", "wave"}},   {"flac", SF_FORMAT_FLAC, {"flac"}},
    {"aiff", SF_FORMAT_AIFF, {"aiff", "aif", "aifc"}}, {"au", SF_FORMAT_AU, {"au", "snd"}},
    {"raw", SF_FORMAT_RAW, {"raw", "pcm"}},    {"w64", SF_FORMAT_W64, {"w64"}},
    {"caf", SF_FORMAT_CAF, {"caf"}},           {"rf64", SF_FORMAT_RF64, {"rf64"}},
    {"ogg", SF_FORMAT_OGG, {"ogg", "oga"}, SF_FORMAT_VORBIS},
    {"opus", SF_FORMAT_OGG, {"opus"}, SF_FORMAT_OPUS},
    {"mp3", SF_FORMAT_MPEG, {"mp3"}, SF_FORMAT_MPEG_LAYER_III},
};

// libsndfile is built with or without each lossy encoder: ask it.
bool libraryWrites(const Container &container) {
    // The probe uses its own plain rate and channel count, not the input's. That keeps a missing
    // encoder apart from a rate the container cannot hold, which chooseOutputFormat reports
    // separately.
    SF_INFO probe{};
    probe.samplerate = 48000;
    probe.channels = 1;
    probe.format = container.majorFormat | (container.lossySubtype != 0 ? container.lossySubtype : SF_FORMAT_PCM_16);
    return sf_format_check(&probe) != 0;
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Compares exactly, so callers lower-case the user's text first. Returns a pointer into the static
// table, or null for an unknown name.
const Container *byName(const std::string &name) {
    for (const Container &container : containers)
        if (container.name == name)
            return &container;
    return nullptr;
}

const Container *byExtension(const std::string &extension) {
    for (const Container &container : containers)
        for (std::string_view spelling : container.extensions)
            if (!spelling.empty() && spelling == extension)
                return &container;
    return nullptr;
}

// WAVEX holds the same as WAV under the same name.
int family(int majorFormat) { return majorFormat == SF_FORMAT_WAVEX ? SF_FORMAT_WAV : majorFormat; }

std::string extensionOf(const std::string &path) {
    // The result has no dot and is in lower case: "Take.WAV" gives "wav". Both "take" and "take."
    // give an empty string, the latter because its extension is the dot alone.
    const std::string extension = std::filesystem::path(path).extension().string();
    return extension.size() < 2 ? std::string() : lowerCase(extension.substr(1));
}

int subtypeFor(const std::string &bits, int majorFormat) {
    if (bits == "16")
        return SF_FORMAT_PCM_16;
    if (bits == "24")
        return SF_FORMAT_PCM_24;
    if (bits == "32")
        return SF_FORMAT_PCM_32;
    if (bits == "float")
        return SF_FORMAT_FLOAT;
    // An empty text means the user made no choice and falls through to the default; anything else
    // unknown is an error.
    if (!bits.empty())
        throw UsageError("--bits: '" + bits + "' is not one of 16, 24, 32 or float");
    // FLAC holds no float samples, so it defaults to 24 bits; the other containers default to
    // float.
    return majorFormat == SF_FORMAT_FLAC ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
}

// Why libsndfile refused a combination, in the terms of the options that change it.
std::string formatLimitReason(const SF_INFO &format) {
    // Changes one thing at a time to find the cause. If the same container accepts another sample
    // type at this rate and channel count, the width was at fault: FLAC refuses float but takes 16
    // bits, so the hint is --bits.
    SF_INFO other = format;
    for (int subtype : {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_FLOAT}) {
        other.format = (format.format & SF_FORMAT_TYPEMASK) | subtype;
        if (sf_format_check(&other))
            return "; it takes other --bits";
    }
    // Float WAV stands in for a container with few limits. If even that is refused, the rate or
    // channel count is the problem and changing the format would not help.
    other.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    if (!sf_format_check(&other))
        return "; no format takes that rate and channel count";
    return "; that format cannot hold this rate or channel count, choose another --format";
}

} // namespace

void checkOutputRequest(const OutputRequest &request) {
    const Container *chosen = nullptr;
    if (!request.formatName.empty()) {
        chosen = byName(lowerCase(request.formatName));
        if (chosen == nullptr)
            throw UsageError("--format: '" + request.formatName + "' is not one of " + outputFormatNames);
        if (chosen->lossySubtype != 0 && !request.bits.empty())
            throw UsageError("--bits: " + std::string(chosen->name) + " has no sample width to choose");
    }
    // Called for its exception only. The major format of 0 does not matter, because it is
    // consulted only when bits is empty.
    if (!request.bits.empty())
        subtypeFor(request.bits, 0);
    if (!request.quality.empty()) {
        const double quality = parseFiniteNumber(request.quality, "--quality");
        if (quality < 0.0 || quality > 10.0)
            throw UsageError("--quality: " + request.quality + " is outside 0 to 10");
        // Without --format the container is not known yet, so chosen is null and this question is
        // left to chooseOutputFormat.
        if (chosen != nullptr && chosen->lossySubtype == 0)
            throw UsageError("--quality: " + std::string(chosen->name) + " is lossless; only ogg, opus and mp3 take a quality");
    }
}

double encodingQuality(const OutputRequest &request) {
    // Maps the user's 0 to 10 onto 0 to 1, so "7" becomes 0.7; -1 lies outside that range and
    // means no quality was given. The limits are not tested again here, so checkOutputRequest has
    // to run first.
    return request.quality.empty() ? -1.0 : parseFiniteNumber(request.quality, "--quality") / 10.0;
}

bool streamsToPipe(int format) {
    // The mask drops the encoding, so only the container counts. One that is not listed answers
    // false, so a new container is not piped until it is added here.
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_AU:
    case SF_FORMAT_RAW:
    case SF_FORMAT_FLAC:
    case SF_FORMAT_OGG:
    case SF_FORMAT_MPEG: return true;
    default: return false;
    }
}

int integerBits(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32: return 32;
    // 0 means the encoding is not integer PCM of a listed width, as with float and the lossy
    // encodings.
    default: return 0;
    }
}

// The container comes from --format first, then from --keep-format, then from the extension.
// Standard output has no extension, so it needs one of the two options. The steps after that check
// the choice against the file name, pick the encoding and ask libsndfile about the result.
SF_INFO chooseOutputFormat(const SF_INFO &input, const std::string &outputPath, const OutputRequest &request) {
    const bool toStream = isStandardStream(outputPath);
    const std::string extension = toStream ? std::string() : extensionOf(outputPath);
    const Container *named = extension.empty() ? nullptr : byExtension(extension);
    const std::string shown = toStream ? std::string("standard output") : "output " + outputPath;

    int majorFormat = 0;
    // named is what the extension says, chosen is the table entry that was picked. chosen stays
    // null when --keep-format alone decides, because the input's container need not be in the
    // table.
    const Container *chosen = nullptr;
    if (!request.formatName.empty()) {
        chosen = byName(lowerCase(request.formatName));
        if (chosen == nullptr)
            throw UsageError("--format: '" + request.formatName + "' is not one of " + outputFormatNames);
        majorFormat = chosen->majorFormat;
        // Both options together are accepted only if they agree. A WAVEX input with --format wav
        // passes, and is then written as plain WAV.
        if (request.keepInputFormat && family(input.format & SF_FORMAT_TYPEMASK) != majorFormat)
            throw ToolError("--format " + request.formatName + " contradicts --keep-format (the input is " +
                            describeFormat(input.format) + ")");
    } else if (request.keepInputFormat) {
        // Takes the input's value as it is, so a WAVEX input stays WAVEX.
        majorFormat = input.format & SF_FORMAT_TYPEMASK;
    } else if (named != nullptr) {
        chosen = named;
        majorFormat = named->majorFormat;
    } else if (toStream) {
        throw ToolError("standard output: give --format (" + std::string(outputFormatNames) +
                        ") or --keep-format to say what to write");
    } else {
        throw ToolError(shown + ": " + (extension.empty() ? "no extension" : "unknown extension ." + extension) +
                        " to choose the format from; name it .wav, .flac, .aiff, ... or give --format");
    }

    if (!toStream) {
        // A known extension has to fit the container. "out.wav" with --format flac is refused, and
        // so is "out.ogg" with --format opus: their major formats are equal, but the lossy
        // encodings differ.
        if (named != nullptr && (family(named->majorFormat) != family(majorFormat) ||
                                 (chosen != nullptr && named->lossySubtype != chosen->lossySubtype)))
            throw ToolError(shown + ": a ." + extension + " name would misrepresent the " +
                            describeFormat(majorFormat | SF_FORMAT_PCM_16).substr(
                                0, describeFormat(majorFormat | SF_FORMAT_PCM_16).find(',')) +
                            " written" + (request.keepInputFormat ? " (the input's format)" : ""));
        // An unknown extension is accepted when --format states the container, so "take.dat" with
        // --format wav passes. With --keep-format alone it is refused.
        if (named == nullptr && request.formatName.empty())
            throw ToolError(shown + ": " + (extension.empty() ? "no extension" : "unknown extension ." + extension) +
                            " to check against the input's format; name it as the input's format or give --format");
    }

    SF_INFO format{};
    // Rate and channel count are always the input's; no option changes them.
    format.samplerate = input.samplerate;
    format.channels = input.channels;
    const int keptSubtype = input.format & SF_FORMAT_SUBMASK;
    // --bits overrides the kept encoding but not the kept container: a 24-bit AIFF with
    // --keep-format and --bits 16 becomes a 16-bit AIFF.
    const bool keepSubtype = request.keepInputFormat && request.bits.empty();
    // Covers what checkOutputRequest could not see, such as --quality with "out.wav" and no
    // --format. A kept input format has no table entry and takes no quality either.
    if (!request.quality.empty() && (chosen == nullptr || chosen->lossySubtype == 0))
        throw UsageError("--quality: " + shown + " is lossless; only ogg, opus and mp3 take a quality");
    if (chosen != nullptr && chosen->lossySubtype != 0) {
        if (!request.bits.empty())
            throw UsageError("--bits: " + std::string(chosen->name) + " has no sample width to choose");
        // Asked before the general check below, so that a missing encoder gets its own message and
        // is not blamed on the rate or channels.
        if (!libraryWrites(*chosen))
            throw ToolError("cannot write " + std::string(chosen->name) + ": this libsndfile (" + sf_version_string() +
                            ") was built without its encoder");
        format.format = majorFormat | chosen->lossySubtype;
    } else {
        // With no --bits and nothing kept, "out.flac" becomes 24-bit FLAC and "out.wav" float WAV,
        // whatever encoding the input has.
        format.format = majorFormat | (keepSubtype ? keptSubtype : subtypeFor(request.bits, majorFormat));
    }
    if (!sf_format_check(&format)) {
        // libsndfile can read some formats that it cannot write, so a kept format may fail here.
        // The advice then concerns --keep-format, since the user named no encoding to correct.
        if (keepSubtype)
            throw ToolError("cannot write the input's format (" + describeFormat(input.format) +
                            "); leave out --keep-format or give --bits");
        throw ToolError("cannot write " + describeFormat(format.format) + " with " +
                        std::to_string(format.channels) + " channel" + (format.channels == 1 ? "" : "s") +
                        " at " + std::to_string(format.samplerate) + " Hz" + formatLimitReason(format));
    }
    return format;
}

} // namespace orvane::tool
