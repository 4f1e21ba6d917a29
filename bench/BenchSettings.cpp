#include "BenchSettings.h"

namespace orvane::bench {

const EqualiserSetting steadySetting = {{
    {peaking, 200.0f, 6.0f, 1.0f},
    {peaking, 500.0f, -4.0f, 1.0f},
    {peaking, 2000.0f, 3.0f, 2.0f},
    {peaking, 5000.0f, -6.0f, 1.0f},
    {peaking, 15000.0f, 2.0f, 1.0f},
}};

const EqualiserSetting peakShelfSetting = {{
    {lowShelf, 200.0f, 6.0f, 1.0f},
    {peaking, 500.0f, -4.0f, 1.0f},
    {peaking, 2000.0f, 3.0f, 2.0f},
    {peaking, 5000.0f, -6.0f, 1.0f},
    {highShelf, 12000.0f, 2.0f, 1.0f},
}};

// Gain is ignored by these types, but it still changes and so still counts.
const EqualiserSetting typesZeroToFiveSetting = {{
    {highPass, 40.0f, 0.0f, 1.0f},
    {notch, 500.0f, 0.0f, 1.0f},
    {allPass, 2000.0f, 0.0f, 2.0f},
    {bandPassUnityPeak, 5000.0f, 0.0f, 3.0f},
    {lowPass, 12000.0f, 0.0f, 1.0f},
}};

float controlSample(float designValue) { return designValue / 10.0f; }

float designedValue(float controlSample) { return static_cast<float>(10.0 * static_cast<double>(controlSample)); }

} // namespace orvane::bench
