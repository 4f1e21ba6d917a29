// The gestures, driven without a window: what each writes to the ports, in
// what order against the touch brackets, and what it leaves alone.
#include "Editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace {

using namespace orvane::lv2;
using namespace orvane::lv2::ui;
using B = BandControl;

// Records every call the editor makes to the host.
struct HostRecord : PortWriter {
    struct Call {
        enum Kind { write, grab, release } kind;
        int32_t port;
        float value;
    };
    // Kept in call order, which bracketed() relies on; the map below forgets the order and earlier
    // values.
    std::vector<Call> calls;
    std::map<int32_t, float> written; // the last value per port

    void write(int32_t port, float value) override {
        calls.push_back({Call::write, port, value});
        written[port] = value;
    }
    void touch(int32_t port, bool grabbed) override {
        calls.push_back({grabbed ? Call::grab : Call::release, port, 0.0f});
    }
    bool wrote(int32_t band, B control) const { return written.count(bandPort(band, control)) != 0; }
    // Throws when the port was never written, so a missing write fails the test instead of reading
    // as zero.
    float value(int32_t band, B control) const { return written.at(bandPort(band, control)); }
    // Every write lies inside a grab and release of its port.
    bool bracketed() const {
        // Grabs still open per port. A release takes the count below zero if no grab came before
        // it, and a write needs a count of at least one. With no calls at all the result is true,
        // so tests pair this with checks on the written values.
        std::map<int32_t, int> open;
        for (const Call &c : calls) {
            if (c.kind == Call::grab) ++open[c.port];
            if (c.kind == Call::release && --open[c.port] < 0) return false;
            if (c.kind == Call::write && open[c.port] <= 0) return false;
        }
        // A port still held at the end means a grab without its release.
        for (const auto &entry : open)
            if (entry.second != 0) return false;
        return true;
    }
};

class EditorTest : public testing::Test {
protected:
    EditorTest() : editor(host) { editor.setGeometry(geometry); }

    void setPort(int32_t band, B control, float value) { editor.portChanged(bandPort(band, control), value); }
    // Presses button 1 on the band's current handle, moves by (dx, dy) pixels and lets go.
    // Negative dy is upwards, which raises a gain. Successive drags in one test start from
    // wherever the previous one left the handle.
    void drag(int32_t band, double dx, double dy, Modifiers modifiers = {}) {
        const Point start = editor.handle(band);
        editor.press(start.x, start.y, 1, modifiers, false);
        // In steps, as a hand moves: the result depends on the end point only.
        for (int step = 1; step <= 4; ++step)
            editor.motion(start.x + dx * step / 4.0, start.y + dy * step / 4.0, modifiers);
        editor.release();
    }

    const PlotGeometry geometry{720, 380, 1.0};
    // Declared before the editor, which is constructed with it. Tests clear the record with host =
    // {}, which empties this same object, so the editor goes on reporting to it.
    HostRecord host;
    Editor editor;
};

TEST_F(EditorTest, DraggingAHandleFollowsThePointerInFrequencyAndGain) {
    // Band 3, a Peak at 2 kHz, 0 dB; the pointer ends 60 pixels right, 50 up.
    drag(2, 60.0, -50.0);
    const Rectangle &plot = geometry.plot();
    EXPECT_NEAR(host.value(2, B::frequency), geometry.frequencyAt(geometry.x(2000.0) + 60.0), 0.5);
    // The plot's full height stands for 48 dB, so 50 pixels up are 50 * 48 / height dB above the
    // starting 0 dB.
    EXPECT_NEAR(host.value(2, B::gain), 50.0 * 48.0 / plot.height, 1e-4);
    // The handle is where the pointer let go.
    const Point end = editor.handle(2);
    EXPECT_NEAR(end.x, geometry.x(2000.0) + 60.0, 0.01);
    EXPECT_NEAR(end.y, geometry.y(0.0) - 50.0, 0.01);
    EXPECT_FALSE(host.wrote(2, B::bandwidth));
    EXPECT_TRUE(host.bracketed());
}

