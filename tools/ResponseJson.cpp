/*
 * Builds the whole document in memory from the measurement, then writes it to the stream in one
 * go. Each band's entry starts as its curve and gains the designed settings as further keys.
 */
#include "ResponseJson.h"

#include "BandLimits.h"

#include <nlohmann/json.hpp>

namespace orvane::tool {

namespace {

// The nested braces become a JSON object because each inner pair starts with a string.
nlohmann::json curveJson(const ResponseCurve &curve) {
    return {{"magnitude_db", curve.magnitudeDb}, {"phase_deg", curve.phaseDegrees}};
}

} // namespace

void writeResponseJson(const ResponseMeasurement &measurement, std::ostream &stream) {
    nlohmann::json document;
    document["sample_rate_hz"] = measurement.sampleRate;
    document["settled"] = measurement.settled;
    document["frequencies_hz"] = measurement.frequenciesHz;
    document["overall"] = curveJson(measurement.overall);
    nlohmann::json bands = nlohmann::json::array();
    for (int band = 0; band < equaliserBandCount; ++band) {
        const BandDesign &design = measurement.design[band];
        nlohmann::json entry = curveJson(measurement.bands[band]);
        entry["band"] = band + 1;
        entry["type"] = design.typeName;
        entry["frequency_hz"] = asDesigned(design.frequencyHz);
        // A type that makes no use of gain gets no gain_db key, so readers must allow for its
        // absence; q is likewise optional.
        if (usesGain(design.typeValue))
            entry["gain_db"] = asDesigned(design.gainDb);
        entry["bandwidth_octaves"] = asDesigned(design.bandwidthOctaves);
        if (design.q)
            entry["q"] = *design.q;
        bands.push_back(std::move(entry));
    }
    document["bands"] = std::move(bands);
    stream << document.dump(1) << '\n';
}

} // namespace orvane::tool
