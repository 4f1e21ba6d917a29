#include "Response.h"

#include "EqualiserHost.h"
#include "SpectrumAccumulator.h"

#include <algorithm>
#include <cmath>

namespace orvane::tool {

namespace {

constexpr double pi = 3.141592653589793;
constexpr int32_t blockLength = 4096;
// Samples handed to the transform at a time, and between tests for the end.
constexpr int32_t pieceLength = 16 * blockLength;
// Periods of the lowest frequency that every run covers, whatever it rings.
constexpr double lowestFrequencyPeriods = 4.0;
// A piece that changes no bin by more than this has stopped mattering; bins
// below −60 dB are judged against −60 dB, where float noise is far smaller.
constexpr double settledChange = 1e-7;
constexpr double settledFloor = 1e-3;
// About three minutes at 48 kHz; only absurdly narrow low bands ring longer.
constexpr int64_t longestRun = int64_t{1} << 23;
// What the output slots hold before each block: the module must not read them.
constexpr float nonSilentResidue = 1.0f;

struct ImpulseResult {
    std::vector<std::complex<double>> spectrum;
    bool settled = false;
    EqualiserDesign design;
    LimitNotes notes;
};

ImpulseResult runImpulse(const host::ModuleLibrary &library, double sampleRate, const EqualiserSettings &settings,
                         const std::vector<double> &frequenciesHz, bool clamp) {
    EqualiserHost host(library, sampleRate, blockLength, settings, clamp);
    ImpulseResult result;
    result.notes = host.limitNotes();
    host.fillOutputBeforeEachBlock(nonSilentResidue);
    result.design = host.design();

    std::vector<double> omegas;
    for (double frequency : frequenciesHz)
        omegas.push_back(2.0 * pi * frequency / sampleRate);
    SpectrumAccumulator spectrum(std::move(omegas));

    const auto shortestRun = static_cast<int64_t>(
        std::ceil(lowestFrequencyPeriods * sampleRate / frequenciesHz.front()));
    std::vector<float> input(pieceLength, 0.0f);
    std::vector<float> output(pieceLength);
    input[0] = 1.0f;
    int64_t done = 0;
    while (done < longestRun) {
        for (int32_t start = 0; start < pieceLength; start += blockLength) {
            host.process(input.data() + start, output.data() + start, blockLength);
            input[0] = 0.0f;
        }
        const double change = spectrum.add(output.data(), pieceLength, settledFloor);
        done += pieceLength;
        if (done >= shortestRun && change < settledChange) {
            result.settled = true;
            break;
        }
    }
    result.spectrum = spectrum.bins();
    return result;
}

ResponseCurve curveOf(const std::vector<std::complex<double>> &spectrum) {
    ResponseCurve curve;
    for (const auto &bin : spectrum) {
        curve.magnitudeDb.push_back(20.0 * std::log10(std::abs(bin)));
        curve.phaseDegrees.push_back(std::arg(bin) * 180.0 / pi);
    }
    return curve;
}

// The design spelled out as settings, so that every run designs the same bands.
EqualiserSettings settingsOf(const EqualiserDesign &design) {
    EqualiserSettings settings;
    for (int band = 0; band < equaliserBandCount; ++band)
        settings[band] = {design[band].typeName, design[band].frequencyHz, design[band].gainDb,
                          design[band].bandwidthOctaves, std::nullopt};
    return settings;
}

} // namespace

std::vector<double> responseFrequencies(double sampleRate, int points) {
    const double nyquist = sampleRate / 2.0;
    const double lowest = std::min(lowestResponseHz, nyquist / 10.0);
    std::vector<double> frequencies(points);
    const double ratio = std::log(nyquist / lowest);
    for (int index = 0; index < points; ++index)
        frequencies[index] = lowest * std::exp(ratio * index / (points - 1));
    frequencies.front() = lowest;
    frequencies.back() = nyquist;
    return frequencies;
}

ResponseMeasurement measureResponse(const host::ModuleLibrary &library, double sampleRate,
                                    const EqualiserSettings &settings, int points, bool clamp, LimitNotes *notes) {
    return measureResponseAt(library, sampleRate, settings, responseFrequencies(sampleRate, points), clamp, notes);
}

ResponseMeasurement measureResponseAt(const host::ModuleLibrary &library, double sampleRate,
                                      const EqualiserSettings &settings, std::vector<double> frequenciesHz,
                                      bool clamp, LimitNotes *notes) {
    ResponseMeasurement measurement;
    measurement.sampleRate = sampleRate;
    measurement.frequenciesHz = std::move(frequenciesHz);

    const ImpulseResult overall = runImpulse(library, sampleRate, settings, measurement.frequenciesHz, clamp);
    if (notes != nullptr)
        *notes = overall.notes;
    measurement.overall = curveOf(overall.spectrum);
    measurement.settled = overall.settled;
    measurement.design = overall.design;

    const EqualiserSettings complete = settingsOf(overall.design);

    for (int band = 0; band < equaliserBandCount; ++band) {
        EqualiserSettings alone = complete;
        for (int other = 0; other < equaliserBandCount; ++other) {
            if (other == band)
                continue;
            alone[other].type = "Peak";
            alone[other].gainDb = 0.0;
        }
        // Already limited: clamping again only guards the last float step.
        const ImpulseResult result = runImpulse(library, sampleRate, alone, measurement.frequenciesHz, true);
        measurement.bands[band] = curveOf(result.spectrum);
        measurement.settled = measurement.settled && result.settled;
    }
    return measurement;
}

} // namespace orvane::tool
