#include "OutputFormat.h"

#include "SoundFile.h"
#include "ToolError.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace orvane::tool {

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Other spellings in common use for the extension libsndfile reports.
std::set<std::string> extensionsFor(int majorFormat) {
    SF_FORMAT_INFO info{};
    info.format = majorFormat;
    std::set<std::string> names;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.extension != nullptr)
        names.insert(lowerCase(info.extension));
    if (names.count("wav") || majorFormat == SF_FORMAT_RF64 || majorFormat == SF_FORMAT_WAVEX)
        names.insert({"wav", "wave"});
    if (names.count("aiff"))
        names.insert({"aif", "aifc"});
    if (names.count("oga"))
        names.insert({"ogg", "opus"});
    return names;
}

std::set<std::string> allSoundExtensions() {
    std::set<std::string> names;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int index = 0; index < count; ++index) {
        SF_FORMAT_INFO info{};
        info.format = index;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) == 0) {
            const auto spellings = extensionsFor(info.format);
            names.insert(spellings.begin(), spellings.end());
        }
    }
    return names;
}

} // namespace

// A name that promises another format would mislead whoever opens the file.
void checkOutputExtension(const std::string &outputPath, int format, bool keepInputFormat) {
    std::string extension = std::filesystem::path(outputPath).extension().string();
    if (extension.size() < 2)
        return;
    extension = lowerCase(extension.substr(1));
    if (!allSoundExtensions().count(extension) || extensionsFor(format & SF_FORMAT_TYPEMASK).count(extension))
        return;
    if (keepInputFormat)
        throw ToolError("output " + outputPath + ": the input's format is " + describeFormat(format) +
                        ", which a ." + extension + " name would misrepresent");
    throw ToolError("output " + outputPath + ": the output is 32-bit float WAV; name it .wav, "
                    "or pass --keep-format to write the input's format");
}

SF_INFO chooseOutputFormat(const SF_INFO &input, bool keepInputFormat) {
    SF_INFO format{};
    format.samplerate = input.samplerate;
    format.channels = input.channels;
    format.format = keepInputFormat ? input.format : (SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    if (!sf_format_check(&format))
        throw ToolError("cannot write the input's format (" + describeFormat(input.format) +
                        "); leave out --keep-format to write 32-bit float WAV");
    return format;
}

} // namespace orvane::tool
