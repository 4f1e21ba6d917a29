// What the tool says about a render on standard error (so that standard
// output can carry audio): the summary, the bands as designed with each
// automated control as its curve, and the notes and warnings.
#pragma once

#include "Automation.h"
#include "Render.h"

#include <string>
#include <vector>

namespace orvane::tool {

// "3 frames", "1 frame".
std::string plural(long long count, const char *word);

// path, or the stream's name ("standard input") for "-".
std::string shownPath(const std::string &path, const char *stream);

// Two lines: "orvane: rendered ..." and "orvane: bands: ...".
std::string renderSummaryText(const std::string &input, const std::string &output, const RenderSummary &summary,
                              const std::vector<Automation> &automation = {});

// Notes, warnings and the summary of one render, as one block of text;
// quiet keeps only the warnings.
std::string renderReport(const std::string &input, const std::string &output, const RenderSummary &summary,
                         const std::vector<Automation> &automation, bool quiet);

} // namespace orvane::tool
