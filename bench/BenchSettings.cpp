/*
 * Holds the benchmark's fixed equaliser settings as constant tables, one row per band in band
 * order: type, frequency in hertz, gain in decibels, bandwidth in octaves.
 */
#include "BenchSettings.h"

namespace orvane::bench {

const EqualiserSetting steadySetting = {{
    {host::Peak, 200.0f, 6.0f, 1.0f},
    {host::Peak, 500.0f, -4.0f, 1.0f},
    {host::Peak, 2000.0f, 3.0f, 2.0f},
    {host::Peak, 5000.0f, -6.0f, 1.0f},
    {host::Peak, 15000.0f, 2.0f, 1.0f},
}};

// The middle three bands match steadySetting; the outer two become shelves, the upper one at 12000
// Hz instead of 15000.
const EqualiserSetting peakShelfSetting = {{
    {host::LoShelf, 200.0f, 6.0f, 1.0f},
    {host::Peak, 500.0f, -4.0f, 1.0f},
    {host::Peak, 2000.0f, 3.0f, 2.0f},
    {host::Peak, 5000.0f, -6.0f, 1.0f},
    {host::HiShelf, 12000.0f, 2.0f, 1.0f},
}};

// Gain is ignored by these types, but it still changes and so still counts.
const EqualiserSetting typesZeroToFiveSetting = {{
    {host::HiPass, 40.0f, 0.0f, 1.0f},
    {host::Notch, 500.0f, 0.0f, 1.0f},
    {host::AllPass, 2000.0f, 0.0f, 2.0f},
    {host::BandPass2, 5000.0f, 0.0f, 3.0f},
    {host::LoPass, 12000.0f, 0.0f, 1.0f},
}};

} // namespace orvane::bench
