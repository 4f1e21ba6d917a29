// Renders an audio file through the equaliser: every channel through its own
// module instance at the file's own sample rate, automated controls written
// into their streams sample by sample, then output gain, rounding with
// dither for integer formats, and a watch on what the signal did.
#pragma once

#include "Automation.h"
#include "BandLimits.h"
#include "BandSettings.h"
#include "EqualiserPins.h"
#include "ModuleLibrary.h"
#include "OutputFormat.h"
#include "RawInput.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::tool {

struct RenderRequest {
    std::string inputPath;  // "-": standard input
    std::string outputPath; // "-": standard output
    EqualiserSettings settings;
    std::vector<Automation> automation;
    int32_t blockSize = 256;
    OutputRequest output;
    bool dither = true;   // TPDF dither when rounding to integers
    double gainDb = 0.0;  // after the equaliser
    bool clamp = false;   // limit values the module would limit, and say so
    bool showProgress = true; // on a terminal, for long files
    RawInput raw;             // how to read headerless input
};

struct RenderSummary {
    int64_t frames = 0;
    int channels = 0;
    int sampleRate = 0;
    double elapsedSeconds = 0.0;
    std::string outputFormat;
    bool dithered = false;
    EqualiserDesign design;
    LimitNotes limitNotes;             // values --clamp limited
    std::vector<std::string> warnings; // what went wrong in the signal
};

// Throws ToolError for every failure; the output then stays as it was.
RenderSummary render(const RenderRequest &request, const host::ModuleLibrary &library);

// Everything render() checks before it writes the first sample, without
// writing: the input, the output's name and format, and the settings and
// curves at the input's rate. Throws ToolError. Not for standard input,
// which can be read only once.
void checkRender(const RenderRequest &request, const host::ModuleLibrary &library);

} // namespace orvane::tool
