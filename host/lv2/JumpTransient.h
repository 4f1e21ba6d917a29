// How far an equaliser's output overshoots when its controls jump: a band
// thrown from one frequency to another, as automation or a preset recall
// does. The input is two steady tones, one at each end of the jump, so the
// output's level is the same before and after; whatever rises above the
// settled level is the jump's transient, not the equaliser's curve.
#pragma once

#include "LilvPlugin.h"

#include <map>
#include <string>
#include <vector>

namespace orvane::host {

using PortValues = std::map<std::string, float>; // control symbol -> value

struct Jump {
    const char *name;
    double fromHz, toHz;
    double gainDb;
    double octaves;
};

// 5 kHz → 50 Hz and 2 kHz → 40 Hz, 1 kHz → 100 Hz, 20 kHz → 10 Hz: a +12 dB
// peak one octave wide.
const std::vector<Jump> &standardJumps();

struct JumpSetup {
    std::string uri;
    // One instance per entry, in series; a stereo plug-in gets the input on
    // both channels and its left output is measured.
    std::vector<PortValues> before, after;
    double sampleRate = 44100.0;
    // Time to reach the first settings before the jump, and to settle after it.
    double settleSeconds = 0.5;
};

// The peak of the output after the jump over its settled peak (the last
// half-second), in dB; 0 for a jump without any overshoot.
double jumpTransientDb(const Lv2World &world, const JumpSetup &setup, const Jump &jump);

} // namespace orvane::host
