/*
 * Turns a module's pin descriptors into pin numbers, type lists and default values, then merges
 * user settings over those defaults. The constructor numbers the pins, finds the ones it needs by
 * name and parses their texts, so a module that does not fit fails there. resolve() works only
 * from the stored results and can be called repeatedly. Values are not held to any range here;
 * EqualiserHost hands the finished design to limitDesign for that.
 */
#include "EqualiserPins.h"

#include "NumberText.h"
#include "ToolError.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace orvane::tool {

namespace {

// A describe-only descriptor gets no pin number unless the force flag is set as well.
bool takesPin(const PinDescriptor &descriptor) {
    return (descriptor.flags & PIN_FLAG_DESCRIBE_ONLY) == 0 || (descriptor.flags & PIN_FLAG_FORCE_PIN) != 0;
}

// A null text becomes an empty one, which the parsers then reject with a message naming the pin,
// where constructing a string from null would be undefined.
std::string textOf(const char *text) { return text != nullptr ? std::string(text) : std::string(); }

// The size test has to come first: std::equal takes no end for b and would read past a shorter
// one. The casts are needed because tolower is undefined for negative char values.
bool sameNameIgnoringCase(const std::string &a, const std::string &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "Label=value,Label=value" as a host reads a choice pin's list.
std::vector<std::pair<std::string, int16_t>> parseChoiceList(const std::string &list, const std::string &pinName) {
    std::vector<std::pair<std::string, int16_t>> choices;
    std::stringstream entries(list);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        // Splits at the first '=', so "Bell=3" gives the name "Bell" and the value 3. An entry
        // with an empty name or no '=' is refused, which includes the empty entry between two
        // commas; a single trailing comma adds no entry. Spaces are not trimmed and stay part of
        // the name.
        const auto equals = entry.find('=');
        if (equals == std::string::npos || equals == 0)
            throw ToolError("the module's pin " + pinName + " has an unreadable choice list \"" + list + "\"");
        // The range passed in is what makes the cast to int16_t below lossless.
        const auto value = parseInteger(entry.substr(equals + 1), "choice list of pin " + pinName, INT16_MIN,
                                        INT16_MAX);
        choices.emplace_back(entry.substr(0, equals), static_cast<int16_t>(value));
    }
    // Reached when the list is empty or the descriptor had none, since the loop then never runs.
    if (choices.empty())
        throw ToolError("the module's pin " + pinName + " lists no band types");
    return choices;
}

std::string listNames(const std::vector<std::pair<std::string, int16_t>> &choices) {
    std::string names;
    for (const auto &[name, value] : choices)
        names += (names.empty() ? "" : ", ") + name;
    return names;
}

} // namespace

