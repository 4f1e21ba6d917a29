// The demo: synthesises a phrase, renders it through the demo preset, and
// measures and plots that preset's response.
#pragma once

#include "ModuleLibrary.h"
#include "Render.h"

#include <string>

namespace orvane::tool {

struct DemoRequest {
    std::string outputDirectory;
    std::string presetPath;
};

struct DemoFiles {
    std::string input, output, plot, table;
    RenderSummary render;
};

// Throws ToolError; files already finished stay, none is left half-written.
DemoFiles runDemo(const DemoRequest &request, const host::ModuleLibrary &library);

} // namespace orvane::tool
