#include "Report.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace orvane::bench {

namespace {

std::string formatted(const char *format, double value) {
    if (std::isnan(value)) return "-";
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string padded(const std::string &text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string leftPadded(const std::string &text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

} // namespace

void printReport(const BenchReport &report, std::ostream &out) {
    out << "orvane-bench  " << report.build << (report.cpuHasAvx2Fma ? "  cpu: AVX2+FMA" : "  cpu: no AVX2+FMA")
        << "  rounds: " << report.rounds << "  voices: " << report.voices << (report.smoke ? "  (smoke run: timings not meaningful)" : "") << "\n\n";

    out << padded("case", 24) << leftPadded("ns/sample", 10) << leftPadded("x ref", 8) << leftPadded("x steady", 10)
        << "  what\n";
    for (const CaseFigure &c : report.cases) {
        out << padded(c.name, 24) << leftPadded(formatted("%.3f", c.nanosecondsPerSample), 10)
            << leftPadded(formatted("%.3f", c.toReference), 8) << leftPadded(formatted("%.3f", c.toSteady), 10)
            << "  " << c.what << "\n";
    }

    out << "\n" << padded("target", 40) << leftPadded("ratio", 8) << leftPadded("limit", 10) << "  status\n";
    for (const TargetFigure &t : report.targets) {
        const std::string limit = std::string(t.strict ? "< " : "<= ") + formatted("%.2f", t.limit);
        const char *status = !t.applies ? "n/a here" : t.met() ? "met" : "MISSED";
        out << padded(t.name, 40) << leftPadded(formatted("%.3f", t.ratio), 8) << leftPadded(limit, 10) << "  "
            << status << "\n";
    }

    out << "\nmemory: ";
    if (report.memory.counted) {
        out << "one instance allocates " << report.memory.instance.bytes << " bytes in "
            << report.memory.instance.allocations << " allocations (object, pins, bands; limit "
            << report.memory.limitBytes << ": "
            << (report.memory.instance.bytes <= report.memory.limitBytes ? "met" : "MISSED")
            << "); while processing: " << report.memory.processing.allocations << " allocations\n";
    } else {
        out << "not counted in this build (the library brings its own operator new)\n";
    }
    out << "one band design (in-binary): peak, frequency moved "
        << formatted("%.1f", report.design.peakFrequencyNanoseconds)
        << " ns; peak, all three moved " << formatted("%.1f", report.design.peakAllNanoseconds) << " ns; types 0-5 "
        << formatted("%.1f", report.design.typesZeroToFiveNanoseconds) << " ns\n";
    out << "decay tail: " << formatted("%.1f", 100.0 * report.decayTailSkippedShare)
        << "% of the timed tail samples skipped as silence; histories over " << report.histories.samples
        << " tail samples: " << report.histories.subnormalValues << " subnormal values, smallest magnitude "
        << formatted("%.3g", report.histories.smallestMagnitude) << "\n";
    out << "library vs reference: largest difference " << formatted("%.3g", report.agreement.largestDifference)
        << " of the peak over " << report.agreement.samples << " samples (tolerance "
        << formatted("%.0e", referenceTolerance) << ": " << (report.agreement.withinTolerance ? "agree" : "DISAGREE")
        << ")\n";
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

nlohmann::json reportJson(const BenchReport &report) {
    nlohmann::json json;
    json["build"] = report.build;
    json["cpuHasAvx2Fma"] = report.cpuHasAvx2Fma;
    json["smoke"] = report.smoke;
    json["rounds"] = report.rounds;
    json["voices"] = report.voices;
    for (const CaseFigure &c : report.cases) {
        json["cases"].push_back({{"name", c.name},
                                 {"what", c.what},
                                 {"nanosecondsPerSample", c.nanosecondsPerSample},
                                 {"toReference", c.toReference},
                                 {"toSteady", c.toSteady}});
    }
    for (const TargetFigure &t : report.targets) {
        json["targets"].push_back({{"name", t.name},
                                   {"ratio", t.ratio},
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
    json["designNanoseconds"] = {{"peakFrequency", report.design.peakFrequencyNanoseconds},
                                 {"peakAll", report.design.peakAllNanoseconds},
                                 {"typesZeroToFive", report.design.typesZeroToFiveNanoseconds}};
    json["decayTail"] = {{"skippedShare", report.decayTailSkippedShare},
                         {"historySamples", report.histories.samples},
                         {"subnormalHistoryValues", report.histories.subnormalValues},
                         {"smallestHistoryMagnitude", report.histories.smallestMagnitude}};
    json["referenceAgreement"] = {{"samples", report.agreement.samples},
                                  {"largestDifferenceOfPeak", report.agreement.largestDifference},
                                  {"tolerance", referenceTolerance},
                                  {"agree", report.agreement.withinTolerance}};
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