EqualiserPins::EqualiserPins(const std::vector<PinDescriptor> &descriptors) {
    // Counts only descriptors that take a pin. With three descriptors of which the second is
    // describe-only, the first is pin 0 and the third is pin 1, so a descriptor's index cannot
    // stand in for its pin number.
    int32_t pinNumber = 0;
    for (const PinDescriptor &descriptor : descriptors) {
        if (!takesPin(descriptor))
            continue;
        pinsByName.emplace_back(textOf(descriptor.name),
                                NamedPin{pinNumber, descriptor.dataKind, textOf(descriptor.defaultText),
                                         textOf(descriptor.choiceList)});
        ++pinNumber;
    }

    // All pins are collected by now. requirePin returns references into pinsByName, and adding to
    // that vector later could leave them dangling.
    inputPin = requirePin("Input", PIN_KIND_STREAM).number;
    outputPin = requirePin("Output", PIN_KIND_STREAM).number;
    for (int band = 0; band < equaliserBandCount; ++band) {
        // Pin names count bands from 1 while the arrays count from 0: band 0 uses Freq1, Gain1,
        // BW1 and Type1.
        const std::string n = std::to_string(band + 1);
        const NamedPin &frequency = requirePin("Freq" + n, PIN_KIND_STREAM);
        const NamedPin &gain = requirePin("Gain" + n, PIN_KIND_STREAM);
        const NamedPin &bandwidth = requirePin("BW" + n, PIN_KIND_STREAM);
        const NamedPin &type = requirePin("Type" + n, PIN_KIND_CHOICE);
        bandPins[band] = {frequency.number, gain.number, bandwidth.number, type.number};
        typeChoices[band] = parseChoiceList(type.choiceList, "Type" + n);

        // The default texts are in the units a user types, not the tenths the
        // streams carry.
        const std::string context = "the module's default for pin ";
        BandDesign &fallback = defaults[band];
        fallback.frequencyHz = parseFiniteNumber(frequency.defaultText, context + "Freq" + n);
        fallback.gainDb = parseFiniteNumber(gain.defaultText, context + "Gain" + n);
        fallback.bandwidthOctaves = parseFiniteNumber(bandwidth.defaultText, context + "BW" + n);
        // The Type pin's default is a number, not a name. With the list "A=0,B=2" a default of "2"
        // selects B, and a default of "1" is refused below because no entry carries it.
        const auto typeValue = parseInteger(type.defaultText, context + "Type" + n, INT16_MIN, INT16_MAX);
        const auto &choices = typeChoices[band];
        const auto named = std::find_if(choices.begin(), choices.end(),
                                        [typeValue](const auto &choice) { return choice.second == typeValue; });
        if (named == choices.end())
            throw ToolError(context + "Type" + n + " (" + type.defaultText + ") is not in its choice list");
        fallback.typeName = named->first;
        fallback.typeValue = named->second;
    }
}

// Matches the name exactly, including case, and takes the first if two pins share it. The data
// kind is checked too, because a stream buffer and a choice value are driven differently.
const EqualiserPins::NamedPin &EqualiserPins::requirePin(const std::string &name, int32_t dataKind) const {
    const auto found = std::find_if(pinsByName.begin(), pinsByName.end(),
                                    [&name](const auto &entry) { return entry.first == name; });
    if (found == pinsByName.end())
        throw ToolError("the module describes no pin \"" + name + "\"; is it the equaliser?");
    if (found->second.dataKind != dataKind)
        throw ToolError("the module's pin \"" + name + "\" has data kind " + std::to_string(found->second.dataKind) +
                        ", expected " + std::to_string(dataKind));
    return found->second;
}

EqualiserDesign EqualiserPins::resolve(const EqualiserSettings &settings) const {
    // Starting from a copy of the defaults means that only values the user gave need writing
    // below.
    EqualiserDesign design = defaults;
    for (int band = 0; band < equaliserBandCount; ++band) {
        const BandSetting &setting = settings[band];
        BandDesign &result = design[band];
        // The user's spelling is matched in any case, but the design stores the module's own, so
        // "bell" against a list with "Bell" yields "Bell". Lists are kept per band, so a name is
        // looked up only in its own band's list.
        if (setting.type) {
            const auto &choices = typeChoices[band];
            const auto named = std::find_if(choices.begin(), choices.end(), [&setting](const auto &choice) {
                return sameNameIgnoringCase(choice.first, *setting.type);
            });
            if (named == choices.end())
                throw ToolError("band " + std::to_string(band + 1) + ": unknown type '" + *setting.type +
                                "' (expected " + listNames(choices) + ")");
            result.typeName = named->first;
            result.typeValue = named->second;
        }
        if (setting.frequencyHz)
            result.frequencyHz = *setting.frequencyHz;
        if (setting.gainDb)
            result.gainDb = *setting.gainDb;
        if (setting.bandwidthOctaves)
            result.bandwidthOctaves = *setting.bandwidthOctaves;
        result.q = setting.q;
        result.frequencyGiven = setting.frequencyHz.has_value();
        result.gainGiven = setting.gainDb.has_value();
        // Giving either a bandwidth or a q counts as the user having chosen the width.
        result.bandwidthGiven = setting.bandwidthOctaves.has_value() || setting.q.has_value();
    }
    return design;
}

} // namespace orvane::tool