TEST_F(EditorTest, TypesWithoutGainMoveInFrequencyOnly) {
    for (float type : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f}) {
        // Without a fresh record a write made under an earlier type would satisfy or spoil the
        // checks for this one.
        host = {};
        setPort(1, B::type, type);
        drag(1, -40.0, -70.0);
        EXPECT_TRUE(host.wrote(1, B::frequency)) << "type " << type;
        EXPECT_FALSE(host.wrote(1, B::gain)) << "type " << type;
        // With no gain to show, the handle stays on the 0 dB line although the pointer went 70
        // pixels up.
        EXPECT_NEAR(editor.handle(1).y, geometry.y(0.0), 1e-9);
    }
}

TEST_F(EditorTest, ShiftMovesATenthAsFar) {
    drag(1, 100.0, -100.0, {true, false});
    // With Shift, 100 pixels count as 10. The plot's width covers a ratio of 2000, from 10 Hz to
    // 20 kHz, on a logarithmic scale, so the band's 500 Hz is multiplied by 2000^(10 / width).
    const double expectedHz = 500.0 * std::exp(10.0 * std::log(2000.0) / geometry.plot().width);
    EXPECT_NEAR(host.value(1, B::frequency), expectedHz, 0.01);
    EXPECT_NEAR(host.value(1, B::gain), 10.0 * 48.0 / geometry.plot().height, 1e-4);
}

TEST_F(EditorTest, CtrlDragChangesTheWidthOnly) {
    // Sixty pixels up double a bandwidth; two hundred raise a slope by 1.
    drag(1, 30.0, -60.0, {false, true});
    // The bandwidth starts at 1, so one doubling gives 2; the 30 pixels sideways must have no
    // effect.
    EXPECT_NEAR(host.value(1, B::bandwidth), 2.0, 1e-5);
    EXPECT_FALSE(host.wrote(1, B::frequency));
    EXPECT_FALSE(host.wrote(1, B::gain));
    setPort(0, B::slope, 0.5f);
    drag(0, 0.0, -40.0, {false, true});
    // 40 of the 200 pixels that make up a whole unit add 0.2 to the slope of 0.5.
    EXPECT_NEAR(host.value(0, B::slope), 0.7, 1e-6);
    EXPECT_FALSE(host.wrote(0, B::bandwidth));
    EXPECT_TRUE(host.bracketed());
}

TEST_F(EditorTest, AModifierPressedMidDragContinuesFromThere) {
    const Point start = editor.handle(2);
    editor.press(start.x, start.y, 1, {}, false);
    editor.motion(start.x + 50.0, start.y, {});
    const float coarse = host.value(2, B::frequency);
    editor.motion(start.x + 50.0, start.y, {true, false}); // Shift goes down: no jump
    // Scaling the whole drag by a tenth would pull the 50 pixels already covered back to 5. The
    // drag has to continue from the current value instead, so only the next 100 pixels count as
    // 10.
    EXPECT_EQ(host.value(2, B::frequency), coarse);
    editor.motion(start.x + 150.0, start.y, {true, false});
    editor.release();
    EXPECT_NEAR(host.value(2, B::frequency),
                coarse * std::exp(10.0 * std::log(2000.0) / geometry.plot().width), 0.05);
}

TEST_F(EditorTest, DragsStopAtThePortsRanges) {
    // The pointer may travel far outside the plot. The comparisons are exact because a limited
    // value is the range's end itself, not a result of the pixel conversion.
    drag(4, 400.0, -400.0);
    EXPECT_EQ(host.value(4, B::frequency), 20000.0f);
    EXPECT_EQ(host.value(4, B::gain), 20.0f);
    drag(0, -900.0, 900.0);
    EXPECT_EQ(host.value(0, B::frequency), 10.0f);
    EXPECT_EQ(host.value(0, B::gain), -20.0f);
}

