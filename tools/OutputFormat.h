// What a render writes. The container comes from --format, from the output's
// extension, or with --keep-format from the input; the sample format from
// --bits, from the input with --keep-format, or else 32-bit float where the
// container holds floats (24-bit integers for FLAC). A name whose extension
// says another format than the one written is refused, and so is a name
// without a known sound extension unless --format says what to write.
#pragma once

#include <sndfile.h>

#include <string>

namespace orvane::tool {

struct OutputRequest {
    std::string formatName; // as outputFormatNames; empty: from the name
    std::string bits;       // 16, 24, 32 or float; empty: see above
    bool keepInputFormat = false;
    std::string quality;    // 0 to 10 for the lossy formats; empty: the encoder's default
};

// The options' own values, before any file is looked at: a --format or
// --bits outside their lists, --bits or --quality where the format has no
// such thing, a format this libsndfile cannot write. Throws UsageError.
void checkOutputRequest(const OutputRequest &request);

// --quality as libsndfile takes it (0 to 1), or -1 when not given.
double encodingQuality(const OutputRequest &request);

// True for the containers written front to back, which can stream into a pipe.
bool streamsToPipe(int format);

// Same rate and channels as the input. outputPath "-" is standard output.
// Throws ToolError naming what to change.
SF_INFO chooseOutputFormat(const SF_INFO &input, const std::string &outputPath, const OutputRequest &request);

// The integer width the tool rounds to, or 0 when libsndfile converts (float
// and the compressed subtypes).
int integerBits(int format);

// The names --format takes, for --help and messages.
extern const char *const outputFormatNames;

} // namespace orvane::tool
