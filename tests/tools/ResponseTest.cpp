// The response command against responses known in closed form: a 0 dB peak
// is flat, a peak reads its gain at its frequency, shelves reach their gain at
// the far end, an all-pass keeps the magnitude, and the bands add up.
#include "ResponseTable.h"
#include "ScratchDirectory.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

using namespace orvane::tooltest;

namespace {

// The measurement reads float output samples; its error is far below this.
constexpr double magnitudeToleranceDb = 0.02;

// Most tests go through measure, which runs the tool and reads its table back; those about printed
// output, JSON or plots call runTool themselves.
class ResponseTest : public ::testing::Test {
protected:
    ScratchDirectory scratch;

    // Puts the command and its CSV option ahead of the caller's arguments, and also expects a run
    // without warnings or standard output. The checks are EXPECT because GoogleTest's ASSERT needs
    // a function returning void. Each call uses the same r.csv, so a table has to be read before
    // the next run, as happens here.
    std::vector<ResponseRow> measure(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"response", "--csv", "r.csv"});
        const ToolRun result = runTool(arguments, scratch.path());
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_EQ(result.errors.find("warning"), std::string::npos) << result.errors;
        EXPECT_EQ(result.output, "");
        return readResponseTable(scratch / "r.csv");
    }
};

// Brings an angle into -180 to 180 by taking off the nearest whole number of turns: 359.99 becomes
// -0.01.
double wrapDegrees(double degrees) { return std::remainder(degrees, 360.0); }

TEST_F(ResponseTest, DefaultSettingsAreFlatOnALogGridUpToNyquist) {
    const std::vector<ResponseRow> rows = measure({"--rate", "44100", "--points", "300"});
    ASSERT_EQ(rows.size(), 300u);
    EXPECT_DOUBLE_EQ(rows.front().frequencyHz, 10.0);
    EXPECT_DOUBLE_EQ(rows.back().frequencyHz, 22050.0);
    // A log grid has a constant ratio between neighbours. From 10 to 22050 Hz in 300 points that
    // is 2205^(1/299), about 1.026.
    const double ratio = rows[1].frequencyHz / rows[0].frequencyHz;
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_NEAR(rows[i].frequencyHz / rows[i - 1].frequencyHz, ratio, 1e-9);
    // No band is set, so the limits are far tighter than magnitudeToleranceDb: at 0 dB gain there
    // is no curve to measure.
    for (const ResponseRow &row : rows) {
        EXPECT_NEAR(row.overallDb, 0.0, 1e-6) << row.frequencyHz;
        EXPECT_NEAR(row.overallPhase, 0.0, 1e-6) << row.frequencyHz;
        for (int band = 0; band < 5; ++band)
            EXPECT_NEAR(row.bandDb[band], 0.0, 1e-6) << row.frequencyHz;
    }
}

TEST_F(ResponseTest, APeakReadsItsGainAtItsFrequencyAndNowhereMore) {
    struct Case {
        int band;
        double sampleRate, frequencyHz, gainDb, bandwidthOctaves;
    };
    // The cases vary the band, the sample rate and the sign of the gain, so a mix-up of bands or a
    // fixed rate would show.
    const Case cases[] = {
        {3, 48000, 1000, 12, 1}, {1, 44100, 100, -9, 0.5}, {5, 96000, 5000, 6, 2}, {2, 22050, 440, 18, 0.3}};
    for (const Case &c : cases) {
        const std::string setting = std::to_string(c.band) + ":type=Peak,freq=" + std::to_string(c.frequencyHz) +
                                    ",gain=" + std::to_string(c.gainDb) + ",bw=" + std::to_string(c.bandwidthOctaves);
        SCOPED_TRACE(setting + " at " + std::to_string(c.sampleRate));
        const std::vector<ResponseRow> rows =
            measure({"--rate", std::to_string(c.sampleRate), "--points", "3000", "--band", setting});
        // With 3000 points from 10 Hz to 24 kHz neighbouring rows lie about 0.26% apart, so the
        // nearest one is close enough to the centre to read the full gain within 0.05 dB.
        const ResponseRow &centre = rowNearest(rows, c.frequencyHz);
        EXPECT_NEAR(centre.overallDb, c.gainDb, 0.05);
        for (const ResponseRow &row : rows) {
            EXPECT_LE(std::fabs(row.overallDb), std::fabs(c.gainDb) + magnitudeToleranceDb) << row.frequencyHz;
            // Flips the sign for a cut so that one check serves both directions: with a gain of
            // -9, a reading of -4 becomes 4 and passes, while +0.5 becomes -0.5 and fails.
            const double towardsGain = c.gainDb > 0 ? row.overallDb : -row.overallDb;
            EXPECT_GE(towardsGain, -magnitudeToleranceDb) << "never the other way: " << row.frequencyHz;
            // The other four bands keep their flat defaults, so this band's own curve must equal
            // the overall one.
            EXPECT_NEAR(row.bandDb[c.band - 1], row.overallDb, 1e-9) << row.frequencyHz;
        }
        EXPECT_NEAR(rows.front().overallDb, 0.0, 0.1);
    }
}

