/*
 * Writes the measured curves as comma-separated text, one column pair per curve. The path overload
 * opens the file, hands it to the stream overload and checks the result.
 */
#include "ResponseCsv.h"

#include "ToolError.h"

#include <cstdio>
#include <fstream>

namespace orvane::tool {

namespace {

// Enough digits to read back the same double.
std::string cell(double value) {
    // The longest finite result, such as -1.7976931348623157e+308, takes 24 characters and fits
    // with its terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace

void writeResponseCsv(const ResponseMeasurement &measurement, std::ostream &file) {
    file << "frequency_hz,overall_db,overall_phase_deg";
    for (int band = 1; band <= equaliserBandCount; ++band)
        file << ",band" << band << "_db,band" << band << "_phase_deg";
    file << '\n';

    // The frequencies set the row count, so every curve must hold at least as many values.
    for (std::size_t row = 0; row < measurement.frequenciesHz.size(); ++row) {
        file << cell(measurement.frequenciesHz[row]) << ',' << cell(measurement.overall.magnitudeDb[row]) << ','
             << cell(measurement.overall.phaseDegrees[row]);
        for (const ResponseCurve &band : measurement.bands)
            file << ',' << cell(band.magnitudeDb[row]) << ',' << cell(band.phaseDegrees[row]);
        file << '\n';
    }
}

void writeResponseCsv(const ResponseMeasurement &measurement, const std::string &path,
                      const std::string &shownAs) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        throw ToolError("cannot write " + shownAs);
    writeResponseCsv(measurement, file);
    // Closing flushes what is still buffered, so a write that fails only then is caught by the
    // test below.
    file.close();
    if (!file)
        throw ToolError("error writing " + shownAs);
}

} // namespace orvane::tool
