// The equaliser's pins as its descriptors present them to a host: numbers
// found by name, the type list read from each Type pin, and the default texts
// that stand in for every setting the user left out.
#pragma once

#include "BandSettings.h"
#include "pin_descriptor.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::tool {

// A band's settings complete and checked against the module's type list.
struct BandDesign {
    std::string typeName; // as the module's list spells it
    int16_t typeValue = 0;
    double frequencyHz = 0.0;
    double gainDb = 0.0;
    double bandwidthOctaves = 0.0;
    std::optional<double> q; // as the user gave it; bandwidthOctaves follows from it
    // False where the value is the pin's default rather than the user's.
    bool frequencyGiven = false, gainGiven = false, bandwidthGiven = false;
};

using EqualiserDesign = std::array<BandDesign, equaliserBandCount>;

class EqualiserPins {
public:
    struct BandPinNumbers {
        int32_t frequency = -1;
        int32_t gain = -1;
        int32_t bandwidth = -1;
        int32_t type = -1;
    };

    // The descriptors in descriptor order, as MODULE_DESCRIBE_PIN gives them.
    // Throws ToolError when a pin the tool drives is missing or of the wrong kind.
    explicit EqualiserPins(const std::vector<PinDescriptor> &descriptors);

    int32_t input() const { return inputPin; }
    int32_t output() const { return outputPin; }
    const BandPinNumbers &band(int index) const { return bandPins[index]; }

    // Fills what the settings leave out from the pins' default texts and maps
    // each type name (any letter case) to its number. Throws ToolError for a
    // name the module does not list.
    EqualiserDesign resolve(const EqualiserSettings &settings) const;

private:
    struct NamedPin {
        int32_t number = -1;
        int32_t dataKind = -1;
        std::string defaultText;
        std::string choiceList;
    };
    using TypeChoices = std::vector<std::pair<std::string, int16_t>>;

    std::vector<std::pair<std::string, NamedPin>> pinsByName;
    int32_t inputPin = -1;
    int32_t outputPin = -1;
    std::array<BandPinNumbers, equaliserBandCount> bandPins;
    std::array<TypeChoices, equaliserBandCount> typeChoices;
    std::array<BandDesign, equaliserBandCount> defaults;

    const NamedPin &requirePin(const std::string &name, int32_t dataKind) const;
};

} // namespace orvane::tool
