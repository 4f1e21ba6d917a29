// A batch as batch users work: every input checked before the first render,
// so that a mistake shows before hours of rendering; an input that fails is
// reported and the others still render, several at once, each file's lines
// printed together and in the order given, with the same bytes as one at a
// time.
#pragma once

#include "ModuleLibrary.h"
#include "Render.h"

#include <string>
#include <vector>

namespace orvane::tool {

struct BatchItem {
    std::string input, output;
};

struct BatchOptions {
    unsigned jobs = 1;   // files rendered at once
    bool strict = false; // an input with warnings counts as failed
    bool quiet = false;  // only warnings and errors
};

// The machine's cores.
unsigned defaultJobs();

// shared: the request every item renders with, but for its paths. Returns
// how many inputs failed, after a closing line that says so.
int renderBatch(const std::vector<BatchItem> &items, const RenderRequest &shared, const BatchOptions &options,
                const host::ModuleLibrary &library);

} // namespace orvane::tool
