/*
 * Moves float samples between audio files and memory through libsndfile, generates a repeatable
 * signal and compares two signals bit by bit. A failed open or an incomplete transfer becomes an
 * exception, and the file handle is closed before a short transfer is reported. The functions
 * share no state, so they can be called in any order.
 */
#include "SoundFiles.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>

namespace orvane::lv2test {

Sound readSound(const std::string &path) {
    // libsndfile wants the format field zeroed before it opens a file for reading; sf_open then
    // fills in the rest.
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    Sound sound{info.samplerate, info.channels, std::vector<float>(static_cast<size_t>(info.frames * info.channels))};
    const sf_count_t read = sf_readf_float(file, sound.samples.data(), info.frames);
    sf_close(file);
    if (read != info.frames) throw std::runtime_error("short read from " + path);
    return sound;
}

void writeMonoFloatWav(const std::string &path, int sampleRate, const std::vector<float> &samples) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    const auto frames = static_cast<sf_count_t>(samples.size());
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    if (written != frames) throw std::runtime_error("short write to " + path);
}

std::vector<float> testSignal(int sampleRate, double seconds) {
    const auto length = static_cast<size_t>(seconds * sampleRate);
    std::vector<float> samples(length);
    // The fixed seed restarts the same noise on each call, so equal arguments give equal signals.
    std::mt19937 random(20241224);
    std::uniform_real_distribution<float> noise(-0.3f, 0.3f);
    const double twoPi = 6.283185307179586;
    for (size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double phrase = std::fmod(t, 1.0); // one-second phrases
        double value = 0.0;
        if (phrase < 0.55) {
            value = 0.25 * std::sin(twoPi * 110.0 * t) + 0.15 * std::sin(twoPi * 2750.0 * t) + noise(random);
            // At phrase 0.5 the factor is 0.05 / 0.1 = 0.5; it reaches zero where the silence
            // begins.
            if (phrase > 0.45) value *= (0.55 - phrase) / 0.1; // fade out into silence
        } else if (phrase > 0.8 && phrase < 0.82) {
            value = (i % 2 == 0 ? 0.9 : -0.9); // a burst at Nyquist
        }
        samples[i] = static_cast<float>(value);
        if (phrase > 0.6 && phrase < 0.7 && i % 3 == 0) samples[i] = -0.0f;
    }
    return samples;
}

long firstDifference(const std::vector<float> &a, const std::vector<float> &b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // Comparing bytes tells -0.0f from 0.0f and lets identical NaNs match; == would do
        // neither.
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<long>(i);
    }
    // Sizes 3 and 5 with the same first three samples give 3.
    return a.size() == b.size() ? -1 : static_cast<long>(common);
}

} // namespace orvane::lv2test
