#include "ControlStreams.h"

#include "PluginPorts.h"
#include "ShelfSlope.h"

#include <algorithm>
#include <cmath>

namespace orvane::lv2 {

namespace {

// Outside the module's list: the module passes such a band through with the
// section b0 = 1 and every other coefficient 0, so its output is its input.
constexpr int16_t passThroughType = -1;

// What travels on a stream, from the float a port (or the tool) would hold,
// so that a control at rest gives the tool's very samples.
float streamSample(double value) { return host::controlSample(static_cast<float>(value)); }

double limited(float value, BandControl control, double previous) {
    if (std::isnan(value)) return previous;
    const ControlRange range = controlRange(control);
    return std::min(std::max(static_cast<double>(value), range.minimum), range.maximum);
}

int16_t moduleTypeOf(int32_t typePort) {
    return typePort == offType ? passThroughType : static_cast<int16_t>(typePort - 1);
}

} // namespace

ControlStreams::ControlStreams(double sampleRate) noexcept
    : glideSamples(std::max(1, static_cast<int32_t>(std::lround(std::min(glideSeconds * sampleRate, 1e7))))) {
    for (int32_t band = 0; band < host::equaliserBandCount; ++band) {
        BandPorts defaults{};
        defaults.type = static_cast<float>(defaultValue(band, BandControl::type));
        defaults.frequencyHz = static_cast<float>(defaultValue(band, BandControl::frequency));
        defaults.gainDb = static_cast<float>(defaultValue(band, BandControl::gain));
        defaults.bandwidthOctaves = static_cast<float>(defaultValue(band, BandControl::bandwidth));
        defaults.slope = static_cast<float>(defaultValue(band, BandControl::slope));
        setPorts(band, defaults);
    }
    advance(chunkSamples);
}

bool ControlStreams::Band::shelf() const noexcept { return moduleType == host::LoShelf || moduleType == host::HiShelf; }

bool ControlStreams::Band::moving() const noexcept {
    return frequency.moving() || gain.moving() || bandwidth.moving() || slope.moving();
}

void ControlStreams::Band::write(int32_t sample) noexcept {
    const double gainDb = gain.next();
    const double slopeValue = slope.next();
    const double octaves = bandwidth.next();
    // A shelf keeps its slope at every gain it passes through, so its module
    // parameter moves with the gain as well as with the slope.
    const double width = shelf() ? shelfParameter(gainDb, slopeValue) : octaves;
    streams[0][sample] = streamSample(frequency.next());
    streams[1][sample] = streamSample(gainDb);
    streams[2][sample] = streamSample(width);
}

void ControlStreams::setPorts(int32_t band, const BandPorts &ports) noexcept {
    Band &b = bands[band];
    if (!std::isnan(ports.type)) {
        const int32_t typePort = static_cast<int32_t>(
            std::lround(std::min(std::max(ports.type, static_cast<float>(offType)), static_cast<float>(lastTypePortValue))));
        if (typePort != b.typePort || jumpNext) {
            // A type is a different filter: it changes at once (the module
            // restarts the band), and a shelf's width stream means another thing.
            b.typePort = typePort;
            b.moduleType = moduleTypeOf(typePort);
            b.settled = false;
        }
    }
    const double frequency = limited(ports.frequencyHz, BandControl::frequency, b.frequency.value());
    const double gain = limited(ports.gainDb, BandControl::gain, b.gain.value());
    const double bandwidth = limited(ports.bandwidthOctaves, BandControl::bandwidth, b.bandwidth.value());
    const double slope = limited(ports.slope, BandControl::slope, b.slope.value());
    if (jumpNext) {
        b.frequency.jumpTo(frequency);
        b.gain.jumpTo(gain);
        b.bandwidth.jumpTo(bandwidth);
        b.slope.jumpTo(slope);
        b.settled = false;
        return;
    }
    b.frequency.glideTo(frequency, glideSamples);
    b.gain.glideTo(gain, glideSamples);
    b.bandwidth.glideTo(bandwidth, glideSamples);
    b.slope.glideTo(slope, glideSamples);
}

void ControlStreams::advance(int32_t count) noexcept {
    for (Band &b : bands) {
        if (b.moving()) {
            for (int32_t i = 0; i < count; ++i) b.write(i);
            b.settled = false; // the rest of the chunk still holds older values
        } else if (!b.settled) {
            b.write(0);
            for (float *stream : b.streams) std::fill_n(stream + 1, chunkSamples - 1, stream[0]);
            b.settled = true;
        }
    }
}

} // namespace orvane::lv2
