/*
 * Renders one finished BenchReport twice: as aligned text on a stream and as a JSON object. Both
 * functions read the report without changing or measuring anything, so the figures and the
 * targets' verdicts agree between the two. The text rounds its numbers and shows NaN as a dash,
 * while the JSON gets the unrounded values. A non-empty baseline path switches on the extra
 * columns in the text; the optional parts of the report decide for themselves whether their lines
 * or keys appear.
 */
#include "Report.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace orvane::bench {

namespace {

// Takes a printf format with exactly one floating-point conversion: "%.3f" turns 1.23456 into
// "1.235". NaN stands for a figure that was not taken, so it becomes a dash here and callers need
// no test of their own. snprintf cuts a text longer than 63 characters short instead of writing
// past the buffer.
std::string formatted(const char *format, double value) {
    if (std::isnan(value)) return "-";
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A text longer than the width is returned whole, so a long name pushes its row out of line but
// loses nothing. The size test also keeps the unsigned subtraction from wrapping around.
std::string padded(const std::string &text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Spaces go in front, so that numbers with the same count of decimals line up at the point:
// "1.235" in a width of 8 gets three.
std::string leftPadded(const std::string &text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The difference is rounded for display but was judged at full precision, so the verdict comes
// from withinTolerance and not from the two numbers shown.
std::string agreementText(const ReferenceAgreement &agreement) {
    return "largest difference " + formatted("%.3g", agreement.largestDifference) + " of the peak over " +
           std::to_string(agreement.samples) + " samples (tolerance " + formatted("%.0e", referenceTolerance) + ": " +
           (agreement.withinTolerance ? "agree" : "DISAGREE") + ")";
}

// nlohmann reads a braced list of pairs that start with a string as an object, so these become
// keys and not nested arrays.
nlohmann::json agreementJson(const ReferenceAgreement &agreement) {
    return {{"samples", agreement.samples},
            {"largestDifferenceOfPeak", agreement.largestDifference},
            {"tolerance", referenceTolerance},
            {"agree", agreement.withinTolerance}};
}

} // namespace

void printReport(const BenchReport &report, std::ostream &out) {
    const bool withBaseline = !report.baselinePath.empty();
    out << "orvane-bench  " << report.build << (report.cpuHasAvx2Fma ? "  cpu: AVX2+FMA" : "  cpu: no AVX2+FMA")
        << "  rounds: " << report.rounds << "  voices: " << report.voices
        << (report.smoke ? "  (smoke run: timings not meaningful)" : "") << "\n";
    out << "library: " << report.libraryPath << "\n";
    if (withBaseline) {
        out << "baseline: " << report.baselinePath << " (timed back to back with the library in every round)\n";
    }
    out << "\n";

    if (withBaseline) {
        // A group heading spans 28 characters, the sum of the three columns beneath it (10 + 8 +
        // 10), so these widths have to change together.
        out << padded("", 27) << padded("    current", 28) << padded("    baseline", 28) << "    current\n";
    }
    out << padded("case", 27) << leftPadded("ns/sample", 10) << leftPadded("x ref", 8) << leftPadded("x steady", 10);
    if (withBaseline) {
        out << leftPadded("ns/sample", 10) << leftPadded("x ref", 8) << leftPadded("x steady", 10)
            << leftPadded("/ baseline", 11);
    }
    out << "  what\n";
    for (const CaseFigure &c : report.cases) {
        out << padded(c.name, 27) << leftPadded(formatted("%.3f", c.nanosecondsPerSample), 10)
            << leftPadded(formatted("%.3f", c.toReference), 8) << leftPadded(formatted("%.3f", c.toSteady), 10);
        if (withBaseline) {
            // A case without baseline figures still fills its four columns: the NaNs come out as
            // dashes and the row keeps its alignment.
            const BaselineFigure none{NAN, NAN, NAN, NAN};
            const BaselineFigure &b = c.baseline ? *c.baseline : none;
            out << leftPadded(formatted("%.3f", b.nanosecondsPerSample), 10)
                << leftPadded(formatted("%.3f", b.toReference), 8) << leftPadded(formatted("%.3f", b.toSteady), 10)
                << leftPadded(formatted("%.3f", b.currentToBaseline), 11);
        }
        out << "  " << c.what << "\n";
    }

    out << "\n" << padded("target", 40) << leftPadded("ratio", 8);
    if (withBaseline) out << leftPadded("baseline", 10);
    out << leftPadded("limit", 10) << "  status\n";
    for (const TargetFigure &t : report.targets) {
        // The sign mirrors met(): at a ratio and a limit of exactly 1, "< 1.00" is missed and "<=
        // 1.00" is met.
        const std::string limit = std::string(t.strict ? "< " : "<= ") + formatted("%.2f", t.limit);
        // applies is tested first, so a target that does not hold on this machine is not judged.
        // met() compares unrounded values: 1.0004 against a limit of 1 prints as 1.000 and is
        // still MISSED. A NaN ratio compares false and ends up MISSED too.
        const char *status = !t.applies ? "n/a here" : t.met() ? "met" : "MISSED";
        out << padded(t.name, 40) << leftPadded(formatted("%.3f", t.ratio), 8);
        if (withBaseline) out << leftPadded(formatted("%.3f", t.baselineRatio), 10);
        out << leftPadded(limit, 10) << "  " << status << "\n";
    }

    out << "\nmemory: ";
    // Without counting, the tallies say nothing about the library, so they stay out of the text.
    // The limit is inclusive: an instance of exactly 2048 bytes meets a limit of 2048. Allocations
    // while processing are reported without a verdict.
    if (report.memory.counted) {
        out << "one instance allocates " << report.memory.instance.bytes << " bytes in "
            << report.memory.instance.allocations << " allocations (object, pins, bands; limit "
            << report.memory.limitBytes << ": "
            << (report.memory.instance.bytes <= report.memory.limitBytes ? "met" : "MISSED")
            << "); while processing: " << report.memory.processing.allocations << " allocations\n";
    } else {
        out << "not counted in this build (the library brings its own operator new)\n";
    }
    if (report.fusedLatency) {
        const FusedLatencyFigure &f = *report.fusedLatency;
        // The steady figure is a median of per-round ratios, so it need not equal the steady
        // median in the table divided by the latency printed here.
        out << "fused multiply-add latency: " << formatted("%.3f", f.nanoseconds) << " ns; steady takes "
            << formatted("%.2f", f.steadyLatencies) << " of them a sample";
        if (withBaseline) out << " (baseline " << formatted("%.2f", f.baselineSteadyLatencies) << ")";
        out << "; the exact arithmetic's bound with the bands skewed in lanes: "
            << formatted("%.0f", fusedLatenciesBound) << "\n";
    } else {
        out << "fused multiply-add latency: not measured, no FMA on this processor\n";
    }
    if (!report.callCosts.empty()) {
        out << "per call, beyond the pace of blocks of 4096: blocks of ";
        // Empty before the first entry and a comma from then on, so the list ends without a stray
        // separator.
        const char *separator = "";
        for (const CallCost &cost : report.callCosts) {
            out << separator << cost.blockSize << ": " << formatted("%.0f", cost.nanoseconds) << " ns";
            separator = ", ";
        }
        out << "\n";
    }
    out << "one band design (in-binary): peak, frequency moved "
        << formatted("%.1f", report.design.peakFrequencyNanoseconds)
        << " ns; peak, all three moved " << formatted("%.1f", report.design.peakAllNanoseconds) << " ns; types 0-5 "
        << formatted("%.1f", report.design.typesZeroToFiveNanoseconds) << " ns; five peaks, all three moved, at once "
        << formatted("%.1f", report.design.fivePeaksAllNanoseconds) << " ns a design\n";
    // The share is a fraction, so 0.25 prints as 25.0% here and stays 0.25 in the JSON.
    out << "decay tail: " << formatted("%.1f", 100.0 * report.decayTailSkippedShare)
        << "% of the timed tail samples passed through at rest; per filtered tail sample "
        << formatted("%.3f", report.decayTailFilteredToSteady) << " x steady; histories over "
        << report.histories.samples << " tail samples: " << report.histories.subnormalValues
        << " subnormal values, smallest magnitude " << formatted("%.3g", report.histories.smallestMagnitude)
        << ", at rest after ";
    // A negative count marks histories that did not come to rest within the tail; 0 is a valid
    // count and takes the first branch.
    if (report.histories.restAfterSamples >= 0) out << report.histories.restAfterSamples << " samples\n";
    else out << "none of them\n";
    out << "library vs reference: " << agreementText(report.agreement) << "\n";
    if (report.baselineAgreement) out << "baseline vs reference: " << agreementText(*report.baselineAgreement) << "\n";
    // Without a fused path there is nothing to compare, and zeros printed here would read as
    // perfect agreement.
    if (report.arithmetic.fusedAvailable) {
        out << "fused vs separate arithmetic: " << report.arithmetic.differingSamples << " of "
            << report.arithmetic.samples << " float outputs differ, largest difference "
            << formatted("%.3g", report.arithmetic.largestDifference) << " of the peak, at most "
            << report.arithmetic.largestUlps << " ulp above 1e-3 of the peak; before rounding to float "
            << report.arithmetic.differingDoubles << " of " << report.arithmetic.blocks
            << " block-end doubles differ, by at most " << formatted("%.3g", report.arithmetic.largestDoubleDifference)
            << " of the peak\n";
    } else {
        out << "fused vs separate arithmetic: no fused path on this processor\n";
    }
}

// Writes some figures that the text leaves out: memory and arithmetic numbers appear even when
// nothing was counted or compared, so a reader has to look at counted and fusedAvailable first.
// NaN has no JSON form, and nlohmann serialises it as null.
nlohmann::json reportJson(const BenchReport &report) {
    nlohmann::json json;
    json["build"] = report.build;
    json["cpuHasAvx2Fma"] = report.cpuHasAvx2Fma;
    json["smoke"] = report.smoke;
    json["rounds"] = report.rounds;
    json["voices"] = report.voices;
    json["library"] = report.libraryPath;
    // The key is present either way and null when no baseline was given, so a reader need not
    // treat an empty path as a special case.
    json["baseline"] = report.baselinePath.empty() ? nlohmann::json() : nlohmann::json(report.baselinePath);
    // The first push_back turns the null that json["cases"] creates into an array. With no cases
    // the loop does not run and the key is absent, not an empty array; the same goes for targets
    // and callCostsBeyondLongBlocks.
    for (const CaseFigure &c : report.cases) {
        nlohmann::json figure = {{"name", c.name},
                                 {"what", c.what},
                                 {"nanosecondsPerSample", c.nanosecondsPerSample},
                                 {"toReference", c.toReference},
                                 {"toSteady", c.toSteady}};
        if (c.baseline) {
            figure["baseline"] = {{"nanosecondsPerSample", c.baseline->nanosecondsPerSample},
                                  {"toReference", c.baseline->toReference},
                                  {"toSteady", c.baseline->toSteady},
                                  {"currentToBaseline", c.baseline->currentToBaseline}};
        }
        json["cases"].push_back(figure);
    }
    for (const TargetFigure &t : report.targets) {
        // met is written even where applies is false, so a reader must check applies before
        // counting a miss.
        json["targets"].push_back({{"name", t.name},
                                   {"ratio", t.ratio},
                                   {"baselineRatio", t.baselineRatio},
                                   {"limit", t.limit},
                                   {"strict", t.strict},
                                   {"applies", t.applies},
                                   {"met", t.met()}});
    }
    json["memory"] = {{"counted", report.memory.counted},
                      {"instanceBytes", report.memory.instance.bytes},
                      {"instanceAllocations", report.memory.instance.allocations},
                      {"limitBytes", report.memory.limitBytes},
                      {"allocationsWhileProcessing", report.memory.processing.allocations}};
    if (report.fusedLatency) {
        json["fusedLatency"] = {{"nanoseconds", report.fusedLatency->nanoseconds},
                                {"steadyLatenciesPerSample", report.fusedLatency->steadyLatencies},
                                {"baselineSteadyLatenciesPerSample", report.fusedLatency->baselineSteadyLatencies},
                                {"boundLatenciesPerSample", fusedLatenciesBound}};
    }
    for (const CallCost &cost : report.callCosts) {
        json["callCostsBeyondLongBlocks"].push_back({{"blockSize", cost.blockSize}, {"nanoseconds", cost.nanoseconds}});
    }
    json["designNanoseconds"] = {{"peakFrequency", report.design.peakFrequencyNanoseconds},
                                 {"peakAll", report.design.peakAllNanoseconds},
                                 {"typesZeroToFive", report.design.typesZeroToFiveNanoseconds},
                                 {"fivePeaksAllAtOnce", report.design.fivePeaksAllNanoseconds}};
    // restAfterSamples keeps its negative marker here, where the text has words for it.
    json["decayTail"] = {{"skippedShare", report.decayTailSkippedShare},
                         {"filteredToSteady", report.decayTailFilteredToSteady},
                         {"historySamples", report.histories.samples},
                         {"subnormalHistoryValues", report.histories.subnormalValues},
                         {"smallestHistoryMagnitude", report.histories.smallestMagnitude},
                         {"restAfterSamples", report.histories.restAfterSamples}};
    json["referenceAgreement"] = agreementJson(report.agreement);
    if (report.baselineAgreement) json["baselineReferenceAgreement"] = agreementJson(*report.baselineAgreement);
    json["arithmetic"] = {{"fusedAvailable", report.arithmetic.fusedAvailable},
                          {"samples", report.arithmetic.samples},
                          {"differingSamples", report.arithmetic.differingSamples},
                          {"largestDifferenceOfPeak", report.arithmetic.largestDifference},
                          {"largestUlps", report.arithmetic.largestUlps},
                          {"blocks", report.arithmetic.blocks},
                          {"differingBlockEndDoubles", report.arithmetic.differingDoubles},
                          {"largestBlockEndDoubleDifferenceOfPeak", report.arithmetic.largestDoubleDifference}};
    return json;
}

} // namespace orvane::bench
