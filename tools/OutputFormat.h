// What a render writes: 32-bit float WAV, which holds any level the bands
// produce, or the input's own format on request, under a name that says so.
#pragma once

#include <sndfile.h>

#include <string>

namespace orvane::tool {

// Same rate and channels as the input. Throws ToolError when libsndfile
// cannot write the input's format.
SF_INFO chooseOutputFormat(const SF_INFO &input, bool keepInputFormat);

// Throws ToolError when the output's extension names another sound format
// than the one it will hold; unknown extensions and none are accepted.
void checkOutputExtension(const std::string &outputPath, int format, bool keepInputFormat);

} // namespace orvane::tool
