/*
 * Describes the equaliser's pins to the host, one index at a time. Each descriptor gets the
 * address of a variable inside the module, through which the host binds a buffer or sets a type,
 * along with static text for names and defaults. The input and output are handled first; every
 * other index is split into a band and one of its controls.
 */
#include "PinTable.h"

#include "Module.h"
#include "pin_descriptor.h"

const char bandTypeList[] = "Peak=6,LoShelf=7,HiShelf=8,LoPass=0,HiPass=1,BandPass1=2,BandPass2=3,Notch=4,AllPass=5";

namespace {

// In pin order within a band: the values are remainders of the pin index and also pick the name in
// BandPinText.
enum class Control { Freq, Gain, Bw, Type };

struct BandPinText {
    const char *name[pinsPerBand];
    const char *defaultFreq;
};

// Names and default frequencies by band; gain defaults to 0 dB, bandwidth to
// 3 octaves, the type to Peak.
constexpr BandPinText bandPinTexts[bandCount] = {
    {{"Freq1", "Gain1", "BW1", "Type1"}, "200"},   {{"Freq2", "Gain2", "BW2", "Type2"}, "500"},
    {{"Freq3", "Gain3", "BW3", "Type3"}, "2000"},  {{"Freq4", "Gain4", "BW4", "Type4"}, "5000"},
    {{"Freq5", "Gain5", "BW5", "Type5"}, "15000"},
};

void setStream(PinDescriptor &d, int32_t direction, const char *name, float **variable) {
    d.variable = variable;
    d.direction = direction;
    d.dataKind = PIN_KIND_STREAM;
    d.name = name;
}

} // namespace

bool describeEqualiserPin(Module &module, int32_t index, PinDescriptor &descriptor) {
    // Out of range, the descriptor is left untouched.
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
    // With four pins per band, the pin six past firstBandPin is 6 / 4 = 1, the second band, and 6
    // % 4 = 2, its Bw.
    const int32_t band = (index - firstBandPin) / pinsPerBand;
    const auto control = static_cast<Control>((index - firstBandPin) % pinsPerBand);
    BandPins &pins = module.bandPins[band];
    const char *name = bandPinTexts[band].name[static_cast<int>(control)];
    switch (control) {
    case Control::Freq:
        setStream(descriptor, PIN_DIRECTION_IN, name, &pins.freqBuffer);
        descriptor.defaultText = bandPinTexts[band].defaultFreq;
        break;
    case Control::Gain:
        setStream(descriptor, PIN_DIRECTION_IN, name, &pins.gainBuffer);
        descriptor.defaultText = "0";
        break;
    case Control::Bw:
        setStream(descriptor, PIN_DIRECTION_IN, name, &pins.bwBuffer);
        descriptor.defaultText = "3";
        break;
    case Control::Type:
        descriptor.variable = &pins.type;
        descriptor.direction = PIN_DIRECTION_IN;
        descriptor.dataKind = PIN_KIND_CHOICE;
        descriptor.name = name;
        // The default is a value from bandTypeList, not a place in it: 6 is Peak, which is listed
        // first.
        descriptor.defaultText = "6";
        descriptor.choiceList = bandTypeList;
        break;
    }
    return true;
}
