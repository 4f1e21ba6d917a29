// The view's curves against `orvane response`, which measures the real
// library with impulses: within 0.01 dB at every frequency the tool reports.
#include "EqualiserCurve.h"
#include "ToolResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace orvane::lv2;
using namespace orvane::lv2::ui;
using orvane::lv2test::measureWithTool;

constexpr double toleranceDb = 0.01;
// Below this the tool's float impulse response is noise, not the curve.
constexpr double toolFloorDb = -60.0;

struct PortSetting {
    int32_t band;
    BandControl control;
    float value;
};

struct CurveCase {
    std::string name;
    double sampleRate;
    std::vector<PortSetting> ports;
};

void PrintTo(const CurveCase &c, std::ostream *out) { *out << c.name; }

ControlValues valuesOf(const CurveCase &c) {
    ControlValues values;
    for (const PortSetting &p : c.ports) values.set(bandPort(p.band, p.control), p.value);
    return values;
}

using B = BandControl;

const std::vector<CurveCase> cases = {
    {"PeaksAndShelves", 48000.0,
     {{0, B::frequency, 120.0f}, {0, B::gain, 6.0f}, {0, B::slope, 0.5f},
      {1, B::gain, -4.0f},
      {2, B::gain, 3.0f}, {2, B::bandwidth, 2.0f},
      {3, B::gain, -6.0f}, {3, B::bandwidth, 0.3f},
      {4, B::frequency, 10000.0f}, {4, B::gain, -5.0f}}},
    {"TypesWithoutGain", 44100.0,
     {{0, B::type, 2.0f}, {0, B::frequency, 40.0f},
      {1, B::type, 5.0f}, {1, B::frequency, 1000.0f}, {1, B::bandwidth, 0.5f},
      {2, B::type, 4.0f}, {2, B::frequency, 3000.0f}, {2, B::bandwidth, 2.0f},
      {3, B::type, 6.0f}, {3, B::frequency, 8000.0f},
      {4, B::type, 1.0f}, {4, B::frequency, 18000.0f}, {4, B::bandwidth, 0.7f}}},
    // Off bands keep their other values, which must not leak into the curve;
    // values beyond a port's range are limited as the plug-in limits them.
    {"OffBandsAndLimits", 96000.0,
     {{0, B::type, 0.0f}, {0, B::gain, 12.0f},
      {1, B::type, 3.0f}, {1, B::frequency, 300.0f}, {1, B::bandwidth, 1.5f},
      {2, B::frequency, 30000.0f}, {2, B::gain, 25.0f}, {2, B::bandwidth, 0.001f},
      {3, B::type, 0.0f},
      {4, B::frequency, 15000.0f}, {4, B::gain, 12.0f}, {4, B::slope, 0.1f}}},
    // A band near Nyquist at a low rate, where the design limits it.
    {"LowRate", 32000.0,
     {{0, B::gain, -8.0f}, {0, B::slope, 1.0f},
      {2, B::type, 7.4f}, {2, B::gain, 10.0f}, {2, B::bandwidth, 4.0f},
      {4, B::frequency, 20000.0f}, {4, B::gain, 9.0f}, {4, B::slope, 0.7f}}},
};

class CurveAgreement : public testing::TestWithParam<CurveCase> {};

TEST_P(CurveAgreement, OverallAndEachBandMatchTheTool) {
    const CurveCase &c = GetParam();
    const ControlValues values = valuesOf(c);
    const EqualiserCurve curve(values, c.sampleRate);
    const auto tool = measureWithTool(values, c.sampleRate, 400);
    int compared = 0;
    double largest = 0.0;
    for (size_t i = 0; i < tool.frequenciesHz.size(); ++i) {
        const double hz = tool.frequenciesHz[i];
        if (tool.overallDb[i] > toolFloorDb) {
            EXPECT_NEAR(curve.overallDb(hz), tool.overallDb[i], toleranceDb) << "overall at " << hz << " Hz";
            largest = std::max(largest, std::fabs(curve.overallDb(hz) - tool.overallDb[i]));
            ++compared;
        }
        for (int32_t band = 0; band < bandCount; ++band) {
            if (tool.bandDb[band][i] <= toolFloorDb) continue;
            EXPECT_NEAR(curve.bandDb(band, hz), tool.bandDb[band][i], toleranceDb)
                << "band " << band + 1 << " at " << hz << " Hz";
        }
    }
    // Most of the plot lies above the floor; a curve that fell below it
    // everywhere would compare nothing.
    EXPECT_GT(compared, 300);
    std::cout << "largest overall deviation from the tool: " << largest << " dB\n";
}

INSTANTIATE_TEST_SUITE_P(Settings, CurveAgreement, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<CurveCase> &setting) { return setting.param.name; });

TEST(CurveAgreement, OffBandIsExactlyFlatWhateverItsOtherPorts) {
    ControlValues values;
    values.set(bandPort(1, B::type), 0.0f);
    values.set(bandPort(1, B::gain), 18.0f);
    values.set(bandPort(1, B::bandwidth), 0.02f);
    const EqualiserCurve curve(values, 48000.0);
    EXPECT_TRUE(curve.section(1).off());
    for (double hz : {10.0, 500.0, 19000.0}) EXPECT_EQ(curve.bandDb(1, hz), 0.0);
}

// The ports as the plug-in reads them.
TEST(ControlValues, LimitsRoundsAndDefaultsAsThePlugIn) {
    struct Case {
        BandControl control;
        float port;
        double expected;
    };
    const Case limits[] = {
        {B::frequency, 0.0f, 10.0},        {B::frequency, 25000.0f, 20000.0}, {B::gain, -30.0f, -20.0},
        {B::bandwidth, 0.0f, 0.02},        {B::bandwidth, 9.0f, 4.0},         {B::slope, 0.0f, 0.1},
        {B::type, 6.6f, 7.0},              {B::type, 6.4f, 6.0},              {B::type, -3.0f, 0.0},
        {B::type, 12.0f, 9.0},             {B::frequency, NAN, 2000.0},       {B::type, NAN, 7.0},
    };
    for (const Case &c : limits) {
        ControlValues values;
        values.set(bandPort(2, c.control), c.port);
        EXPECT_NEAR(values.limited(2, c.control), c.expected, 1e-6)
            << "control " << static_cast<int>(c.control) << " port " << c.port;
    }
}

} // namespace