// The per-band columns let both shelves be checked in one run, since neither curve contains the
// other's gain. Index 0 is band 1 and index 4 is band 5.
TEST_F(ResponseTest, ShelvesReachTheirGainAtTheFarEnd) {
    const std::vector<ResponseRow> rows =
        measure({"--points", "3000", "--band", "1:type=LoShelf,freq=1000,gain=6,bw=1", "--band",
                 "5:type=HiShelf,freq=3000,gain=-8,bw=1"});
    EXPECT_NEAR(rows.front().bandDb[0], 6.0, magnitudeToleranceDb);
    EXPECT_NEAR(rows.back().bandDb[0], 0.0, magnitudeToleranceDb);
    EXPECT_NEAR(rows.front().bandDb[4], 0.0, magnitudeToleranceDb);
    EXPECT_NEAR(rows.back().bandDb[4], -8.0, magnitudeToleranceDb);
    // Halfway in dB at the corner.
    EXPECT_NEAR(rowNearest(rows, 1000).bandDb[0], 3.0, 0.05);
    // Half of -8 dB.
    EXPECT_NEAR(rowNearest(rows, 3000).bandDb[4], -4.0, 0.05);
}

TEST_F(ResponseTest, AnAllPassKeepsTheMagnitudeAndTurnsHalfRoundAtItsFrequency) {
    const std::vector<ResponseRow> rows = measure({"--points", "3000", "--band", "2:type=AllPass,freq=1000,bw=1"});
    for (const ResponseRow &row : rows)
        EXPECT_NEAR(row.overallDb, 0.0, magnitudeToleranceDb) << row.frequencyHz;
    // 180 and -180 degrees are the same turn, and either may be reported, so the sign is dropped.
    EXPECT_NEAR(std::fabs(rowNearest(rows, 1000).overallPhase), 180.0, 1.0);
    // The phase has already begun to turn at the lowest frequency, hence the wider tolerance of 2
    // degrees.
    EXPECT_NEAR(rows.front().overallPhase, 0.0, 2.0);
}

TEST_F(ResponseTest, TheBandsAddUpToTheOverallCurve) {
    const std::vector<ResponseRow> rows =
        measure({"--band", "1:type=HiPass,freq=40,bw=1.5", "--band", "2:type=LoShelf,freq=150,gain=4,bw=1", "--band",
                 "3:type=Peak,freq=900,gain=-7,bw=0.7", "--band", "4:type=BandPass2,freq=3000,bw=4", "--band",
                 "5:type=LoPass,freq=12000,bw=2"});
    for (const ResponseRow &row : rows) {
        // Bands in series multiply their responses, which means that decibels add and phases add.
        double sumDb = 0.0, sumPhase = 0.0;
        for (int band = 0; band < 5; ++band) {
            sumDb += row.bandDb[band];
            sumPhase += row.bandPhase[band];
        }
        if (row.overallDb < -80.0)
            continue; // down where float noise decides
        EXPECT_NEAR(row.overallDb, sumDb, 1e-3) << row.frequencyHz;
        // The sum of five phases can lie whole turns away from the overall phase: -170 against 190
        // differ by -360, which wraps to 0.
        EXPECT_NEAR(wrapDegrees(row.overallPhase - sumPhase), 0.0, 0.01) << row.frequencyHz;
    }
    // And the curves differ, or the sum would prove nothing.
    EXPECT_LT(rows.front().bandDb[0], -20.0);
    EXPECT_NEAR(rowNearest(rows, 900).bandDb[2], -7.0, 0.05);
}

