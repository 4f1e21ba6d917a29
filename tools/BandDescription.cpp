/*
 * Joins type, frequency, gain and width, in that order, into one line, leaving out the parts a
 * curve drives. Frequency, gain and octaves pass through asDesigned first, so the text shows what
 * the module works with rather than what was typed.
 */
#include "BandDescription.h"

#include "BandLimits.h"

#include <cstdio>

namespace orvane::tool {

namespace {

std::string significant(double value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

} // namespace

std::string describeBand(const BandDesign &design, ControlsShownElsewhere elsewhere) {
    const double frequency = asDesigned(design.frequencyHz);
    std::string text = design.typeName;
    if (!elsewhere.frequency)
        text += ", " + (frequency >= 1000.0 ? significant(frequency / 1000.0, 5) + " kHz"
                                            : significant(frequency, 5) + " Hz");
    if (usesGain(design.typeValue) && !elsewhere.gain) {
        char gain[32];
        std::snprintf(gain, sizeof gain, "%+.1f dB", asDesigned(design.gainDb));
        text += std::string(", ") + gain;
    }
    if (elsewhere.width)
        return text;
    // This test comes before design.q because a shelf holds its Q in bandwidthOctaves; a shelf
    // given a Q would otherwise be labelled in octaves as well.
    if (widthIsQ(design.typeValue))
        text += ", Q " + significant(asDesigned(design.bandwidthOctaves), 4);
    else if (design.q)
        text += ", Q " + significant(*design.q, 4) + " (" + significant(asDesigned(design.bandwidthOctaves), 4) +
                " oct)";
    else
        text += ", " + significant(asDesigned(design.bandwidthOctaves), 4) + " oct";
    return text;
}

} // namespace orvane::tool