TEST_F(EditorTest, TheWheelStepsTheWidth) {
    struct Case {
        int32_t band;
        float type;
        B control;
        float start;
        int steps;
        Modifiers modifiers;
        double expected;
    };
    // Bandwidth moves by ratio: six notches give 1 * 2^(6/6) = 2, and sixty fine ones downwards
    // 2^(-6/6) = 0.5. Slope moves by 0.05 a notch: 0.5 becomes 0.6 after two, while 0.95 plus four
    // would be 1.15 and stops at 1.
    const Case cases[] = {
        {1, 7.0f, B::bandwidth, 1.0f, 6, {}, 2.0},          // six notches double it
        {1, 7.0f, B::bandwidth, 1.0f, -60, {true, false}, 0.5}, // fine: a tenth per notch
        {1, 5.0f, B::bandwidth, 3.9f, 3, {}, 4.0},          // limited at 4 octaves
        {0, 8.0f, B::slope, 0.5f, 2, {}, 0.6},
        {4, 9.0f, B::slope, 0.95f, 4, {}, 1.0},             // limited at 1
    };
    for (const Case &c : cases) {
        // The type comes first because it decides whether the wheel moves the bandwidth or the
        // slope.
        setPort(c.band, B::type, c.type);
        setPort(c.band, c.control, c.start);
        const Point p = editor.handle(c.band);
        // One call per notch, so limits and rounding apply at each step as with a real wheel.
        for (int i = 0; i < std::abs(c.steps); ++i) editor.scroll(p.x, p.y, c.steps > 0 ? 1 : -1, c.modifiers);
        EXPECT_NEAR(host.value(c.band, c.control), c.expected, 1e-5) << "band " << c.band + 1;
    }
    EXPECT_TRUE(host.bracketed());
}

TEST_F(EditorTest, DoubleClickResetsTheBand) {
    // These arrive as host changes and are not recorded, so the values checked below can only come
    // from the reset.
    for (B control : {B::type, B::frequency, B::gain, B::bandwidth, B::slope}) setPort(3, control, 2.0f);
    const Point p = editor.handle(3);
    editor.press(p.x, p.y, 1, {}, false);
    editor.release();
    // The second press carries the double-click flag, after a complete first click. No release
    // follows it, so the balanced brackets at the end show that the reset lets go of its ports
    // within the press.
    editor.press(p.x, p.y, 1, {}, true);
    for (B control : {B::type, B::frequency, B::gain, B::bandwidth, B::slope})
        EXPECT_EQ(host.value(3, control), static_cast<float>(defaultValue(3, control)));
    EXPECT_TRUE(host.bracketed());
}

