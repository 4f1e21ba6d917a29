/*
 * Moves sound between memory and files through libsndfile, and generates the signals the tests
 * feed to the tool. The writer and both readers throw if the file cannot be opened. Samples stay
 * interleaved throughout while libsndfile counts in frames, so buffer sizes and offsets are
 * multiplied by the channel count.
 */
#include "SoundFiles.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace orvane::tooltest {

std::vector<float> Sound::channel(int index) const {
    std::vector<float> result;
    // In stereo, frame 3 of channel 1 is sample 3 * 2 + 1 = 7.
    for (int64_t frame = 0; frame < frames(); ++frame)
        result.push_back(samples[static_cast<std::size_t>(frame * channels + index)]);
    return result;
}

void writeSound(const std::filesystem::path &path, const Sound &sound) {
    SF_INFO info{};
    info.samplerate = sound.sampleRate;
    info.channels = sound.channels;
    info.format = sound.format;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    // Makes values beyond full scale saturate instead of wrapping when the file's format is an
    // integer one.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_writef_float(file, sound.samples.data(), sound.frames());
    sf_close(file);
}

Sound readSound(const std::filesystem::path &path) {
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot read " + path.string() + ": " + sf_strerror(nullptr));
    Sound sound;
    sound.sampleRate = info.samplerate;
    sound.channels = info.channels;
    sound.format = info.format;
    // Read to the end: a stream written into a pipe may not know its length.
    std::vector<float> block(static_cast<std::size_t>(4096 * info.channels));
    sf_count_t got = 0;
    // got counts frames, and the last block is usually short, so only got * channels values are
    // taken from it.
    while ((got = sf_readf_float(file, block.data(), 4096)) > 0)
        sound.samples.insert(sound.samples.end(), block.begin(), block.begin() + got * info.channels);
    sf_close(file);
    return sound;
}

std::vector<int32_t> readIntegers(const std::filesystem::path &path) {
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        throw std::runtime_error("cannot read " + path.string() + ": " + sf_strerror(nullptr));
    std::vector<int32_t> values, block(static_cast<std::size_t>(4096 * info.channels));
    sf_count_t got = 0;
    // The scaling makes a 16-bit 1 read back as 65536, while 0 stays 0.
    while ((got = sf_readf_int(file, block.data(), 4096)) > 0)
        values.insert(values.end(), block.begin(), block.begin() + got * info.channels);
    sf_close(file);
    return values;
}

// The same arguments give the same samples. It knows nothing of channels, so a caller wanting
// stereo asks for twice the frames.
std::vector<float> testSignal(int64_t frames, uint32_t seed, double level) {
    std::vector<float> samples(static_cast<std::size_t>(frames));
    uint32_t state = seed * 2654435761u + 1u;
    double smoothed = 0.0;
    // For 4800 frames the zeros run from 1920 to 2399.
    const int64_t silenceStart = frames * 2 / 5, silenceEnd = frames / 2;
    for (int64_t n = 0; n < frames; ++n) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits, scaled to lie from -1 up to just below 1.
        const double white = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
        smoothed = 0.9 * smoothed + 0.1 * white;
        const double tone = std::sin(0.031 * static_cast<double>(n) * (1.0 + seed % 7));
        const bool silent = n >= silenceStart && n < silenceEnd;
        samples[static_cast<std::size_t>(n)] =
            silent ? 0.0f : static_cast<float>(level * (0.5 * white + 1.5 * smoothed + 0.3 * tone));
    }
    return samples;
}

std::vector<float> interleave(const std::vector<std::vector<float>> &channels) {
    std::vector<float> samples;
    // Needs at least one channel, and the first one's length decides how many frames are read from
    // the others.
    for (std::size_t frame = 0; frame < channels.front().size(); ++frame)
        for (const auto &channel : channels)
            samples.push_back(channel[frame]);
    return samples;
}

} // namespace orvane::tooltest
