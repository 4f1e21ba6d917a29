#include "DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane::tool {

namespace {

constexpr int sampleRate = 48000;
constexpr double pi = 3.141592653589793;
constexpr double beatSeconds = 0.5; // 120 beats per minute
constexpr int bars = 4;
constexpr double tailSeconds = 1.0;
constexpr double peakLevel = 0.5; // headroom for the demo preset's boosts

// A fixed generator rather than <random>'s distributions, whose output may
// differ between standard libraries.
class Noise {
public:
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state = 0x2545F491u;
};

double midiToHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

struct Stereo {
    std::vector<double> left, right;

    explicit Stereo(std::size_t frames) : left(frames), right(frames) {}

    // Equal-power pan: 0 is hard left, 1 hard right.
    void add(std::size_t frame, double sample, double pan) {
        if (frame >= left.size())
            return;
        left[frame] += sample * std::cos(pan * pi / 2.0);
        right[frame] += sample * std::sin(pan * pi / 2.0);
    }
};

std::size_t frameAt(double seconds) { return static_cast<std::size_t>(std::lround(seconds * sampleRate)); }

// A plucked string: harmonics that die away faster the higher they are, a
// little stretched as a real string's are.
void pluck(Stereo &mix, double start, double hz, double level, double pan) {
    constexpr int harmonics = 12;
    constexpr double stiffness = 1e-4;
    const std::size_t first = frameAt(start);
    const std::size_t length = frameAt(1.5);
    for (std::size_t n = 0; n < length; ++n) {
        const double t = static_cast<double>(n) / sampleRate;
        double sample = 0.0;
        for (int k = 1; k <= harmonics; ++k) {
            const double partialHz = k * hz * std::sqrt(1.0 + stiffness * k * k);
            if (partialHz >= sampleRate / 2.0)
                break;
            sample += std::sin(2.0 * pi * partialHz * t) * std::exp(-t * (2.5 + 1.3 * k)) / k;
        }
        const double attack = std::min(1.0, t / 0.002);
        mix.add(first + n, level * attack * sample, pan);
    }
}

// A bass note: a few harmonics under an envelope that decays and then releases.
void bass(Stereo &mix, double start, double seconds, double hz, double level) {
    const std::size_t first = frameAt(start);
    const std::size_t length = frameAt(seconds + 0.05);
    for (std::size_t n = 0; n < length; ++n) {
        const double t = static_cast<double>(n) / sampleRate;
        double sample = 0.0;
        for (int k = 1; k <= 6; ++k)
            sample += std::sin(2.0 * pi * k * hz * t) / (k * k);
        const double attack = std::min(1.0, t / 0.005);
        const double release = t > seconds ? std::max(0.0, 1.0 - (t - seconds) / 0.05) : 1.0;
        mix.add(first + n, level * attack * release * std::exp(-t * 3.0) * sample, 0.5);
    }
}

// A kick: a sine whose pitch falls fast, with a short click on top.
void kick(Stereo &mix, double start, double level) {
    const std::size_t first = frameAt(start);
    double phase = 0.0;
    for (std::size_t n = 0; n < frameAt(0.4); ++n) {
        const double t = static_cast<double>(n) / sampleRate;
        const double hz = 48.0 + 110.0 * std::exp(-t * 30.0);
        phase += 2.0 * pi * hz / sampleRate;
        const double click = std::exp(-t * 400.0) * 0.3;
        mix.add(first + n, level * (std::sin(phase) * std::exp(-t * 9.0) + click), 0.5);
    }
}

// A snare: a noise burst over a short drum tone.
void snare(Stereo &mix, Noise &noise, double start, double level) {
    const std::size_t first = frameAt(start);
    for (std::size_t n = 0; n < frameAt(0.25); ++n) {
        const double t = static_cast<double>(n) / sampleRate;
        const double body = std::sin(2.0 * pi * 190.0 * t) * std::exp(-t * 30.0);
        const double rattle = noise.next() * std::exp(-t * 20.0);
        mix.add(first + n, level * (0.5 * body + 0.6 * rattle), 0.45);
    }
}

// A hi-hat: noise differenced twice, which leaves mostly its top octaves.
void hat(Stereo &mix, Noise &noise, double start, double level) {
    const std::size_t first = frameAt(start);
    double previous = 0.0, previousDifference = 0.0;
    for (std::size_t n = 0; n < frameAt(0.08); ++n) {
        const double t = static_cast<double>(n) / sampleRate;
        const double white = noise.next();
        const double difference = white - previous;
        const double second = difference - previousDifference;
        previous = white;
        previousDifference = difference;
        mix.add(first + n, level * 0.25 * second * std::exp(-t * 70.0), 0.3);
    }
}

} // namespace

DemoSignal synthesiseDemoPhrase() {
    // A minor, F, C, G: one chord per bar, as MIDI notes from the root up.
    constexpr int chords[bars][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
    constexpr int arpeggio[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    constexpr int bassSteps[8] = {0, 0, 12, 0, 0, 7, 12, 0}; // semitones above the root

    const double phraseSeconds = bars * 4 * beatSeconds;
    Stereo mix(frameAt(phraseSeconds + tailSeconds));
    Noise noise;

    for (int bar = 0; bar < bars; ++bar) {
        const double barStart = bar * 4 * beatSeconds;
        const int *chord = chords[bar];
        for (int step = 0; step < 8; ++step) {
            const double at = barStart + step * beatSeconds / 2.0;
            const int octaveUp = step >= 4 ? 12 : 0;
            pluck(mix, at, midiToHz(chord[arpeggio[step]] + 12 + octaveUp), 0.22, 0.7);
            bass(mix, at, beatSeconds / 2.0 * 0.9, midiToHz(chord[0] - 24 + bassSteps[step]), 0.35);
            hat(mix, noise, at, step % 2 == 0 ? 0.5 : 0.3);
        }
        for (int beat = 0; beat < 4; ++beat) {
            const double at = barStart + beat * beatSeconds;
            if (beat % 2 == 0)
                kick(mix, at, 0.6);
            else
                snare(mix, noise, at, 0.35);
        }
    }
    // The last chord rings on over the tail.
    for (int note : chords[bars - 1])
        pluck(mix, phraseSeconds, midiToHz(note + 12), 0.2, 0.6);

    double peak = 0.0;
    for (std::size_t n = 0; n < mix.left.size(); ++n)
        peak = std::max({peak, std::fabs(mix.left[n]), std::fabs(mix.right[n])});
    const double gain = peak > 0.0 ? peakLevel / peak : 1.0;

    DemoSignal signal;
    signal.sampleRate = sampleRate;
    signal.channels = 2;
    signal.interleaved.reserve(mix.left.size() * 2);
    for (std::size_t n = 0; n < mix.left.size(); ++n) {
        signal.interleaved.push_back(static_cast<float>(mix.left[n] * gain));
        signal.interleaved.push_back(static_cast<float>(mix.right[n] * gain));
    }
    return signal;
}

} // namespace orvane::tool
