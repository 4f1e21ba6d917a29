// The design's own sine, cosine, hyperbolic sine and power of ten, against the
// C library's long double versions, which carry eleven more bits: within two
// units in the last place over every range a band design uses, and the C
// library's own answer outside those ranges.
#include "DesignMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The error of `got` in units in the last place of the exact value.
double ulpsOff(double got, long double exact) {
    const double rounded = static_cast<double>(exact);
    const double ulp = std::nextafter(std::fabs(rounded), inf) - std::fabs(rounded);
    return static_cast<double>(std::fabs((static_cast<long double>(got) - exact) / ulp));
}

::testing::AssertionResult sameAnswer(double ours, double library) {
    if (ours == library || (std::isnan(ours) && std::isnan(library))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ours << " where the C library gives " << library;
}

double sine(double x) noexcept {
    double s, c;
    sineAndCosine(x, s, c);
    return s;
}

double cosine(double x) noexcept {
    double s, c;
    sineAndCosine(x, s, c);
    return c;
}

struct Accuracy {
    const char *name;
    double (*ours)(double);
    long double (*exact)(long double);
    double low, high; // sampled uniformly, and densely near zero
};

long double exactSine(long double x) { return std::sin(x); }
long double exactCosine(long double x) { return std::cos(x); }
long double exactHyperbolicSine(long double x) { return std::sinh(x); }
long double exactPowerOfTen(long double x) { return std::pow(10.0L, x); }

const Accuracy accuracyCases[] = {
    {"sine", sine, exactSine, 0.0, 3.0},
    {"cosine", cosine, exactCosine, 0.0, 3.0},
    {"hyperbolic sine, small", hyperbolicSine, exactHyperbolicSine, -1.0, 1.0},
    {"hyperbolic sine, large", hyperbolicSine, exactHyperbolicSine, -22.0, 22.0},
    {"power of ten", powerOfTen, exactPowerOfTen, -1.0, 1.0},
};

TEST(DesignMath, WithinTwoUlpsOverTheRangesADesignUses) {
    for (const Accuracy &c : accuracyCases) {
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> anywhere(c.low, c.high), nearZero(c.low * 1e-4, c.high * 1e-4);
        double worst = 0.0, worstAt = 0.0;
        for (int32_t i = 0; i < 200000; ++i) {
            const double x = i % 8 == 0 ? nearZero(random) : anywhere(random);
            const double error = ulpsOff(c.ours(x), c.exact(x));
            if (error > worst) worst = error, worstAt = x;
        }
        EXPECT_LE(worst, 2.0) << c.name << " at " << worstAt;
    }
}

// Near pi/2 the cosine is as small as the distance to it: the reduction must
// not lose it. 11025 Hz at 44.1 kHz is such a frequency. The exact value is
// that distance itself (the next term is 1e-28 of it); a C library's long
// double cosine need not get it right there.
TEST(DesignMath, CosineNearAQuarterTurnKeepsItsDigits) {
    constexpr long double halfPi = 0x1.921fb54442d1846ap+0L;  // 64 bits
    constexpr long double halfPiRest = -2.5082788063341660117e-20L; // pi/2 - halfPi
    const double quarter = 11025.0 * (6.283185307179586 / 44100.0);
    for (double x = quarter - 40 * 2.2e-16; x <= quarter + 40 * 2.2e-16; x = std::nextafter(x, inf)) {
        const long double distance = (halfPi - x) + halfPiRest;
        EXPECT_LE(ulpsOff(cosine(x), distance), 2.0) << x;
    }
}

// An eighth of a turn, where x * 2/pi rounds to one half: 1000 Hz at 8 kHz,
// 5512.5 Hz at 44.1 kHz. Sampling never lands on it; both signs came out
// wrong there, and the band moved to three eighths of the rate.
TEST(DesignMath, AnEighthOfATurnKeepsItsSigns) {
    const double eighth = 1000.0 * (6.283185307179586 / 8000.0);
    for (double x = eighth - 40 * 1.2e-16; x <= eighth + 40 * 1.2e-16; x = std::nextafter(x, inf)) {
        EXPECT_LE(ulpsOff(sine(x), exactSine(x)), 2.0) << x;
        EXPECT_LE(ulpsOff(cosine(x), exactCosine(x)), 2.0) << x;
    }
}

TEST(DesignMath, ExactWhereTheDesignReliesOnIt) {
    EXPECT_EQ(sine(0.0), 0.0);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(powerOfTen(0.0), 1.0); // a 0 dB band is flat
    EXPECT_EQ(hyperbolicSine(0.0), 0.0); // a bandwidth of 0 gives alpha 0
    for (double x : {1e-300, 0.3, 0.99, 1.0, 5.0, 21.9}) EXPECT_EQ(hyperbolicSine(-x), -hyperbolicSine(x)) << x;
}

TEST(DesignMath, OutsideItsRangesAnswersAsTheCLibrary) {
    for (double x : {-0.5, -1e-9, 3.3, 10.0, 1e6, inf, -inf}) {
        EXPECT_TRUE(sameAnswer(sine(x), std::sin(x))) << x;
        EXPECT_TRUE(sameAnswer(cosine(x), std::cos(x))) << x;
    }
    for (double x : {22.0, -22.0, 100.0, 709.0, 711.0, inf, -inf}) {
        EXPECT_TRUE(sameAnswer(hyperbolicSine(x), std::sinh(x))) << x;
    }
    for (double x : {1.5, -1.5, 300.0, -400.0, inf, -inf}) EXPECT_TRUE(sameAnswer(powerOfTen(x), std::pow(10.0, x))) << x;
    for (double (*f)(double) noexcept : {sine, cosine, hyperbolicSine, powerOfTen}) EXPECT_TRUE(std::isnan(f(nan)));
}

} // namespace
