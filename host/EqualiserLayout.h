// The equaliser's pin numbers and band types, for the host-side programs that
// drive it by number. The conformance tests keep a table of their own, so a
// slip here cannot agree with itself.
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

} // namespace orvane::host
