// The magnitude and phase of the real module for given settings, measured
// from impulses run through the library: once with all five bands, and once
// per band with the other four set to a 0 dB Peak, which is exactly flat.
#pragma once

#include "BandLimits.h"
#include "BandSettings.h"
#include "EqualiserPins.h"
#include "ModuleLibrary.h"

#include <array>
#include <vector>

namespace orvane::tool {

struct ResponseCurve {
    std::vector<double> magnitudeDb;
    std::vector<double> phaseDegrees; // in (−180, 180]
};

struct ResponseMeasurement {
    double sampleRate = 0.0;
    std::vector<double> frequenciesHz; // log-spaced, ascending
    ResponseCurve overall;
    std::array<ResponseCurve, equaliserBandCount> bands;
    EqualiserDesign design;
    // False when some impulse response was still ringing at the length limit,
    // as a very narrow band at a low frequency can be; the figures near it
    // are then approximate.
    bool settled = true;
};

constexpr double lowestResponseHz = 10.0;

// points log-spaced frequencies from 10 Hz (lower at sample rates whose
// Nyquist frequency leaves less than a decade above it) up to Nyquist.
std::vector<double> responseFrequencies(double sampleRate, int points);

// Throws ToolError when the module cannot be driven with these settings, or a
// value lies outside what it takes and clamp is false; with clamp, notes gets
// a line per limited value.
ResponseMeasurement measureResponse(const host::ModuleLibrary &library, double sampleRate,
                                    const EqualiserSettings &settings, int points, bool clamp = false,
                                    LimitNotes *notes = nullptr);
// The same at chosen frequencies, ascending, each above 0 and up to Nyquist.
ResponseMeasurement measureResponseAt(const host::ModuleLibrary &library, double sampleRate,
                                      const EqualiserSettings &settings, std::vector<double> frequenciesHz,
                                      bool clamp = false, LimitNotes *notes = nullptr);

} // namespace orvane::tool
