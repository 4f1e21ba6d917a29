// The transcendental functions of a band design, written out for the ranges a
// design meets. The C library's versions cost 15-20 ns each on x86-64 and up to
// 130 ns in a 32-bit build, and with every control of every band automated the
// designs, not the filtering, would set the cost of a block. These are plain
// double arithmetic, accurate to about one unit in the last place, and give the
// same bits in every build; arguments outside the ranges below go to the C
// library, so every input gets a proper answer. All inline, so that a design
// runs as one stretch of code: in the 32-bit builds a call returns its double
// through the x87 stack, which lengthens the chain a design is.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Each series is a Taylor series cut where the next term falls below a tenth
// of a unit in the last place over its whole range.
// Arguments are first reduced by a multiple of pi/2 or ln 2, with the constant
// split in two so that the reduction itself loses nothing.
namespace designMath {

constexpr double factorial(int n) { return n <= 1 ? 1.0 : n * factorial(n - 1); } // exact up to 22!
constexpr double inverseFactorial(int n) { return 1.0 / factorial(n); }

constexpr double halfPiHigh = 0x1.921fb54442d18p+0; // pi/2 to double precision
constexpr double halfPiLow = 0x1.1a62633145c07p-54; // pi/2 - halfPiHigh
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
constexpr double ln2High = 0x1.62e42fee00000p-1; // 32 bits, so that k * ln2High is exact for small k
constexpr double ln2Low = 0x1.a39ef35793c76p-33; // ln 2 - ln2High
constexpr double log2e = 0x1.71547652b82fep+0;
constexpr double ln10 = 0x1.26bb1bbb55516p+1;
constexpr double ln10Low = -0x1.f48ad494ea3e9p-53; // ln 10 - ln10

// Veltkamp's split of a double into two halves of 26 bits, whose products are exact.
constexpr double splitFactor = 134217729.0; // 2^27 + 1
constexpr double upperHalf(double v) { return splitFactor * v - (splitFactor * v - v); }
constexpr double ln10Upper = upperHalf(ln10);
constexpr double ln10Lower = ln10 - ln10Upper;

// Round to the nearest integer for |v| < 2^51, in the default rounding mode.
inline double nearestInteger(double v) {
    constexpr double shift = 0x1.8p52;
    return (v + shift) - shift;
}

inline double twoToThe(int32_t k) { // for -1022 <= k <= 1023
    const uint64_t bits = static_cast<uint64_t>(k + 1023) << 52;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// a * ln10 - product exactly, for a product = a * ln10 rounded (Dekker).
inline double productErrorWithLn10(double a, double product) {
    const double aUpper = upperHalf(a);
    const double aLower = a - aUpper;
    return ((aUpper * ln10Upper - product) + aUpper * ln10Lower + aLower * ln10Upper) + aLower * ln10Lower;
}

// c[0] + c[1] x + ... + c[8] x^8 in Estrin's order: pairs, then pairs of pairs.
// Four steps deep instead of Horner's nine, which matters because a design is
// one long chain of these series and the filter waits for its end. Written out:
// as loops, -O2 leaves them loops.
inline double polynomialOfDegree8(double x, const double (&c)[9]) {
    const double x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
    const double low = (c[0] + c[1] * x) + (c[2] + c[3] * x) * x2;
    const double high = (c[4] + c[5] * x) + (c[6] + c[7] * x) * x2;
    return (low + high * x4) + c[8] * x8;
}

// sin(r + tail) for |r| <= pi/4 and a tail below an ulp of r: the last term
// kept is r^19/19!.
inline double sineSeries(double r, double tail) {
    const double r2 = r * r;
    constexpr double terms[] = {-inverseFactorial(3),  inverseFactorial(5),  -inverseFactorial(7),
                                inverseFactorial(9),   -inverseFactorial(11), inverseFactorial(13),
                                -inverseFactorial(15), inverseFactorial(17),  -inverseFactorial(19)};
    const double p = polynomialOfDegree8(r2, terms);
    return r + (r * r2 * p + tail * (1.0 - 0.5 * r2));
}

// cos(r + tail) for |r| <= pi/4 and a tail below an ulp of r: the last term
// kept is r^20/20!. 1 - r^2/2 is summed with its rounding error carried.
inline double cosineSeries(double r, double tail) {
    const double r2 = r * r;
    constexpr double terms[] = {inverseFactorial(4),   -inverseFactorial(6),  inverseFactorial(8),
                                -inverseFactorial(10), inverseFactorial(12),  -inverseFactorial(14),
                                inverseFactorial(16),  -inverseFactorial(18), inverseFactorial(20)};
    const double p = polynomialOfDegree8(r2, terms);
    const double half = 0.5 * r2;
    const double head = 1.0 - half;
    return head + (((1.0 - head) - half) + (r2 * r2 * p - r * tail));
}

// sinh x for |x| < 1: the last term kept is x^19/19!.
inline double hyperbolicSineSeries(double x) {
    const double x2 = x * x;
    constexpr double terms[] = {inverseFactorial(3),  inverseFactorial(5),  inverseFactorial(7),
                                inverseFactorial(9),  inverseFactorial(11), inverseFactorial(13),
                                inverseFactorial(15), inverseFactorial(17), inverseFactorial(19)};
    const double p = polynomialOfDegree8(x2, terms);
    return x + x * x2 * p;
}

// c[0] + c[1] x + ... + c[12] x^12, likewise.
inline double polynomialOfDegree12(double x, const double (&c)[13]) {
    const double x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
    const double p0 = (c[0] + c[1] * x) + (c[2] + c[3] * x) * x2;
    const double p1 = (c[4] + c[5] * x) + (c[6] + c[7] * x) * x2;
    const double p2 = (c[8] + c[9] * x) + (c[10] + c[11] * x) * x2;
    return (p0 + p1 * x4) + (p2 + c[12] * x4) * x8;
}

// e^r for |r| <= 0.35 (ln 2 / 2 and a little): the last term kept is r^14/14!.
// As 1 + (r + r^2 q), so that the series' rounding enters scaled by r^2.
inline double exponentialSeries(double r) {
    constexpr double terms[] = {inverseFactorial(2),  inverseFactorial(3),  inverseFactorial(4),
                                inverseFactorial(5),  inverseFactorial(6),  inverseFactorial(7),
                                inverseFactorial(8),  inverseFactorial(9),  inverseFactorial(10),
                                inverseFactorial(11), inverseFactorial(12), inverseFactorial(13),
                                inverseFactorial(14)};
    return 1.0 + (r + r * r * polynomialOfDegree12(r, terms));
}

// e^x for |x| < 700.
inline double exponential(double x) {
    const double k = nearestInteger(x * log2e);
    const double r = (x - k * ln2High) - k * ln2Low;
    return exponentialSeries(r) * twoToThe(static_cast<int32_t>(k));
}

} // namespace designMath

// Sine and cosine of x; fast for 0 <= x <= 3.2, which holds every frequency
// limited below Nyquist.
inline void sineAndCosine(double x, double &sine, double &cosine) noexcept {
    using namespace designMath;
    if (!(x >= 0.0 && x <= 3.2)) { // NaN included
        sine = std::sin(x);
        cosine = std::cos(x);
        return;
    }
    // Up to pi/4, as most bands are: nothing to reduce, and a shorter chain.
    // Where x * 2/pi rounds to one half, reducing would take quadrant 0, which
    // the reduction below does not handle (an eighth of the sample rate).
    if (x * twoOverPi <= 0.5) {
        sine = sineSeries(x, 0.0);
        cosine = cosineSeries(x, 0.0);
        return;
    }
    const double quadrant = nearestInteger(x * twoOverPi); // 1 or 2
    // x - quadrant * halfPiHigh is exact: the two lie within a factor of two.
    const double exact = x - quadrant * halfPiHigh;
    const double r = exact - quadrant * halfPiLow;
    const double tail = (exact - r) - quadrant * halfPiLow; // what r lost to rounding
    const double s = sineSeries(r, tail);
    const double c = cosineSeries(r, tail);
    if (quadrant == 1.0) {
        sine = c;
        cosine = -s;
    } else {
        sine = -s;
        cosine = -c;
    }
}

// sinh(x); fast for |x| < 22.
inline double hyperbolicSine(double x) noexcept {
    using namespace designMath;
    const double magnitude = std::fabs(x);
    if (!(magnitude < 22.0)) return std::sinh(x); // NaN included
    if (magnitude < 1.0) return hyperbolicSineSeries(x);
    const double e = exponential(magnitude);
    const double value = 0.5 * (e - 1.0 / e); // e^-x is below a sixth of e^x here
    return x < 0.0 ? -value : value;
}

// 10 to the power x; fast for |x| <= 1, which holds every limited gain.
inline double powerOfTen(double x) noexcept {
    using namespace designMath;
    if (!(std::fabs(x) <= 1.0)) return std::pow(10.0, x); // NaN included
    // x * ln 10 carried as product + error, so its rounding does not enter the
    // result, which would magnify it.
    const double product = x * ln10;
    const double error = productErrorWithLn10(x, product) + x * ln10Low;
    const double k = nearestInteger(product * log2e);
    const double r = (product - k * ln2High) + (error - k * ln2Low);
    return exponentialSeries(r) * twoToThe(static_cast<int32_t>(k));
}
