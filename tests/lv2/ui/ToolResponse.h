// The response `orvane response` measures, through the real library, for the
// settings a set of plug-in ports stands for: the independent computation the
// view's curve is held against.
#pragma once

#include "ControlValues.h"

#include <array>
#include <vector>

namespace orvane::lv2test {

struct ToolResponse {
    std::vector<double> frequenciesHz;
    std::vector<double> overallDb;
    std::array<std::vector<double>, lv2::ui::bandCount> bandDb;
};

// Each band as the plug-in designs it: Off as a 0 dB Peak (exactly flat), a
// shelf with the module parameter its slope and gain make. The tool limits
// a frequency above 0.95 of Nyquist as the module does (--clamp).
ToolResponse measureWithTool(const lv2::ui::ControlValues &values, double sampleRate, int points);

} // namespace orvane::lv2test
