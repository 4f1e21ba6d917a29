#include "DirectEqualiser.h"

#include "SampleLoop.h"

#include <algorithm>
#include <iterator>

namespace orvane::bench {

namespace {
constexpr int32_t controlsPerBand = 3;
}

DirectEqualiser::DirectEqualiser(int32_t blockSize, const CascadeKernel &cascadeKernel)
    : module(new Module(nullptr, 0)), kernel(&cascadeKernel), inputSamples(static_cast<size_t>(blockSize)),
      outputSamples(static_cast<size_t>(blockSize)),
      streams(static_cast<size_t>(host::equaliserBandCount * controlsPerBand)) {
    module->assignSampleRate(sampleRate);
    module->initialise();
    module->inputBuffer = inputSamples.data();
    module->outputBuffer = outputSamples.data();
    for (int32_t band = 0; band < host::equaliserBandCount; ++band) {
        for (int32_t control = 0; control < controlsPerBand; ++control) {
            setStream(band, control, std::vector<float>(static_cast<size_t>(blockSize), 0.0f));
        }
    }
}

void DirectEqualiser::setStream(int32_t band, int32_t control, std::vector<float> samples) {
    std::vector<float> &stream = streams[static_cast<size_t>(band * controlsPerBand + control)];
    stream = std::move(samples);
    BandPins &pins = module->bandPins[band];
    float **const variables[controlsPerBand] = {&pins.freqBuffer, &pins.gainBuffer, &pins.bwBuffer};
    *variables[control] = stream.data();
}

void DirectEqualiser::setAll(const EqualiserSetting &setting) {
    const size_t length = outputSamples.size();
    for (int32_t band = 0; band < host::equaliserBandCount; ++band) {
        const BandSetting &s = setting[static_cast<size_t>(band)];
        setStream(band, 0, std::vector<float>(length, controlSample(s.frequencyHz)));
        setStream(band, 1, std::vector<float>(length, controlSample(s.gainDb)));
        setStream(band, 2, std::vector<float>(length, controlSample(s.bandwidthOctaves)));
        module->bandPins[band].type = s.type;
    }
}

void DirectEqualiser::processOwnInput(int32_t startOffset, int32_t count) {
    runSampleLoop(*module, startOffset, count, *kernel);
}

void DirectEqualiser::process(const float *samples, int32_t count) {
    module->inputBuffer = const_cast<float *>(samples); // only read
    runSampleLoop(*module, 0, count, *kernel);
    module->inputBuffer = inputSamples.data();
}

bool DirectEqualiser::historiesZero() const {
    return std::all_of(std::begin(module->bands), std::end(module->bands), [](const BandFilter *band) {
        return band->x1 == 0.0 && band->x2 == 0.0 && band->y1 == 0.0 && band->y2 == 0.0;
    });
}

} // namespace orvane::bench
