/*
 * Turns a finished render's summary into the text the user reads, returning strings and printing
 * nothing itself. renderReport puts notes first, then warnings, then the block from
 * renderSummaryText, so the outcome of the render comes last. That block joins the figures of the
 * run to one line of bands, matching each automation curve to its band by index.
 */
#include "RenderReport.h"

#include "BandDescription.h"
#include "StandardStreams.h"

#include <cstdio>

namespace orvane::tool {

namespace {

// Below this much audio the time taken is mostly start-up, not rendering.
constexpr double shortestTimedSeconds = 0.1;

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

} // namespace

// Adds a plain "s" for every count but 1, so 0 gives "0 frames"; a word with an irregular plural
// would come out wrong.
std::string plural(long long count, const char *word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

std::string shownPath(const std::string &path, const char *stream) {
    return isStandardStream(path) ? std::string(stream) : path;
}

std::string renderSummaryText(const std::string &input, const std::string &output, const RenderSummary &summary,
                              const std::vector<Automation> &automation) {
    // The sample rate must not be zero here; zero frames are fine and give 0.000 s.
    const double audioSeconds = static_cast<double>(summary.frames) / summary.sampleRate;
    std::string speed;
    // The elapsed time is a divisor, so a clock reading of zero leaves the speed out, as very
    // short audio does.
    if (audioSeconds >= shortestTimedSeconds && summary.elapsedSeconds > 0.0) {
        const double multiple = audioSeconds / summary.elapsedSeconds;
        char factor[32];
        // Whole numbers from 10 up, two significant digits below: 12.3 reads "12x" and 3.46 reads
        // "3.5x".
        std::snprintf(factor, sizeof factor, multiple >= 10.0 ? ", %.0fx real time" : ", %.2gx real time", multiple);
        speed = factor;
    }
    std::string text = "orvane: rendered " + shownPath(input, "standard input") + " -> " +
                       shownPath(output, "standard output") + " (" + summary.outputFormat +
                       (summary.dithered ? ", TPDF dither" : "") + "): " + plural(summary.frames, "frame") + " x " +
                       plural(summary.channels, "channel") + ", " + seconds(audioSeconds) + " s at " +
                       std::to_string(summary.sampleRate) + " Hz, in " + seconds(summary.elapsedSeconds) + " s" +
                       speed + "\n";
    std::string bands;
    for (int band = 0; band < equaliserBandCount; ++band) {
        const BandDesign &design = summary.design[band];
        ControlsShownElsewhere curves;
        std::string curveText;
        for (const Automation &curve : automation) {
            if (curve.band() != band)
                continue;
            const AutomatedControl control = curve.control();
            // The band's designed value for the control this curve drives; any control other than
            // frequency or gain falls through to bandwidth.
            const double own = control == AutomatedControl::Frequency ? design.frequencyHz
                               : control == AutomatedControl::Gain    ? design.gainDb
                                                                      : design.bandwidthOctaves;
            curveText += ", " + curve.describe(own, widthIsQ(design.typeValue));
            // The flags accumulate over the band's curves, and describeBand receives them together
            // with the design. It must therefore run after this loop, though its text stands
            // before the curves' text.
            curves.frequency |= control == AutomatedControl::Frequency;
            curves.gain |= control == AutomatedControl::Gain;
            curves.width |= control == AutomatedControl::Bandwidth;
        }
        bands += (band == 0 ? "" : " | ") + std::to_string(band + 1) + " " + describeBand(design, curves) + curveText;
    }
    return text + "orvane: bands: " + bands + "\n";
}

std::string renderReport(const std::string &input, const std::string &output, const RenderSummary &summary,
                         const std::vector<Automation> &automation, bool quiet) {
    std::string text;
    if (!quiet)
        for (const std::string &note : summary.limitNotes)
            text += "orvane: note: " + note + "\n";
    // Outside the quiet test, so warnings are reported either way.
    for (const std::string &warning : summary.warnings)
        text += "orvane: warning: " + warning + "\n";
    if (!quiet)
        text += renderSummaryText(input, output, summary, automation);
    return text;
}

} // namespace orvane::tool
