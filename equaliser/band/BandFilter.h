// One biquad section of the equaliser: coefficient design from the band's
// controls, and Direct Form I filtering in double precision.
#pragma once

#include "BandBound.h"
#include "BandType.h"

#include <cstdint>

// The controls of one band's design, as BandFilter::design takes them.
struct DesignRequest {
    int16_t type;
    float frequency, bandwidth, gain;
};

class BandFilter {
public:
    // Starts as a pass-through: a band stepped before its first design, or one
    // whose design would not be finite, leaves the signal unchanged.
    BandFilter() noexcept = default;

    // type is the 16-bit choice value, frequency in Hz, bandwidth in octaves,
    // gain in dB; radiansPerHertz is 2π over the sample rate of the band's own
    // instance. Never fails: out-of-range inputs are limited.
    //
    // The rate goes by reference, here and below: by value, the 32-bit
    // build's callers write the double to the stack as two 4-byte halves,
    // which the callee's one 8-byte load cannot take from the store buffer;
    // it waited for them at every call, and automation cost a quarter to a third more.
    void design(int16_t type, float frequency, float bandwidth, float gain, const double &radiansPerHertz) noexcept;

    // Designs bands[i] from requests[i], each exactly as design() would, in
    // steps that every band takes in turn: a design is one long chain of
    // dependent arithmetic, and side by side the chains of a poll's designs
    // run together.
    static void designTogether(BandFilter *const bands[], const DesignRequest requests[], int32_t count,
                               const double &radiansPerHertz) noexcept;

    // One Direct Form I output, summed in the order the sample loop uses too.
    // The input term goes last: in a cascade it is the one that waits on the
    // band before, while the history terms are ready early.
    static double directFormOutput(double b0, double b1, double b2, double a1, double a2, double x, double x1,
                                   double x2, double y1, double y2) noexcept {
        return b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2 + b0 * x;
    }

    // Restarts the section from silence under its present coefficients.
    void clearHistory() noexcept { x1 = x2 = y1 = y2 = 0.0; }

    // Frequencies above this fraction of Nyquist are limited down to it, so a
    // design stays finite and stable at sample rates near 40 kHz and below.
    // 20 kHz at 44.1 kHz is 0.907 of Nyquist and is left alone.
    static constexpr double maxNyquistFraction = 0.95;

    float cachedFrequency = -50.0f;
    float cachedBandwidth = -5.0f;
    float cachedGain = -100.0f;
    double alpha = 0.0;
    double omega = 0.0;
    double shelfBeta = 0.0;
    double amplitude = 1.0;
    double sinOmega = 0.0;
    double cosOmega = 1.0;
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double x1 = 0.0;
    double x2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;
    int32_t currentType = -6;

    // Of the present design: what it puts into the bound on the band's history.
    bandBound::SectionBound bound;
    // The band's largest input magnitude since the last poll, which the
    // kernels keep up to date, and the one the polls hold and decay.
    double inputPeak = 0.0;
    double heldPeak = 0.0;
    // Since the band's poles last leapt (BandBound.h): 0 when they have not,
    // or the window is over; else one more than the polls judged since.
    int32_t leapAge = 0;

    // Whether this poll judges the band as one that leapt: in the polls that
    // span a quarter turn at its frequency, π / 2ω samples, and the one after.
    bool judgedAsLeapt() noexcept {
        if (__builtin_expect(leapAge == 0, 1)) return false; // held still: no store
        return judgedInLeapWindow();
    }
    // Out of line: inlined into the lane kernel, this rarely run count cost
    // the 32-bit build's loop a register, and band 4's output a trip
    // through memory at every sample.
    __attribute__((noinline, cold)) bool judgedInLeapWindow() noexcept {
        constexpr int32_t longestWindow = 65536; // polls; a quarter turn at 10 Hz takes 150 at 192 kHz
        constexpr double quarterTurn = 0.5 * 3.14159265358979323846;
        // Multiplied out, so that a design that leaps pays no division.
        if ((leapAge - 2) * (bandBound::samplesPerPoll * omega) > quarterTurn || leapAge > longestWindow) {
            leapAge = 0;
            return false;
        }
        ++leapAge;
        return true;
    }

private:
    // What a design has left to compute once it has decided what changed:
    // the costly parts' arguments, and what the leap test compares. The steps
    // below inline into designTogether, so a lone design runs as one stretch
    // of code.
    struct DesignPlan {
        float frequency, bandwidth, gain;
        bool omega, alpha, amplitude, shelfBeta, newType;
        double formerA1, formerA2;
    };
    inline void plan(DesignPlan &plan, const DesignRequest &request, const double &radiansPerHertz) noexcept;
    inline void planCached(DesignPlan &plan, const DesignRequest &request, const double &radiansPerHertz) noexcept;
    inline void finish(const DesignPlan &plan, bool rateUsable) noexcept;
    void changeType(int32_t type) noexcept;
    static float limitFrequency(float frequency, const double &radiansPerHertz) noexcept;
    inline void computeOmega(float frequency, const double &radiansPerHertz) noexcept;
    inline void computeAlpha(double bandwidth) noexcept;
    inline void computeAmplitude(float gain) noexcept;
    void computeCoefficients(bool rateUsable) noexcept;
    void passThrough() noexcept;
    void takeCoefficients(double c0, double c1, double c2, double c3, double c4) noexcept;
    void noteLeap(double formerA1, double formerA2) noexcept;
    // Inline into the design: in the 32-bit builds a call returns its double
    // through the x87 stack, which lengthens the design's chain.
    inline double largestGain() const noexcept;
    inline double largestGainOfType() const noexcept;

    // Set by a type change: the next design recomputes every derived value,
    // even for arguments that happen to equal the reset cache values.
    bool recomputeAll = true;
};
