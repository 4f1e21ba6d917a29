// A band's design in a few words, for the render summary and the plot
// legend: "Peak, 900 Hz, -7.0 dB, 0.7 oct" — gain only for the types that
// use it, and the Q beside the octaves it gave.
#pragma once

#include "EqualiserPins.h"

#include <string>

namespace orvane::tool {

// Controls an automation curve drives, which the summary shows as curves.
struct ControlsShownElsewhere {
    bool frequency = false, gain = false, width = false;
};

std::string describeBand(const BandDesign &design, ControlsShownElsewhere elsewhere = {});

} // namespace orvane::tool