TEST_F(EditorTest, TheTypeMenuChoosesATypeOrOff) {
    const Point p = editor.handle(1);
    // Button 3 on a handle opens the menu; item 0 is the Off entry, which writes type 0.
    editor.press(p.x, p.y, 3, {}, false);
    ASSERT_TRUE(editor.menu().open);
    const Rectangle off = editor.menuItem(0);
    editor.press(off.left + 5.0, off.top + 5.0, 1, {}, false);
    EXPECT_FALSE(editor.menu().open);
    EXPECT_EQ(host.value(1, B::type), 0.0f);
    EXPECT_EQ(editor.controls().type(1), 0);

    // T opens it on the selected band; Escape closes it and writes nothing.
    host = {};
    editor.key(Key::character, 't', {});
    ASSERT_TRUE(editor.menu().open);
    editor.key(Key::escape, 0, {});
    EXPECT_FALSE(editor.menu().open);
    // Checking the calls rather than the written values also rules out a grab or release without a
    // write.
    EXPECT_TRUE(host.calls.empty());
    // A click beside the menu closes it without a choice.
    editor.key(Key::character, 't', {});
    editor.press(1.0, 1.0, 1, {}, false);
    EXPECT_FALSE(editor.menu().open);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(EditorTest, TypedValuesAreWrittenExactly) {
    struct Case {
        std::string text;
        int tabs; // fields to move on: frequency, gain, width
        B control;
        float expected;
    };
    // "1.5k" is read as 1500 Hz, and 99 dB is limited to the gain port's 20. The comparison is
    // exact because typed numbers bypass the pixel scale.
    const Case cases[] = {
        {"1.5k", 0, B::frequency, 1500.0f}, {"440", 0, B::frequency, 440.0f}, {"-3.5", 1, B::gain, -3.5f},
        {"0.25", 2, B::bandwidth, 0.25f},   {"99", 1, B::gain, 20.0f},
    };
    const Rectangle readout = geometry.readout(2);
    for (const Case &c : cases) {
        editor.press(readout.left + 5.0, readout.top + 5.0, 1, {}, false);
        // The double click on band 3's readout starts the entry at the frequency field; each Tab
        // then moves on one field.
        editor.press(readout.left + 5.0, readout.top + 5.0, 1, {}, true);
        ASSERT_TRUE(editor.entry().active);
        for (int i = 0; i < c.tabs; ++i) editor.key(Key::tab, 0, {});
        EXPECT_EQ(editor.entry().control, c.control);
        for (char ch : c.text) editor.key(Key::character, ch, {});
        editor.key(Key::enter, 0, {});
        EXPECT_FALSE(editor.entry().active);
        EXPECT_EQ(host.value(2, c.control), c.expected) << c.text;
    }
    EXPECT_TRUE(host.bracketed());
}

TEST_F(EditorTest, TypingSomethingElseWritesNothing) {
    editor.press(editor.handle(2).x, editor.handle(2).y, 1, {}, false);
    editor.release();
    // Letters other than k are not taken at all; what is left must read as a number.
    for (const char *text : {"abc", "1.5.2", "", "k", "-"}) {
        // Drops what the selecting click or an earlier text left in the record.
        host = {};
        // The first Enter opens the entry on the selected band, the second tries to commit it. The
        // empty string therefore tests two Enters in a row.
        editor.key(Key::enter, 0, {});
        for (const char *ch = text; *ch != '\0'; ++ch) editor.key(Key::character, *ch, {});
        editor.key(Key::enter, 0, {});
        EXPECT_TRUE(host.written.empty()) << '"' << text << '"';
    }
    // Escape drops a good value too.
    host = {};
    editor.key(Key::enter, 0, {});
    editor.key(Key::character, '5', {});
    editor.key(Key::escape, 0, {});
    EXPECT_TRUE(host.written.empty());
}

TEST_F(EditorTest, TheBypassSwitchTogglesTheEnabledPort) {
    const Rectangle button = geometry.bypassButton();
    editor.press(button.left + 2.0, button.top + 2.0, 1, {}, false);
    // The port says enabled, not bypassed, so switching the bypass on writes 0. Both presses
    // toggle without a release between them.
    EXPECT_EQ(host.written.at(enabledPort), 0.0f);
    EXPECT_FALSE(editor.controls().enabled());
    editor.press(button.left + 2.0, button.top + 2.0, 1, {}, false);
    EXPECT_EQ(host.written.at(enabledPort), 1.0f);
}

TEST_F(EditorTest, AHostChangeMovesTheHandleAndIsReportedOnce) {
    EXPECT_TRUE(editor.portChanged(bandPort(1, B::gain), 6.0f));
    // The result tells whether anything changed: a repeated value and the unknown port 99 both
    // give false.
    EXPECT_FALSE(editor.portChanged(bandPort(1, B::gain), 6.0f));
    EXPECT_NEAR(editor.handle(1).y, geometry.y(6.0), 1e-9);
    EXPECT_FALSE(editor.portChanged(99, 1.0f));
    EXPECT_TRUE(host.calls.empty()); // the host's own change is not written back
}

} // namespace
