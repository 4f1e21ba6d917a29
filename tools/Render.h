// Renders an audio file through the equaliser: every channel through its own
// module instance at the file's own sample rate.
#pragma once

#include "BandSettings.h"
#include "EqualiserPins.h"
#include "ModuleLibrary.h"

#include <cstdint>
#include <string>

namespace orvane::tool {

struct RenderRequest {
    std::string inputPath;
    std::string outputPath;
    EqualiserSettings settings;
    int32_t blockSize = 256;
    bool keepInputFormat = false; // otherwise 32-bit float WAV
    bool showProgress = true;     // on a terminal, for long files
};

struct RenderSummary {
    int64_t samplesPerChannel = 0;
    int channels = 0;
    int sampleRate = 0;
    double elapsedSeconds = 0.0;
    int64_t clippedSamples = 0; // beyond full scale in an integer output format
    std::string outputFormat;
    EqualiserDesign design;
};

// Throws ToolError for every failure; the output then stays as it was.
RenderSummary render(const RenderRequest &request, const host::ModuleLibrary &library);

} // namespace orvane::tool
