// Headerless input described the way sox users describe it: a sample rate,
// a channel count and an encoding (signed-integer, unsigned-integer,
// floating-point, a-law, u-law) of some bits, little-endian unless told.
#pragma once

#include <string>

namespace orvane::tool {

struct RawInput {
    int sampleRate = 0; // 0: the input carries a header
    int channels = 0;
    int format = 0;     // libsndfile's SF_FORMAT_RAW with subtype and endianness
    bool given() const { return sampleRate > 0; }
};

// The option texts as typed; all empty means no raw description. Throws
// UsageError for a missing, unknown or contradictory part.
RawInput parseRawInput(const std::string &rate, const std::string &channels, const std::string &encoding,
                       const std::string &bits, const std::string &endian);

// The encodings, for --help and messages.
extern const char *const rawEncodingNames;

} // namespace orvane::tool
