// What a host must know of the equaliser's controls, for the host-side
// programs that drive it by number: pin numbers, band types, the ranges the
// module limits each control to, and the tenth scaling of the control streams.
// The default values are the module's pin descriptors' own. The conformance
// tests keep a table of their own, so a slip here cannot agree with itself.
#pragma once

#include <cstdint>

namespace orvane::host {

constexpr int32_t equaliserPinCount = 22;
constexpr int32_t equaliserBandCount = 5;

constexpr int32_t inputPin = 0;
constexpr int32_t outputPin = 21;

// Each band's four pins follow the input in this order.
constexpr int32_t pinsPerBand = 4;
constexpr int32_t frequencyPin(int32_t band) { return 1 + pinsPerBand * band; }
constexpr int32_t gainPin(int32_t band) { return 2 + pinsPerBand * band; }
constexpr int32_t bandwidthPin(int32_t band) { return 3 + pinsPerBand * band; }
constexpr int32_t typePin(int32_t band) { return 4 + pinsPerBand * band; }
// The band a control pin belongs to (pins 1 to 20).
constexpr int32_t pinBand(int32_t pin) { return (pin - frequencyPin(0)) / pinsPerBand; }

// The Type pins' choice values. Unscoped so a value goes onto the pin as the
// int16_t it is; qualify the names (host::Peak), as the module's own are global.
enum BandType : int16_t {
    LoPass = 0,
    HiPass = 1,
    BandPass1 = 2, // peak gain depends on the bandwidth
    BandPass2 = 3, // 0 dB peak gain
    Notch = 4,
    AllPass = 5,
    Peak = 6,
    LoShelf = 7,
    HiShelf = 8
};

// The ranges the module limits each control to, in the units a user types.
struct ValueRange {
    double low;
    double high;
};

constexpr ValueRange frequencyRangeHz = {10.0, 20000.0};
constexpr ValueRange gainRangeDb = {-20.0, 20.0}; // the types from Peak on; the others ignore the gain
// The types from Peak on; the others take any bandwidth from the lower bound up.
constexpr ValueRange bandwidthRangeOctaves = {0.001, 20.0};
// No design goes above this fraction of the Nyquist frequency, so that it
// stays stable at low sample rates.
constexpr double nyquistFraction = 0.95;

constexpr bool usesGain(int16_t type) { return type >= Peak; }

// Control streams carry a tenth of the design value.
constexpr double controlScale = 10.0;

// The sample a host writes for a design value...
inline float controlSample(double designValue) { return static_cast<float>(designValue / controlScale); }
// ...and the value the module designs with from a sample: the product, rounded
// to float.
inline float designedValue(float sample) { return static_cast<float>(controlScale * static_cast<double>(sample)); }

} // namespace orvane::host
