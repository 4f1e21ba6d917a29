// The response the plug-in filters with, computed from the very coefficients
// the module designs: each band is designed by the module's BandFilter from
// the values the plug-in would send it, at the host's sample rate, and its
// magnitude is read off the biquad's transfer function. No approximation.
#pragma once

#include "ControlValues.h"

#include <array>

namespace orvane::lv2::ui {

class BandSection {
public:
    // Off designs nothing: the band passes its input through.
    BandSection(const ControlValues &values, int32_t band, double sampleRate);
    double magnitudeDb(double frequencyHz) const;
    bool off() const { return isOff; }

private:
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double radiansPerHertz = 0.0;
    bool isOff = true;
};

class EqualiserCurve {
public:
    EqualiserCurve(const ControlValues &values, double sampleRate);
    double bandDb(int32_t band, double frequencyHz) const { return bands[band].magnitudeDb(frequencyHz); }
    // All bands in series, as filtered when the plug-in is not bypassed.
    double overallDb(double frequencyHz) const;
    const BandSection &section(int32_t band) const { return bands[band]; }

private:
    std::array<BandSection, bandCount> bands;
};

} // namespace orvane::lv2::ui
