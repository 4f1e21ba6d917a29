/*
 * Turns the typed options for headerless input into a sample rate, a channel count and one
 * libsndfile format word. parseRawInput settles first whether there is a description at all, then
 * parses the numbers. defaultBits supplies a missing width, and subtypeFor turns encoding and
 * width into a subtype, refusing unknown names and unsupported widths.
 */
#include "RawInput.h"

#include "NumberText.h"
#include "ToolError.h"

#include <sndfile.h>

namespace orvane::tool {

const char *const rawEncodingNames = "signed-integer, unsigned-integer, floating-point, a-law, u-law";

namespace {

int subtypeFor(const std::string &encoding, int bits) {
    // sox accepts the leading word alone, and so do we.
    const auto is = [&](const char *full, const char *shortName) { return encoding == full || encoding == shortName; };
    if (is("signed-integer", "signed")) {
        switch (bits) {
        case 8: return SF_FORMAT_PCM_S8;
        case 16: return SF_FORMAT_PCM_16;
        case 24: return SF_FORMAT_PCM_24;
        case 32: return SF_FORMAT_PCM_32;
        default: break;
        }
    } else if (is("unsigned-integer", "unsigned")) {
        if (bits == 8)
            return SF_FORMAT_PCM_U8;
    } else if (is("floating-point", "float")) {
        if (bits == 32)
            return SF_FORMAT_FLOAT;
        if (bits == 64)
            return SF_FORMAT_DOUBLE;
    } else if (is("a-law", "alaw")) {
        if (bits == 8)
            return SF_FORMAT_ALAW;
    } else if (is("u-law", "ulaw") || encoding == "mu-law") {
        if (bits == 8)
            return SF_FORMAT_ULAW;
    } else {
        throw UsageError("--encoding: '" + encoding + "' is not one of " + rawEncodingNames);
    }
    // Reached when the encoding is known but the width is not one of its cases, such as
    // unsigned-integer with 16 bits.
    throw UsageError("--encoding " + encoding + " does not come in " + std::to_string(bits) + " bits");
}

int defaultBits(const std::string &encoding) {
    // The match is anchored at position 0, so "unsigned-integer" is not caught here and gets 8. A
    // misspelt name gets a width too; subtypeFor then rejects it.
    if (encoding.rfind("signed", 0) == 0)
        return 16;
    if (encoding.rfind("floating", 0) == 0 || encoding == "float")
        return 32;
    return 8;
}

} // namespace

RawInput parseRawInput(const std::string &rate, const std::string &channels, const std::string &encoding,
                       const std::string &bits, const std::string &endian) {
    // The default RawInput has a sample rate of 0, so given() is false.
    if (rate.empty() && channels.empty() && encoding.empty() && bits.empty() && endian.empty())
        return {};
    if (rate.empty() || channels.empty() || encoding.empty())
        throw UsageError("headerless input needs all of --rate, --channels and --encoding");
    RawInput raw;
    raw.sampleRate = static_cast<int>(parseInteger(rate, "--rate", 1, 768000));
    raw.channels = static_cast<int>(parseInteger(channels, "--channels", 1, 1024));
    // The range is only a first filter: 12 passes here and is refused by subtypeFor.
    const int width = bits.empty() ? defaultBits(encoding) : static_cast<int>(parseInteger(bits, "--input-bits", 8, 64));
    int byteOrder = SF_ENDIAN_LITTLE;
    if (endian == "big")
        byteOrder = SF_ENDIAN_BIG;
    else if (!endian.empty() && endian != "little")
        throw UsageError("--endian: '" + endian + "' is not little or big");
    raw.format = SF_FORMAT_RAW | subtypeFor(encoding, width) | byteOrder;
    return raw;
}

} // namespace orvane::tool
