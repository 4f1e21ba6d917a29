/*
 * Turns a pin index into the name, kind, default and bound variable that a host descriptor
 * carries. The input and the output are filled in by hand; an index between them is split into a
 * band and a control. These select from two constant tables, one for the texts that differ by band
 * and one for what all bands share. The shared table holds functions instead of addresses, so each
 * module instance gets pointers to its own variables.
 */
#include "PinTable.h"

#include "Module.h"
#include "pin_descriptor.h"

// Each label carries its own number, which is not its position: Peak stands first but is 6, the
// text controlPins gives as the Type default.
const char bandTypeList[] = "Peak=6,LoShelf=7,HiShelf=8,LoPass=0,HiPass=1,BandPass1=2,BandPass2=3,Notch=4,AllPass=5";

namespace {

struct BandPinText {
    const char *name[pinsPerBand];
    const char *defaultFreq;
};

// Names and default frequencies by band.
constexpr BandPinText bandPinTexts[bandCount] = {
    {{"Freq1", "Gain1", "BW1", "Type1"}, "200"},   {{"Freq2", "Gain2", "BW2", "Type2"}, "500"},
    {{"Freq3", "Gain3", "BW3", "Type3"}, "2000"},  {{"Freq4", "Gain4", "BW4", "Type4"}, "5000"},
    {{"Freq5", "Gain5", "BW5", "Type5"}, "15000"},
};

// What each of a band's four pins is, in pin order: frequency, gain,
// bandwidth, type. A null default text stands for the band's own frequency.
struct ControlPin {
    int32_t dataKind;
    const char *defaultText;
    const char *choiceList;
    void *(*variable)(BandPins &pins);
};

constexpr ControlPin controlPins[pinsPerBand] = {
    {PIN_KIND_STREAM, nullptr, nullptr, [](BandPins &pins) -> void * { return &pins.freqBuffer; }},
    {PIN_KIND_STREAM, "0", nullptr, [](BandPins &pins) -> void * { return &pins.gainBuffer; }},
    {PIN_KIND_STREAM, "3", nullptr, [](BandPins &pins) -> void * { return &pins.bwBuffer; }},
    {PIN_KIND_CHOICE, "6", bandTypeList, [](BandPins &pins) -> void * { return &pins.type; }},
};

void setStream(PinDescriptor &d, int32_t direction, const char *name, float **variable) {
    d.variable = variable;
    d.direction = direction;
    d.dataKind = PIN_KIND_STREAM;
    d.name = name;
}

} // namespace

// With five bands, 1 + 5 * 4 = 21 is the output and 22 the count.
static_assert(firstBandPin == inputPin + 1 && outputPin == firstBandPin + bandCount * pinsPerBand &&
                  equaliserPinCount == outputPin + 1,
              "the input, each band's four pins, the output: every index between them is a band's");

bool describeEqualiserPin(Module &module, int32_t index, PinDescriptor &descriptor) {
    // The false at index 22 is also what ends the walk over the descriptors in
    // ModuleBase::initialise.
    if (index < 0 || index >= equaliserPinCount) return false;
    if (index == inputPin) {
        setStream(descriptor, PIN_DIRECTION_IN, "Input", &module.inputBuffer);
        descriptor.defaultText = "0";
        return true;
    }
    if (index == outputPin) {
        setStream(descriptor, PIN_DIRECTION_OUT, "Output", &module.outputBuffer);
        return true;
    }
    // Pin 9 gives 8 / 4 = 2 and 8 % 4 = 0, so it is "Freq3"; its default text is null in
    // controlPins, and "2000" is taken from the band's row.
    const int32_t band = (index - firstBandPin) / pinsPerBand;
    const int32_t control = (index - firstBandPin) % pinsPerBand;
    const ControlPin &pin = controlPins[control];
    // The address lies inside the module, so it is good only as long as that module lives.
    descriptor.variable = pin.variable(module.bandPins[band]);
    descriptor.direction = PIN_DIRECTION_IN;
    descriptor.dataKind = pin.dataKind;
    descriptor.name = bandPinTexts[band].name[control];
    descriptor.defaultText = pin.defaultText != nullptr ? pin.defaultText : bandPinTexts[band].defaultFreq;
    if (pin.choiceList != nullptr) descriptor.choiceList = pin.choiceList;
    return true;
}
