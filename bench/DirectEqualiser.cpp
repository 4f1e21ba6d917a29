/*
 * Drives a Module object directly, with the input, output and control buffers owned here and their
 * addresses written into the variables that the module's pin descriptors name. The constructor
 * prepares the module and binds every stream; the setters then replace control samples or types,
 * and the two process calls hand the module to runSampleLoop with the chosen kernel. The module
 * reads through raw pointers, so any buffer that is replaced has to be bound again.
 */
#include "DirectEqualiser.h"

#include "SampleLoop.h"
#include "pin_descriptor.h"

namespace orvane::bench {

namespace {
constexpr int32_t controlsPerBand = 3;
}

// Only the kernel's address is kept, so the kernel must outlive this object. The block size fixes
// the length of both buffers and of the initial, all-zero control streams.
DirectEqualiser::DirectEqualiser(int32_t blockSize, const CascadeKernel &cascadeKernel)
    : module(new Module(nullptr, 0)), kernel(&cascadeKernel), inputSamples(static_cast<size_t>(blockSize)),
      outputSamples(static_cast<size_t>(blockSize)),
      streams(static_cast<size_t>(host::equaliserBandCount * controlsPerBand)) {
    module->assignSampleRate(sampleRate);
    module->initialise();
    *static_cast<float **>(variableOf(host::inputPin)) = inputSamples.data();
    *static_cast<float **>(variableOf(host::outputPin)) = outputSamples.data();
    for (int32_t band = 0; band < host::equaliserBandCount; ++band) {
        for (int32_t control = 0; control < controlsPerBand; ++control) {
            setStream(band, control, std::vector<float>(static_cast<size_t>(blockSize), 0.0f));
        }
    }
}

void DirectEqualiser::setStream(int32_t band, int32_t control, std::vector<float> samples) {
    // Streams lie flat, three to a band: band 2, control 1 is entry 7.
    std::vector<float> &stream = streams[static_cast<size_t>(band * controlsPerBand + control)];
    // The move gives the stream different storage, so the pin's pointer is rewritten below;
    // without that the module would read freed memory.
    stream = std::move(samples);
    const int32_t pins[controlsPerBand] = {host::frequencyPin(band), host::gainPin(band), host::bandwidthPin(band)};
    *static_cast<float **>(variableOf(pins[control])) = stream.data();
}

void DirectEqualiser::setType(int32_t band, int16_t type) {
    *static_cast<int16_t *>(variableOf(host::typePin(band))) = type;
}

const BandFilter &DirectEqualiser::band(int32_t k) const { return module->band(k); }

void *DirectEqualiser::variableOf(int32_t pin) {
    PinDescriptor descriptor = {};
    module->describePin(pin, &descriptor);
    return descriptor.variable;
}

void DirectEqualiser::setAll(const EqualiserSetting &setting) {
    const size_t length = outputSamples.size();
    for (int32_t band = 0; band < host::equaliserBandCount; ++band) {
        const BandSetting &s = setting[static_cast<size_t>(band)];
        setStream(band, 0, std::vector<float>(length, controlSample(s.frequencyHz)));
        setStream(band, 1, std::vector<float>(length, controlSample(s.gainDb)));
        setStream(band, 2, std::vector<float>(length, controlSample(s.bandwidthOctaves)));
        setType(band, s.type);
    }
}

// The offset plus the count must stay within the block size, the length of the buffers behind the
// pins.
void DirectEqualiser::processOwnInput(int32_t startOffset, int32_t count) {
    runSampleLoop(*module, startOffset, count, *kernel);
}

// Points the input pin at the caller's samples for this call only, then back at the own buffer, so
// that a later processOwnInput reads the own input again. The count may not exceed the block size,
// which is all the output buffer holds.
void DirectEqualiser::process(const float *samples, int32_t count) {
    float **const input = static_cast<float **>(variableOf(host::inputPin));
    *input = const_cast<float *>(samples); // only read
    runSampleLoop(*module, 0, count, *kernel);
    *input = inputSamples.data();
}

bool DirectEqualiser::historiesZero() const {
    for (int32_t k = 0; k < host::equaliserBandCount; ++k) {
        const BandFilter &filter = band(k);
        // An exact comparison: a tiny leftover, even a subnormal one, still counts as not at rest,
        // while negative zero counts as zero.
        if (filter.x1 != 0.0 || filter.x2 != 0.0 || filter.y1 != 0.0 || filter.y2 != 0.0) return false;
    }
    return true;
}

} // namespace orvane::bench