TEST_F(ResponseTest, WithoutOutputFilesItPrintsATableAndJsonCarriesTheCurves) {
    const ToolRun glance = runTool({"response", "--band", "3:freq=1000,gain=6,bw=1", "--band", "1:type=HiPass,freq=80"},
                                   scratch.path());
    ASSERT_EQ(glance.exitCode, 0) << glance.errors;
    EXPECT_NE(glance.output.find("band 3: Peak, 1 kHz, +6.0 dB, 1 oct"), std::string::npos) << glance.output;
    EXPECT_NE(glance.output.find("band 1: HiPass, 80 Hz, 3 oct"), std::string::npos) << "no gain for a high-pass";
    // The high-pass takes a tenth of a dB off the peak; the bar shows 6 dB.
    EXPECT_NE(glance.output.find("    1000.0     +5.89   " + std::string(24, ' ') + "|++++++ "), std::string::npos)
        << glance.output;

    const ToolRun json = runTool({"response", "--json", "-", "--points", "50", "--band", "2:type=LoShelf,gain=-4,q=0.7"},
                                 scratch.path());
    ASSERT_EQ(json.exitCode, 0) << json.errors;
    // The parser throws on anything before or after the document, so this also shows that standard
    // output carries the JSON alone.
    const auto document = nlohmann::json::parse(json.output);
    ASSERT_EQ(document["frequencies_hz"].size(), 50u);
    ASSERT_EQ(document["bands"].size(), 5u);
    // The array counts from 0, so entry 1 is band 2.
    EXPECT_EQ(document["bands"][1]["type"], "LoShelf");
    // Compared exactly: the number has to survive the command line and the JSON text as the same
    // double.
    EXPECT_EQ(document["bands"][1]["q"], 0.7);
    // The first magnitude belongs to the lowest frequency, where a low shelf has reached its full
    // gain.
    EXPECT_NEAR(document["bands"][1]["magnitude_db"][0].get<double>(), -4.0, magnitudeToleranceDb);
    // Band 1 was given no Q, so the key is left out rather than filled with a derived value.
    EXPECT_FALSE(document["bands"][0].contains("q"));
}

// A band-pass of constant skirt gain designed from Q has -3 dB points whose
// distance is the frequency over Q, to within the frequency warping of the
// bilinear design, which is small far below Nyquist.
TEST_F(ResponseTest, QMeansWhatItMeansForABandPass) {
    for (double q : {0.7, 2.0, 8.0}) {
        SCOPED_TRACE(q);
        const std::vector<ResponseRow> rows =
            measure({"--points", "20000", "--rate", "192000", "--band", "3:type=BandPass2,freq=1000,q=" + std::to_string(q)});
        // Looks for the rows where the curve crosses -3.0103 dB, which is half power (10 *
        // log10(0.5)). Both edges are taken from the row on the inner side. For a Q of 2 they lie
        // near 781 and 1281 Hz, and 1000 / 500 gives 2 back.
        double lower = 0.0, upper = 0.0;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            if (rows[i - 1].overallDb < -3.0103 && rows[i].overallDb >= -3.0103)
                lower = rows[i].frequencyHz;
            if (rows[i - 1].overallDb >= -3.0103 && rows[i].overallDb < -3.0103)
                upper = rows[i - 1].frequencyHz;
        }
        // If a crossing is not found its edge stays 0; stopping here keeps the division below from
        // working on a meaningless width.
        ASSERT_GT(upper, lower);
        // With 20000 points up to 96 kHz rows lie about 0.046% apart. The worst case is a Q of 8:
        // two edges each up to half a hertz short on a width of 125 Hz make about 0.7%, inside the
        // 1% allowed.
        EXPECT_NEAR(1000.0 / (upper - lower), q, 0.01 * q);
    }
}

