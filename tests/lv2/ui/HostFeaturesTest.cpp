// What the UI takes from the host's features and options, and what it falls
// back to without them.
#include "HostFeatures.h"

#include <lv2/atom/atom.h>
#include <lv2/parameters/parameters.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace orvane::lv2::ui;

// A URID map as hosts keep one: each URI its own number from 1 on.
struct UridMap {
    // Numbering from 1 leaves 0 free, which LV2 reserves as no URID.
    std::map<std::string, LV2_URID> ids;
    // The handle is this object's own address, so a copied UridMap would still look things up in
    // the original. The lambda captures nothing and can therefore serve as the C function pointer.
    LV2_URID_Map map{this, [](LV2_URID_Map_Handle handle, const char *uri) {
                         auto &known = static_cast<UridMap *>(handle)->ids;
                         // emplace keeps an existing entry and returns it, so a repeated URI gets
                         // its old number. The first URI gets 0 + 1 = 1, the next new one 2.
                         return known.emplace(uri, static_cast<LV2_URID>(known.size() + 1)).first->second;
                     }};
    LV2_URID operator()(const char *uri) { return map.map(this, uri); }
};

// LV2 option arrays carry no length; an entry with key 0 and no value ends them.
const LV2_Options_Option endOfOptions = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};

TEST(HostFeatures, FallsBackToScaleOneAndAnAssumed48kHz) {
    const HostFeatures none = readHostFeatures(nullptr);
    EXPECT_EQ(none.parent, nullptr);
    EXPECT_EQ(none.scaleFactor, 1.0);
    // The assumed rate is a usable number, so only the flag tells it from one the host reported.
    EXPECT_EQ(none.sampleRate, assumedSampleRate);
    EXPECT_FALSE(none.sampleRateFromHost);
}

TEST(HostFeatures, ReadsTheParentTouchAndOptionsOfAnyNumberType) {
    UridMap urids;
    const float scale = 2.0f;
    const double rateDouble = 96000.0;
    const int32_t rateInt = 44100;
    const float rateFloat = 88200.0f;
    struct Case {
        LV2_URID type;
        uint32_t size;
        const void *value;
        double expected;
    };
    // Each entry pairs a value with its matching atom type and size, and all three must arrive as
    // the same kind of double.
    const Case rates[] = {{urids(LV2_ATOM__Double), sizeof rateDouble, &rateDouble, 96000.0},
                          {urids(LV2_ATOM__Int), sizeof rateInt, &rateInt, 44100.0},
                          {urids(LV2_ATOM__Float), sizeof rateFloat, &rateFloat, 88200.0}};
    for (const Case &rate : rates) {
        const LV2_Options_Option options[] = {
            {LV2_OPTIONS_INSTANCE, 0, urids(LV2_UI__scaleFactor), sizeof scale, urids(LV2_ATOM__Float), &scale},
            {LV2_OPTIONS_INSTANCE, 0, urids(LV2_PARAMETERS__sampleRate), rate.size, rate.type, rate.value},
            endOfOptions};
        // Only the addresses of these two matter: the test checks that the pointers are passed
        // through.
        int parent = 0;
        LV2UI_Touch touch{};
        const LV2_Feature parentFeature{LV2_UI__parent, &parent}, touchFeature{LV2_UI__touch, &touch},
            mapFeature{LV2_URID__map, &urids.map}, optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option *>(options)};
        // The options stand before the map on purpose. Their keys are numbers that only the map
        // can explain, so the reader has to find the map before it applies them, whatever the
        // order.
        const LV2_Feature *const features[] = {&parentFeature, &touchFeature, &optionsFeature, &mapFeature, nullptr};
        const HostFeatures found = readHostFeatures(features);
        EXPECT_EQ(found.parent, &parent);
        EXPECT_EQ(found.touch, &touch);
        // Not offered in the list, so it stays null.
        EXPECT_EQ(found.resize, nullptr);
        EXPECT_EQ(found.scaleFactor, 2.0);
        EXPECT_EQ(found.sampleRate, rate.expected);
        EXPECT_TRUE(found.sampleRateFromHost);
    }
}

TEST(HostFeatures, LeavesOptionsItCannotUse) {
    UridMap urids;
    HostFeatures features;
    // Set by hand because applyOptions is called directly here, without readHostFeatures to find
    // the map.
    features.map = &urids.map;
    // Scale factors of 0 and 100 have the right type and size but are rejected for their values.
    const float zero = 0.0f, huge = 100.0f, rate = 48000.0f;
    const double wrongSize = 2.0;
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, urids(LV2_UI__scaleFactor), sizeof zero, urids(LV2_ATOM__Float), &zero},
        {LV2_OPTIONS_INSTANCE, 0, urids(LV2_UI__scaleFactor), sizeof huge, urids(LV2_ATOM__Float), &huge},
        // A double value declared a float: its size gives it away.
        {LV2_OPTIONS_INSTANCE, 0, urids(LV2_UI__scaleFactor), sizeof wrongSize, urids(LV2_ATOM__Float), &wrongSize},
        {LV2_OPTIONS_INSTANCE, 0, urids(LV2_PARAMETERS__sampleRate), sizeof rate, urids(LV2_ATOM__String), &rate},
        endOfOptions};
    // False means that nothing changed, so the defaults below must still hold.
    EXPECT_FALSE(applyOptions(options, features));
    EXPECT_EQ(features.scaleFactor, 1.0);
    EXPECT_FALSE(features.sampleRateFromHost);
    // Without a map no option can be read at all.
    HostFeatures unmapped;
    EXPECT_FALSE(applyOptions(options, unmapped));
}

TEST(HostFeatures, ALaterRateIsAChange) {
    UridMap urids;
    HostFeatures features;
    features.map = &urids.map;
    const float rate = 44100.0f;
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, urids(LV2_PARAMETERS__sampleRate), sizeof rate, urids(LV2_ATOM__Float), &rate},
        endOfOptions};
    // The first call replaces the assumed rate and reports a change.
    EXPECT_TRUE(applyOptions(options, features));
    EXPECT_EQ(features.sampleRate, 44100.0);
    EXPECT_FALSE(applyOptions(options, features)); // the same again changes nothing
}

} // namespace
