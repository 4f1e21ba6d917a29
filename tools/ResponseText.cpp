/*
 * Lays out a frequency response as terminal text. glanceFrequencies builds a sorted grid of
 * frequencies that ends at Nyquist; writeResponseText prints the design's bands, a heading and
 * then a row for each frequency in the measurement, with bar drawing its level. The magnitudes are
 * read by the row index of frequenciesHz, so there must be at least as many of them.
 */
#include "ResponseText.h"

#include "BandDescription.h"
#include "BandLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace orvane::tool {

namespace {

constexpr double firstOctaveHz = 31.25;
constexpr int halfBar = 24;          // characters either side of 0 dB
constexpr double decibelsPerMark = 1.0;

std::string bar(double decibels) {
    std::string line(2 * halfBar + 1, ' ');
    line[halfBar] = '|';
    // lround has no defined result for an infinite or NaN level, so such a level is set far below
    // the scale; 1e9 still fits the int below.
    if (!std::isfinite(decibels))
        decibels = -1e9;
    const int marks = std::min(halfBar, static_cast<int>(std::lround(std::fabs(decibels) / decibelsPerMark)));
    for (int mark = 1; mark <= marks; ++mark)
        line[decibels > 0 ? halfBar + mark : halfBar - mark] = decibels > 0 ? '+' : '-';
    // The arrow replaces the outermost mark: 24.3 dB rounds to 24 marks and the last turns into
    // '>', while exactly 24 dB keeps its '+'.
    if (std::fabs(decibels) > halfBar * decibelsPerMark)
        line[decibels > 0 ? 2 * halfBar : 0] = decibels > 0 ? '>' : '<';
    return line;
}

} // namespace

std::vector<double> glanceFrequencies(double sampleRate, const EqualiserDesign &design) {
    const double nyquist = sampleRate / 2.0;
    std::vector<double> frequencies;
    for (double hz = firstOctaveHz; hz < nyquist; hz *= 2.0)
        frequencies.push_back(hz);
    for (const BandDesign &band : design) {
        const double hz = asDesigned(band.frequencyHz);
        if (hz < nyquist)
            frequencies.push_back(hz);
    }
    frequencies.push_back(nyquist);
    std::sort(frequencies.begin(), frequencies.end());
    // unique drops only equal neighbours, hence the sort first: a band at 1000 Hz meets the octave
    // 31.25 × 32 and one of the two goes.
    frequencies.erase(std::unique(frequencies.begin(), frequencies.end()), frequencies.end());
    return frequencies;
}

void writeResponseText(const ResponseMeasurement &measurement, std::ostream &stream) {
    char line[160];
    for (int band = 0; band < equaliserBandCount; ++band)
        stream << "band " << band + 1 << ": " << describeBand(measurement.design[band]) << '\n';
    std::snprintf(line, sizeof line, "%10s %9s   %-*s%s%*s\n", "Hz", "dB", halfBar - 3, "-24", "0 dB", halfBar - 4,
                  "+24");
    stream << line;
    for (std::size_t row = 0; row < measurement.frequenciesHz.size(); ++row) {
        const double decibels = measurement.overall.magnitudeDb[row];
        std::snprintf(line, sizeof line, "%10.1f %+9.2f   %s\n", measurement.frequenciesHz[row], decibels,
                      bar(decibels).c_str());
        stream << line;
    }
}

} // namespace orvane::tool
