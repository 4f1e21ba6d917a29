// A band control that follows a curve in time instead of holding one value:
//   N:key=FROM..TO[:lin|:exp]      a ramp from the first frame to the last
//   N:key=lfo:RATEHz:±DEPTH        a sine of DEPTH around the band's own value
//   N:key=FILE.csv                 breakpoints "seconds,value", straight lines
//                                  between them, held before the first and
//                                  after the last
// key is freq, gain or bw (or their long names). The render writes the curve
// sample by sample into the control's stream, as a tenth like every control.
#pragma once

#include "BandLimits.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane::tool {

enum class AutomatedControl { Frequency, Gain, Bandwidth };

class Automation {
public:
    // One --automate argument, its syntax only. Throws ToolError.
    static Automation parse(const std::string &option);
    // Reads the breakpoint file a curve names, if any. Throws ToolError.
    void readBreakpointFile();

    // A ramp or a breakpoint file replaces the band's own value; an LFO
    // swings around it.
    bool usesBandValue() const { return shape == Shape::Lfo; }
    // The curve in a few words for the summary: "gain 1→2 dB". widthAsQ:
    // the band is a shelf, whose width is a Q.
    std::string describe(double bandValue, bool widthAsQ = false) const;

    int band() const { return bandIndex; } // 0 to 4
    AutomatedControl control() const { return which; }
    const std::string &text() const { return spelling; }

    // The value at a frame of a file of totalFrames frames; staticValue is
    // the band's own setting, around which an LFO swings.
    double valueAt(int64_t frame, double sampleRate, int64_t totalFrames, double staticValue) const;
    // The lowest and highest value the curve reaches.
    ValueRange extent(double staticValue) const;
    bool needsLength() const { return shape == Shape::Ramp; }

private:
    enum class Shape { Ramp, Lfo, Breakpoints };

    std::string spelling;
    int bandIndex = 0;
    AutomatedControl which = AutomatedControl::Frequency;
    Shape shape = Shape::Ramp;
    double from = 0.0, to = 0.0;
    bool exponential = false;
    double rateHz = 0.0, depth = 0.0;
    std::string breakpointPath;
    std::vector<std::pair<double, double>> points; // seconds, value; ascending in time
};

// The key's name and unit, for messages: "freq", " Hz"; a shelf's width is
// "q", without a unit.
const char *controlName(AutomatedControl control, bool widthAsQ = false);
const char *controlUnit(AutomatedControl control, bool widthAsQ = false);

} // namespace orvane::tool
