// What a hand does to the curve: handles dragged, the wheel, double-clicks,
// the type menu and typed values, turned into port writes. Knows nothing of
// X11, so the gestures can be tested without a window.
//
//   drag a handle            frequency and gain (frequency only without gain)
//   Ctrl-drag, wheel         bandwidth, or a shelf's slope
//   Shift with any of these  fine control, a tenth of the step
//   double-click a handle    the band back to its defaults
//   right-click, T           the type menu (Off included); Delete sets Off
//   Enter, double-click text type a value; Tab to the next one, Esc to cancel
//   arrow keys               frequency and gain of the selected band
#pragma once

#include "ControlValues.h"
#include "PlotGeometry.h"
#include "PortWriter.h"

#include <string>

namespace orvane::lv2::ui {

struct Modifiers {
    bool fine = false;  // Shift
    bool width = false; // Ctrl
};

enum class Key { character, enter, escape, tab, backspace, del, left, right, up, down };

struct Point {
    double x, y;
};

// How a band's controls are shown and typed.
std::string formatFrequency(double hz);
std::string formatGain(double db);
std::string formatWidth(int32_t type, double bandwidthOctaves, double slope);

class Editor {
public:
    static constexpr int noBand = -1;
    static constexpr int menuItemCount = lastTypePortValue + 1;

    explicit Editor(PortWriter &writer);

    // From the host. True when the value differs from the one shown.
    bool portChanged(int32_t port, float value) { return values.set(port, value); }
    const ControlValues &controls() const { return values; }

    void setGeometry(const PlotGeometry &layout) { geometry = layout; }
    const PlotGeometry &layout() const { return geometry; }
    Point handle(int32_t band) const;
    int handleAt(double x, double y) const; // the topmost band there, or noBand

    // Each returns true when the view must be drawn again.
    bool press(double x, double y, int button, Modifiers modifiers, bool doubleClick);
    bool motion(double x, double y, Modifiers modifiers);
    bool release();
    bool scroll(double x, double y, int steps, Modifiers modifiers); // steps > 0: wheel up
    bool key(Key which, char text, Modifiers modifiers);

    int hoveredBand() const { return hovered; }
    int selectedBand() const { return selected; }

    struct Menu {
        bool open = false;
        int band = noBand;
        double x = 0.0, y = 0.0; // top left corner
        int hoveredItem = -1;
    };
    const Menu &menu() const { return typeMenu; }
    Rectangle menuItem(int index) const;

    struct Entry {
        bool active = false;
        int band = noBand;
        BandControl control = BandControl::frequency;
        std::string text;
    };
    const Entry &entry() const { return valueEntry; }

private:
    struct Drag {
        bool active = false;
        int band = noBand;
        bool widthMode = false;
        bool fine = false;
        double startX = 0.0, startY = 0.0;
        double startLogHz = 0.0, startGainDb = 0.0, startWidth = 0.0;
    };

    void writeControl(int32_t band, BandControl control, double value);
    void touchBand(int32_t band, bool grabbed);
    BandControl widthControl(int32_t band) const;
    void anchorDrag(double x, double y, Modifiers modifiers);
    void resetBand(int32_t band);
    void openMenu(int32_t band, double x, double y);
    bool pickMenuItem(double x, double y);
    void startEntry(int32_t band, BandControl control);
    bool commitEntry();
    void nextEntryField();
    int readoutAt(double x, double y) const;

    PortWriter &writer;
    ControlValues values;
    PlotGeometry geometry;
    int hovered = noBand;
    int selected = noBand;
    Drag drag;
    Menu typeMenu;
    Entry valueEntry;
};

} // namespace orvane::lv2::ui
