// The lane kernel's vector forms of the rules against the scalar forms they
// are written from, lane by lane, on values where a slip in the order of the
// operations or in a comparison shows: signed zeros, subnormals, the ends of
// the double range, infinities and NaNs. Runs where the processor has AVX2
// and FMA, and again under qemu -cpu max.
#include "BandHistories.h"
#include "CascadeKernel.h"
#include "CascadeLoop.h"
#include "FusedRounding.h"
#include "FusedTarget.h"
#include "LaneArithmetic.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#if ORVANE_HAS_FUSED_CASCADE

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

const double edgeValues[] = {0.0,   -0.0,    5e-324, -5e-324, DBL_MIN, -DBL_MIN, 1e-300, -1e-300, 1e-12, -1e-12,
                             0.5,   -0.5,    1.0,    -1.0,    1.0 + DBL_EPSILON, -2.0, 3.0, 1e150, -1e150, 1e300,
                             -1e300, DBL_MAX, -DBL_MAX, inf,   -inf,   nan};
constexpr int edgeCount = sizeof edgeValues / sizeof edgeValues[0];

// Alike to the bit, or both NaN: a NaN's payload is not part of the rule.
bool alike(double a, double b) {
    if (std::isnan(a) && std::isnan(b)) return true;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// One draw of a band's coefficients and history, each value from the edges.
struct Operands {
    double b0, b1, b2, a1, a2, x, x1, x2, y1, y2;
};

// Four bands' operands at once, and band 4's, through the vector forms.
ORVANE_BEGIN_FUSED_CODE

__m256d lanesOf(const Operands (&o)[4], double Operands::*value) {
    return _mm256_setr_pd(o[0].*value, o[1].*value, o[2].*value, o[3].*value);
}

void laneOutputs(const Operands (&o)[4], double (&early)[4], double (&output)[4]) {
    const __m256d e = laneArithmetic::earlyTerms(lanesOf(o, &Operands::b1), lanesOf(o, &Operands::b2),
                                                 lanesOf(o, &Operands::a2), lanesOf(o, &Operands::x1),
                                                 lanesOf(o, &Operands::x2), lanesOf(o, &Operands::y2));
    const __m256d y = laneArithmetic::lateTerms(e, lanesOf(o, &Operands::b0), lanesOf(o, &Operands::a1),
                                                lanesOf(o, &Operands::x), lanesOf(o, &Operands::y1));
    _mm256_storeu_pd(early, e);
    _mm256_storeu_pd(output, y);
}

// The high lane holds a NaN, as the kernel leaves it anything: it must not leak in.
__m128d low(double v) { return _mm_set_pd(nan, v); }

void lowLaneOutput(const Operands &o, double &early, double &output) {
    const __m128d e = laneArithmetic::earlyTerms(low(o.b1), low(o.b2), low(o.a2), low(o.x1), low(o.x2), low(o.y2));
    early = _mm_cvtsd_f64(e);
    output = _mm_cvtsd_f64(laneArithmetic::lateTerms(e, low(o.b0), low(o.a1), low(o.x), low(o.y1)));
}

// Each lane's peak after input x, and band 4's.
void lanePeaks(const double (&peak)[4], const double (&x)[4], double (&noted)[4], double &lowNoted) {
    _mm256_storeu_pd(noted, laneArithmetic::notePeaks(_mm256_loadu_pd(peak), _mm256_loadu_pd(x)));
    lowNoted = _mm_cvtsd_f64(laneArithmetic::notePeak(low(peak[0]), low(x[0])));
}

// Whether each lane's four history values are within `limit`.
void lanesWithin(const double (&history)[4][4], double limit, bool (&inLane)[4]) {
    const __m256d x1 = _mm256_setr_pd(history[0][0], history[1][0], history[2][0], history[3][0]);
    const __m256d x2 = _mm256_setr_pd(history[0][1], history[1][1], history[2][1], history[3][1]);
    const __m256d y1 = _mm256_setr_pd(history[0][2], history[1][2], history[2][2], history[3][2]);
    const __m256d y2 = _mm256_setr_pd(history[0][3], history[1][3], history[2][3], history[3][3]);
    inLane[0] = laneArithmetic::laneWithin<0>(x1, x2, y1, y2, limit);
    inLane[1] = laneArithmetic::laneWithin<1>(x1, x2, y1, y2, limit);
    inLane[2] = laneArithmetic::laneWithin<2>(x1, x2, y1, y2, limit);
    inLane[3] = laneArithmetic::laneWithin<3>(x1, x2, y1, y2, limit);
}

// The scalar steps compiled as the kernels compile them: elsewhere the
// builtin becomes a call of the C library's fma, which not every library
// rounds once.
double scalarEarly(const Operands &o) { return FusedRounding::earlyTerms(o.b1, o.b2, o.a2, o.x1, o.x2, o.y2); }
double scalarOutput(const Operands &o) {
    return FusedRounding::output(o.b0, o.b1, o.b2, o.a1, o.a2, o.x, o.x1, o.x2, o.y1, o.y2);
}

ORVANE_END_FUSED_CODE

double edge(std::mt19937 &random) { return edgeValues[std::uniform_int_distribution<int>(0, edgeCount - 1)(random)]; }

Operands draw(std::mt19937 &random) {
    std::uniform_int_distribution<int> pick(0, edgeCount - 1);
    Operands o;
    for (double Operands::*value : {&Operands::b0, &Operands::b1, &Operands::b2, &Operands::a1, &Operands::a2,
                                    &Operands::x, &Operands::x1, &Operands::x2, &Operands::y1, &Operands::y2})
        o.*value = edgeValues[pick(random)];
    return o;
}

::testing::AssertionResult sameAsScalar(const Operands &o, double early, double output) {
    const double expectedEarly = scalarEarly(o), expectedOutput = scalarOutput(o);
    if (alike(early, expectedEarly) && alike(output, expectedOutput)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "b0 " << o.b0 << " b1 " << o.b1 << " b2 " << o.b2 << " a1 " << o.a1
                                         << " a2 " << o.a2 << " x " << o.x << " x1 " << o.x1 << " x2 " << o.x2
                                         << " y1 " << o.y1 << " y2 " << o.y2 << ": early " << early << ", scalar "
                                         << expectedEarly << "; output " << output << ", scalar " << expectedOutput;
}

class LaneArithmetic : public ::testing::Test {
protected:
    void SetUp() override {
        if (!processorRunsFusedCascade())
            GTEST_SKIP() << "this processor lacks AVX2 or FMA; its emulated run (qemu -cpu max) tests the lanes";
    }
    std::mt19937 random{20261225u};
};

TEST_F(LaneArithmetic, FusedSumInEveryLaneIsTheScalarOne) {
    for (int round = 0; round < 50000; ++round) {
        Operands bands[4];
        for (Operands &o : bands) o = draw(random);
        double early[4], output[4];
        laneOutputs(bands, early, output);
        for (int k = 0; k < 4; ++k) ASSERT_TRUE(sameAsScalar(bands[k], early[k], output[k])) << "lane " << k;
        double lowEarly, lowOutput;
        lowLaneOutput(bands[0], lowEarly, lowOutput);
        ASSERT_TRUE(sameAsScalar(bands[0], lowEarly, lowOutput)) << "low lane";
    }
}

TEST_F(LaneArithmetic, InputPeakInEveryLaneIsTheScalarOne) {
    for (int round = 0; round < 20000; ++round) {
        double peak[4], x[4], noted[4], lowNoted;
        for (int k = 0; k < 4; ++k) {
            peak[k] = std::fabs(edge(random)); // a peak is a magnitude, or a NaN
            x[k] = edge(random);
        }
        lanePeaks(peak, x, noted, lowNoted);
        for (int k = 0; k < 4; ++k) {
            double expected = peak[k];
            cascade::notePeak(expected, x[k]);
            ASSERT_TRUE(alike(noted[k], expected)) << "lane " << k << ": peak " << peak[k] << ", input " << x[k]
                                                   << ": " << noted[k] << ", scalar " << expected;
        }
        double expected = peak[0];
        cascade::notePeak(expected, x[0]);
        ASSERT_TRUE(alike(lowNoted, expected)) << "low lane: peak " << peak[0] << ", input " << x[0];
    }
}

// An edge value, one scaled down to the limit's size, or the limit itself,
// either sign, or the next double beyond it.
double nearLimit(double limit, std::mt19937 &random) {
    switch (std::uniform_int_distribution<int>(0, 4)(random)) {
    case 0: return edge(random);
    case 1: return limit * edge(random) * 0.25;
    case 2: return limit;
    case 3: return -limit;
    default: return std::nextafter(limit, inf);
    }
}

// The bounds a band meets: zero, the rest bound, ordinary limits, limits
// whose square is subnormal or overflows, and the float range.
TEST_F(LaneArithmetic, HistoryWithinABoundInEveryLaneIsTheScalarTest) {
    const double limits[] = {0.0, 1e-300, 1e-160, 1e-12, 0.5, 1.0, 8.0, 3.4028235e38, 1e154, 1e155, 1e300, DBL_MAX, inf};
    for (double limit : limits) {
        for (int round = 0; round < 5000; ++round) {
            double history[4][4];
            bool inLane[4];
            for (auto &lane : history)
                for (double &v : lane) v = nearLimit(limit, random);
            lanesWithin(history, limit, inLane);
            for (int k = 0; k < 4; ++k) {
                bool expected = true;
                for (double v : history[k]) expected &= within(v, limit);
                ASSERT_EQ(inLane[k], expected) << "lane " << k << ", limit " << limit << ": " << history[k][0] << ", "
                                               << history[k][1] << ", " << history[k][2] << ", " << history[k][3];
            }
        }
    }
}

} // namespace

#endif
