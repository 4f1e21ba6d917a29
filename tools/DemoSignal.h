// A short musical phrase the project makes itself, so the demo needs no audio
// from anywhere: plucked chord arpeggios, a bass line, kick, snare and hi-hat,
// in stereo at 48 kHz. The same samples on every machine.
#pragma once

#include <vector>

namespace orvane::tool {

struct DemoSignal {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> interleaved;
};

DemoSignal synthesiseDemoPhrase();

} // namespace orvane::tool
