// What the module takes for each band setting, so that the tool never lets it
// limit a value silently: a value outside is refused, or, when the user asks
// for it, limited here and reported. Ranges are judged on the value as the
// module designs it, after the trip through a control stream as a tenth.
#pragma once

#include "EqualiserPins.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::tool {

struct ValueRange {
    double low = 0.0;
    double high = 0.0;
};

// Lines that say which value was limited and to what, one per value.
using LimitNotes = std::vector<std::string>;

// 10 Hz up to 20 000 Hz or 0.95 of Nyquist, whichever is lower.
ValueRange frequencyRange(double sampleRate);
// ±20 dB; only peak and shelves use the gain.
ValueRange gainRange();
// 0.001 to 20 octaves for peak and shelves; from 0.001 up to where the
// design stops being finite at this frequency for the other types.
ValueRange bandwidthRange(int16_t typeValue, double frequencyHz, double sampleRate);
bool usesGain(int16_t typeValue);
// The shelves take their width as Q (the design divides by it where the
// textbook divides by Q), so it is named and shown as Q for them.
bool widthIsQ(int16_t typeValue);
// " octaves", or "" for a width that is a Q.
const char *widthUnit(int16_t typeValue);

// The value a control stream delivers: a tenth as a float, times ten as a float.
double asDesigned(double value);

// Octaves for a Q, exactly as the design relates them: peak and the types
// without a cache take alpha = sin(w)/(2Q), which fixes the octaves at the
// band's frequency; the shelves divide by the bandwidth where the textbook
// divides by Q, so there the two are equal.
double bandwidthFromQ(int16_t typeValue, double q, double frequencyHz, double sampleRate);

// Throws ToolError naming `what` and the range, or with clamp limits the value
// and adds a note. unit is " Hz", " dB" or " octaves"; why, when given, says
// where a bound comes from.
double limitValue(const std::string &what, double value, ValueRange range, const char *unit, bool clamp,
                  LimitNotes &notes, const std::string &why = {});

// Resolves each band's Q to octaves and checks (or limits) every value.
void limitDesign(EqualiserDesign &design, double sampleRate, bool clamp, LimitNotes &notes);

} // namespace orvane::tool
