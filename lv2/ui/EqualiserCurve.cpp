#include "EqualiserCurve.h"

#include "BandFilter.h"
#include "EqualiserLayout.h"
#include "ShelfSlope.h"

#include <cmath>
#include <complex>
#include <utility>

namespace orvane::lv2::ui {

namespace {

constexpr double twoPi = 6.283185307179586476925286766559;

// What the module designs with for a control the plug-in sends it on a stream.
float designArgument(double value) { return host::designedValue(host::controlSample(value)); }

template <size_t... Band>
std::array<BandSection, bandCount> designAll(const ControlValues &values, double sampleRate,
                                             std::index_sequence<Band...>) {
    return {BandSection(values, static_cast<int32_t>(Band), sampleRate)...};
}

} // namespace

BandSection::BandSection(const ControlValues &values, int32_t band, double sampleRate) {
    const int32_t type = values.type(band);
    if (type == offType) return;
    const double gainDb = values.limited(band, BandControl::gain);
    const double width = typeUsesSlope(type) ? shelfParameter(gainDb, values.limited(band, BandControl::slope))
                                             : values.limited(band, BandControl::bandwidth);
    // The module keeps its rate as a float.
    radiansPerHertz = twoPi / static_cast<double>(static_cast<float>(sampleRate));
    BandFilter filter;
    filter.design(static_cast<int16_t>(type - 1), designArgument(values.limited(band, BandControl::frequency)),
                  designArgument(width), designArgument(gainDb), radiansPerHertz);
    b0 = filter.b0;
    b1 = filter.b1;
    b2 = filter.b2;
    a1 = filter.a1;
    a2 = filter.a2;
    isOff = false;
}

double BandSection::magnitudeDb(double frequencyHz) const {
    if (isOff) return 0.0;
    // The transfer function on the unit circle, z⁻¹ = e^(−jω); summed as
    // complex numbers, which keeps its precision where b0 + b1 + b2 nearly
    // cancels (a high-pass far below its corner).
    const std::complex<double> z1 = std::polar(1.0, -frequencyHz * radiansPerHertz);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> numerator = b0 + b1 * z1 + b2 * z2;
    const std::complex<double> denominator = 1.0 + a1 * z1 + a2 * z2;
    return 20.0 * std::log10(std::abs(numerator) / std::abs(denominator));
}

EqualiserCurve::EqualiserCurve(const ControlValues &values, double sampleRate)
    : bands(designAll(values, sampleRate, std::make_index_sequence<bandCount>{})) {}

double EqualiserCurve::overallDb(double frequencyHz) const {
    double sum = 0.0;
    for (const BandSection &band : bands) sum += band.magnitudeDb(frequencyHz);
    return sum;
}

} // namespace orvane::lv2::ui