TEST_F(ResponseTest, PlotsArePngOrSvgImages) {
    const ToolRun png = runTool({"response", "--plot", "r.png", "--band", "3:gain=6"}, scratch.path());
    ASSERT_EQ(png.exitCode, 0) << png.errors;
    std::ifstream pngFile(scratch / "r.png", std::ios::binary);
    // The string is sized beforehand because read writes straight into it. A shorter file leaves
    // zero bytes at the end, and the comparison fails.
    std::string signature(8, '\0');
    pngFile.read(signature.data(), 8);
    EXPECT_EQ(signature, "\x89PNG\r\n\x1a\n");

    // Asks for a plot and a table in one run, to see that one output does not displace the other.
    const ToolRun svg = runTool({"response", "--plot", "r.svg", "--csv", "r.csv"}, scratch.path());
    ASSERT_EQ(svg.exitCode, 0) << svg.errors;
    std::ifstream svgFile(scratch / "r.svg");
    const std::string text((std::istreambuf_iterator<char>(svgFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<svg"), std::string::npos);
    // With no --points the table has 400 rows.
    EXPECT_EQ(readResponseTable(scratch / "r.csv").size(), 400u);
}


// Every glyph of the plot, the legend's longest descriptions included, starts
// inside the page, short of its right edge by more than a glyph's width.
TEST_F(ResponseTest, TheLegendFitsInsideThePlotWhateverItsDescriptions) {
    // The first setting is the defaults, the second gives the legend long texts: many digits,
    // negative gains with decimals and Q in place of octaves.
    const std::vector<std::vector<std::string>> settings = {
        {},
        {"--band", "1:type=LoShelf,freq=100,gain=-12.5,bw=1", "--band", "3:type=Peak,freq=1234,gain=-6,q=2",
         "--band", "4:type=HiShelf,freq=12345,gain=-19.5,q=0.707", "--band", "5:type=BandPass2,freq=30,q=11"},
    };
    for (const std::vector<std::string> &bands : settings) {
        std::vector<std::string> arguments = {"response", "--plot", "r.svg", "--rate", "48000"};
        arguments.insert(arguments.end(), bands.begin(), bands.end());
        const ToolRun run = runTool(arguments, scratch.path());
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        std::ifstream file(scratch / "r.svg");
        const std::string svg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::smatch page;
        // The third number of the viewBox is the page's width, in the same units as the glyph
        // positions below.
        ASSERT_TRUE(std::regex_search(svg, page, std::regex(R"re(viewBox="0 0 ([0-9.]+) [0-9.]+")re")));
        const double width = std::stod(page[1]);
        // Text is drawn as one <use> element per glyph, whose x is where the glyph starts. The
        // regex needs a name of its own because the iterator keeps a pointer to it.
        const std::regex glyph(R"re(<use [^>]*x="([0-9.]+)")re");
        double rightmost = 0.0;
        int glyphs = 0;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), glyph); it != std::sregex_iterator(); ++it) {
            rightmost = std::max(rightmost, std::stod((*it)[1]));
            ++glyphs;
        }
        // If the pattern stopped matching, rightmost would stay 0 and the check below would pass
        // on nothing.
        ASSERT_GT(glyphs, 100); // the labels and the legend's six lines
        // The margin is 1% of the width: on a page 1000 wide the last glyph has to start left of
        // 990.
        EXPECT_LT(rightmost, width - 0.01 * width) << bands.size() << " band arguments";
    }
}
} // namespace
