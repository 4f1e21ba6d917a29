/*
 * Turns control values into biquad coefficients and runs samples through the bands in series,
 * staying in double precision until the last band. Controls are scaled, limited and designed into
 * five coefficients per band, which the sample path applies and the frequency response evaluates.
 * Coefficients and signal history are separate state: a redesign of the same type keeps the
 * history, so a control can move in mid-signal, while clearing the history leaves the design in
 * place. A cascade that has not been designed passes its input through unchanged.
 */
#include "ReferenceCascade.h"

#include <algorithm>
#include <cmath>

namespace orvane::conformance {

namespace {

// std::clamp lets a NaN through, as the band's limits do.
float limited(float value, float low, float high) { return std::clamp(value, low, high); }

} // namespace

// At 44100 Hz this is about 0.00014248, so 1000 Hz becomes 0.14248 radians per sample.
double radiansPerHertzAt(float sampleRate) { return 2.0 * std::acos(-1.0) / static_cast<double>(sampleRate); }

void ReferenceBand::design(int32_t type, float frequencyHz, float bandwidthOctaves, float gainDb,
                           double radiansPerHertz) {
    if (type != currentType) {
        currentType = type;
        x1 = x2 = y1 = y2 = 0.0;
    }
    // Peaking and shelf sections limit bandwidth and gain; the others limit
    // the bandwidth from below only and ignore the gain.
    const bool boostOrCut = type == Peak || type == LoShelf || type == HiShelf;
    // Limits are applied in float and the result is then widened, so the lowest bandwidth is the
    // float 0.001f, not the double 0.001.
    const double f = limited(frequencyHz, 10.0f, 20000.0f);
    // A bandwidth of 30 octaves becomes 20 for a peak but stays 30 for a low pass. The comparison
    // is false for a NaN, which therefore passes through here as it does in the clamp.
    const double w = boostOrCut ? limited(bandwidthOctaves, 0.001f, 20.0f)
                                : (bandwidthOctaves < 0.001f ? 0.001f : bandwidthOctaves);
    const double g = limited(gainDb, -20.0f, 20.0f);

    const double omega = f * radiansPerHertz;
    designedOmega = omega;
    const double sn = std::sin(omega);
    const double cs = std::cos(omega);
    // The factor omega / sn makes up for the narrowing of bandwidth towards Nyquist. The 10 Hz
    // limit keeps omega above zero, where the division would fail. For one octave at a low
    // frequency alpha is about 0.354 * sn.
    const double alpha = sn * std::sinh(std::log(2.0) / 2.0 * w * omega / sn);
    // The square root of the linear gain, because a peak reaches A * A at its centre: 20 dB gives
    // A = 3.162 and a gain of 10.
    const double A = std::pow(10.0, g / 40.0);
    const double beta = std::sqrt(A) / w;

    // The denominator set here serves the types that have no gain; the peak replaces its outer
    // terms and the shelves all three.
    double n0 = 0, n1 = 0, n2 = 0, d0 = 1 + alpha, d1 = -2 * cs, d2 = 1 - alpha;
    switch (type) {
    case LoPass: n0 = (1 - cs) / 2; n1 = 1 - cs; n2 = (1 - cs) / 2; break;
    case HiPass: n0 = (1 + cs) / 2; n1 = -(1 + cs); n2 = (1 + cs) / 2; break;
    // The gain at the centre is sn / (2 * alpha), which grows as the band narrows; BandPass2 keeps
    // it at 1 for any bandwidth.
    case BandPass1: n0 = sn / 2; n1 = 0; n2 = -sn / 2; break;
    case BandPass2: n0 = alpha; n1 = 0; n2 = -alpha; break;
    case Notch: n0 = 1; n1 = -2 * cs; n2 = 1; break;
    // The numerator is the denominator in reverse order, so only the phase changes, not the level.
    case AllPass: n0 = 1 - alpha; n1 = -2 * cs; n2 = 1 + alpha; break;
    case Peak:
        n0 = 1 + alpha * A; n1 = -2 * cs; n2 = 1 - alpha * A;
        d0 = 1 + alpha / A; d2 = 1 - alpha / A;
        break;
    case LoShelf:
        n0 = A * ((A + 1) - (A - 1) * cs + beta * sn);
        n1 = 2 * A * ((A - 1) - (A + 1) * cs);
        n2 = A * ((A + 1) - (A - 1) * cs - beta * sn);
        d0 = (A + 1) + (A - 1) * cs + beta * sn;
        d1 = -2 * ((A - 1) + (A + 1) * cs);
        d2 = (A + 1) + (A - 1) * cs - beta * sn;
        break;
    case HiShelf:
        n0 = A * ((A + 1) + (A - 1) * cs + beta * sn);
        n1 = -2 * A * ((A - 1) + (A + 1) * cs);
        n2 = A * ((A + 1) + (A - 1) * cs - beta * sn);
        d0 = (A + 1) - (A - 1) * cs + beta * sn;
        d1 = 2 * ((A - 1) - (A + 1) * cs);
        d2 = (A + 1) - (A - 1) * cs - beta * sn;
        break;
    // Returns before the division below, where the zero numerators would silence the band instead
    // of passing it through.
    default: passThrough(); return;
    }
    b0 = n0 / d0;
    b1 = n1 / d0;
    b2 = n2 / d0;
    a1 = d1 / d0;
    a2 = d2 / d0;
}

std::complex<double> ReferenceBand::response(double omega) const {
    const std::complex<double> z1 = std::polar(1.0, -omega), z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

void ReferenceBand::designFromControls(const BandControls &controls, double radiansPerHertz) {
    const auto tenTimes = [](float streamed) { return static_cast<float>(10.0 * static_cast<double>(streamed)); };
    // Bandwidth goes before gain here, the reverse of their order in BandControls; both are
    // floats, so a swap would still compile.
    design(controls.type, tenTimes(controls.frequency), tenTimes(controls.bandwidth), tenTimes(controls.gain),
           radiansPerHertz);
}

void ReferenceBand::passThrough() {
    b0 = 1.0;
    b1 = b2 = a1 = a2 = 0.0;
}

void ReferenceBand::clearHistory() { x1 = x2 = y1 = y2 = 0.0; }

bool ReferenceBand::atRest() const {
    // The negated comparison makes a NaN in the history count as not at rest.
    for (double v : {x1, x2, y1, y2})
        if (!(std::fabs(v) <= 1e-12)) return false;
    return true;
}

double ReferenceBand::step(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older value moves first; the other way round, both slots would hold the newest sample.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

void ReferenceCascade::design(const EqualiserControls &controls, double radiansPerHertz) {
    for (int32_t band = 0; band < bandCount; ++band) bands[band].designFromControls(controls[band], radiansPerHertz);
}

void ReferenceCascade::clearHistories() {
    for (ReferenceBand &band : bands) band.clearHistory();
}

bool ReferenceCascade::atRest() const {
    for (const ReferenceBand &band : bands)
        if (!band.atRest()) return false;
    return true;
}

float ReferenceCascade::process(float x) {
    double sample = x;
    for (ReferenceBand &band : bands) sample = band.step(sample);
    return static_cast<float>(sample);
}

// The history carries over between calls, so an input split in two gives the same output as one
// run.
std::vector<float> ReferenceCascade::process(const std::vector<float> &input) {
    std::vector<float> output(input.size());
    for (size_t i = 0; i < input.size(); ++i) output[i] = process(input[i]);
    return output;
}

std::vector<float> referenceOutput(const EqualiserControls &controls, float sampleRate,
                                   const std::vector<float> &input) {
    ReferenceCascade reference;
    reference.design(controls, radiansPerHertzAt(sampleRate));
    return reference.process(input);
}

double ReferenceCascade::largestGain(float sampleRate) const {
    const double nyquist = std::acos(-1.0);
    const auto gainAt = [&](double omega) {
        std::complex<double> h = 1.0;
        for (const ReferenceBand &band : bands) h *= band.response(omega);
        return std::abs(h);
    };
    double largest = 0.0;
    constexpr int points = 40000;
    // The bands store radians per sample, not a rate, so sampleRate has to be the one they were
    // designed with.
    const double lowest = 10.0 * radiansPerHertzAt(sampleRate);
    for (int i = 0; i <= points; ++i) largest = std::max(largest, gainAt(lowest * std::pow(nyquist / lowest, double(i) / points)));
    // The crest of a very narrow peak can fall between two grid points, so each centre is tried as
    // well.
    for (const ReferenceBand &band : bands) largest = std::max(largest, gainAt(band.centre()));
    // A logarithmic grid cannot reach 0 Hz, so it is added separately.
    return std::max(largest, gainAt(0.0));
}

} // namespace orvane::conformance
