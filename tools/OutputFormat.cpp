#include "OutputFormat.h"

#include "SoundFile.h"
#include "StandardStreams.h"
#include "ToolError.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace orvane::tool {

const char *const outputFormatNames = "wav, flac, aiff, au, raw, w64, caf, rf64";

namespace {

struct Container {
    std::string_view name; // as --format takes it
    int majorFormat;
    std::string_view extensions[3];
};

constexpr Container containers[] = {
    {"wav", SF_FORMAT_WAV, {"wav", "wave"}},   {"flac", SF_FORMAT_FLAC, {"flac"}},
    {"aiff", SF_FORMAT_AIFF, {"aiff", "aif", "aifc"}}, {"au", SF_FORMAT_AU, {"au", "snd"}},
    {"raw", SF_FORMAT_RAW, {"raw", "pcm"}},    {"w64", SF_FORMAT_W64, {"w64"}},
    {"caf", SF_FORMAT_CAF, {"caf"}},           {"rf64", SF_FORMAT_RF64, {"rf64"}},
    {"ogg", SF_FORMAT_OGG, {"ogg", "oga"}},
};

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const Container *byName(const std::string &name) {
    for (const Container &container : containers)
        if (container.name == name && container.majorFormat != SF_FORMAT_OGG)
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
    if (!bits.empty())
        throw ToolError("--bits: '" + bits + "' is not one of 16, 24, 32 or float");
    return majorFormat == SF_FORMAT_FLAC ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
}

} // namespace

int integerBits(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32: return 32;
    default: return 0;
    }
}

SF_INFO chooseOutputFormat(const SF_INFO &input, const std::string &outputPath, const OutputRequest &request) {
    const bool toStream = isStandardStream(outputPath);
    const std::string extension = toStream ? std::string() : extensionOf(outputPath);
    const Container *named = extension.empty() ? nullptr : byExtension(extension);
    const std::string shown = toStream ? std::string("standard output") : "output " + outputPath;

    int majorFormat = 0;
    if (!request.formatName.empty()) {
        const Container *chosen = byName(lowerCase(request.formatName));
        if (chosen == nullptr)
            throw ToolError("--format: '" + request.formatName + "' is not one of " + outputFormatNames);
        majorFormat = chosen->majorFormat;
        if (request.keepInputFormat && family(input.format & SF_FORMAT_TYPEMASK) != majorFormat)
            throw ToolError("--format " + request.formatName + " contradicts --keep-format (the input is " +
                            describeFormat(input.format) + ")");
    } else if (request.keepInputFormat) {
        majorFormat = input.format & SF_FORMAT_TYPEMASK;
    } else if (named != nullptr) {
        majorFormat = named->majorFormat;
    } else if (toStream) {
        throw ToolError("standard output: give --format (" + std::string(outputFormatNames) +
                        ") or --keep-format to say what to write");
    } else {
        throw ToolError(shown + ": " + (extension.empty() ? "no extension" : "unknown extension ." + extension) +
                        " to choose the format from; name it .wav, .flac, .aiff, ... or give --format");
    }

    if (!toStream) {
        if (named != nullptr && family(named->majorFormat) != family(majorFormat))
            throw ToolError(shown + ": a ." + extension + " name would misrepresent the " +
                            describeFormat(majorFormat | SF_FORMAT_PCM_16).substr(
                                0, describeFormat(majorFormat | SF_FORMAT_PCM_16).find(',')) +
                            " written" + (request.keepInputFormat ? " (the input's format)" : ""));
        if (named == nullptr && request.formatName.empty())
            throw ToolError(shown + ": " + (extension.empty() ? "no extension" : "unknown extension ." + extension) +
                            " to check against the input's format; name it as the input's format or give --format");
    }

    SF_INFO format{};
    format.samplerate = input.samplerate;
    format.channels = input.channels;
    const int keptSubtype = input.format & SF_FORMAT_SUBMASK;
    const bool keepSubtype = request.keepInputFormat && request.bits.empty();
    format.format = majorFormat | (keepSubtype ? keptSubtype : subtypeFor(request.bits, majorFormat));
    if (!sf_format_check(&format)) {
        if (keepSubtype)
            throw ToolError("cannot write the input's format (" + describeFormat(input.format) +
                            "); leave out --keep-format or give --bits");
        throw ToolError("cannot write " + describeFormat(format.format) + " with " +
                        std::to_string(format.channels) + " channel" + (format.channels == 1 ? "" : "s") +
                        " at " + std::to_string(format.samplerate) + " Hz; choose other --bits or --format");
    }
    return format;
}

} // namespace orvane::tool
