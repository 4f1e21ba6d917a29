/*
 * Turns mouse and key events into limited port values. Nearly every gesture ends in
 * writeControl(), which limits the value, stores it in the local copy and passes it to the
 * PortWriter if it changed; the bypass button does the same by hand. Writes are bracketed by
 * touch(port, true) and touch(port, false), around a single write for clicks, wheel and keys, and
 * from press() to release() for a drag. An open menu takes presses and keys first, then an open
 * value entry, then the handles and the selected band.
 */
#include "Editor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvane::lv2::ui {

namespace {

constexpr double handleRadius = 8.0; // at scale 1; also the hit radius
constexpr double fineFactor = 0.1;
// Ctrl-drag: this many pixels (at scale 1) up double the bandwidth, or
// raise the slope by 1.
constexpr double pixelsPerOctaveOfWidth = 60.0;
constexpr double pixelsPerSlope = 200.0;
// One wheel notch.
constexpr double wheelWidthOctaves = 1.0 / 6.0; // bandwidth × 2^(1/6)
constexpr double wheelSlope = 0.05;
// Arrow keys.
constexpr double keyOctaves = 1.0 / 12.0;
constexpr double keyGainDb = 0.5;
constexpr double menuItemWidth = 96.0;
constexpr double menuItemHeight = 18.0;

} // namespace

std::string formatFrequency(double hz) {
    char text[32];
    if (hz >= 1000.0) std::snprintf(text, sizeof text, "%.2f kHz", hz / 1000.0);
    else if (hz >= 100.0) std::snprintf(text, sizeof text, "%.0f Hz", hz);
    else std::snprintf(text, sizeof text, "%.1f Hz", hz);
    return text;
}

std::string formatGain(double db) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f dB", db);
    return text;
}

std::string formatWidth(int32_t type, double bandwidthOctaves, double slope) {
    char text[32];
    if (typeUsesSlope(type)) std::snprintf(text, sizeof text, "S %.2f", slope);
    else std::snprintf(text, sizeof text, "%.2f oct", bandwidthOctaves);
    return text;
}

Editor::Editor(PortWriter &portWriter) : writer(portWriter), geometry(PlotGeometry::defaultWidth, PlotGeometry::defaultHeight, 1.0) {}

Point Editor::handle(int32_t band) const {
    const int32_t type = values.type(band);
    // Types without gain sit on the 0 dB line, even if their gain port holds something else.
    const double gain = typeHasGain(type) ? values.limited(band, BandControl::gain) : 0.0;
    return {geometry.x(values.limited(band, BandControl::frequency)), geometry.y(gain)};
}

int Editor::handleAt(double x, double y) const {
    const double radius = handleRadius * geometry.scale();
    int found = noBand;
    // Distances are compared squared, which needs no square root. Starting from the hit radius
    // rules out handles farther away, and one exactly on the edge still counts.
    double nearest = radius * radius;
    // Ties go to the later band, the one drawn on top.
    for (int band = 0; band < bandCount; ++band) {
        const Point p = handle(band);
        const double distance = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y);
        if (distance <= nearest) {
            nearest = distance;
            found = band;
        }
    }
    return found;
}

int Editor::readoutAt(double x, double y) const {
    for (int band = 0; band < bandCount; ++band)
        if (geometry.readout(band).contains(x, y)) return band;
    return noBand;
}

BandControl Editor::widthControl(int32_t band) const {
    return typeUsesSlope(values.type(band)) ? BandControl::slope : BandControl::bandwidth;
}

void Editor::writeControl(int32_t band, BandControl control, double value) {
    // Narrowed to float before the comparison, so that the stored and the sent value are the same.
    const auto limited = static_cast<float>(limitToRange(control, value));
    const int32_t port = bandPort(band, control);
    // Once a drag has pushed a control to the end of its range, further movement gives the same
    // value and sends nothing.
    if (values.set(port, limited)) writer.write(port, limited);
}

// Grabs all three controls a drag can reach, since Ctrl may be pressed or let go on the way.
void Editor::touchBand(int32_t band, bool grabbed) {
    for (BandControl control : {BandControl::frequency, BandControl::gain, widthControl(band)})
        writer.touch(bandPort(band, control), grabbed);
}

// Records the values a drag starts from. motion() computes from this anchor and not from the
// previous event, so rounding does not add up and a value held at its limit follows the pointer
// again on the way back. The frequency is kept as a logarithm because equal distances on the axis
// are equal ratios.
void Editor::anchorDrag(double x, double y, Modifiers modifiers) {
    const int band = drag.band;
    drag.startX = x;
    drag.startY = y;
    drag.startLogHz = std::log(values.limited(band, BandControl::frequency));
    drag.startGainDb = values.limited(band, BandControl::gain);
    drag.startWidth = values.limited(band, widthControl(band));
    drag.widthMode = modifiers.width;
    drag.fine = modifiers.fine;
}

void Editor::resetBand(int32_t band) {
    for (BandControl control : {BandControl::type, BandControl::frequency, BandControl::gain, BandControl::bandwidth,
                                BandControl::slope}) {
        const int32_t port = bandPort(band, control);
        // The touch pair is sent even if the control is already at its default and nothing is
        // written.
        writer.touch(port, true);
        writeControl(band, control, defaultValue(band, control));
        writer.touch(port, false);
    }
}

Rectangle Editor::menuItem(int index) const {
    const double s = geometry.scale();
    return {typeMenu.x, typeMenu.y + index * menuItemHeight * s, menuItemWidth * s, menuItemHeight * s};
}

void Editor::openMenu(int32_t band, double x, double y) {
    const double s = geometry.scale();
    // Kept inside the window, so that every entry can be reached.
    const double width = menuItemWidth * s;
    const double height = menuItemCount * menuItemHeight * s;
    // The lower bound is applied last, so in a window smaller than the menu the top left corner
    // stays visible. At scale 1 in a window 600 wide, a click at x = 580 opens the menu at 600 -
    // 96 = 504.
    typeMenu = {true, band, std::fmax(0.0, std::fmin(x, geometry.windowWidth() - width)),
                std::fmax(0.0, std::fmin(y, geometry.windowHeight() - height)), -1};
    selected = band;
}

bool Editor::pickMenuItem(double x, double y) {
    const int band = typeMenu.band;
    // Closed whether or not an item is hit, so a press outside the menu only dismisses it.
    typeMenu.open = false;
    for (int item = 0; item < menuItemCount; ++item) {
        if (!menuItem(item).contains(x, y)) continue;
        const int32_t port = bandPort(band, BandControl::type);
        writer.touch(port, true);
        // The item's index is the type's port value.
        writeControl(band, BandControl::type, item);
        writer.touch(port, false);
        break;
    }
    return true;
}

void Editor::startEntry(int32_t band, BandControl control) {
    // The field opens blank; the current value is not copied in for editing.
    valueEntry = {true, band, control, ""};
    selected = band;
}

// Typed as shown: Hz or with a k for kHz, dB, octaves or the slope.
bool Editor::commitEntry() {
    const Entry typed = valueEntry;
    // The entry closes even when the text is then rejected, in which case the port keeps its
    // value.
    valueEntry.active = false;
    char *end = nullptr;
    double value = std::strtod(typed.text.c_str(), &end);
    if (end == typed.text.c_str() || !std::isfinite(value)) return false;
    while (*end == ' ') ++end;
    // "1.5k" becomes 1500 for a frequency. In any other field the k is left over and the next test
    // rejects the text.
    if (typed.control == BandControl::frequency && (*end == 'k' || *end == 'K')) value *= 1000.0, ++end;
    if (*end != '\0') return false;
    const int32_t port = bandPort(typed.band, typed.control);
    writer.touch(port, true);
    writeControl(typed.band, typed.control, value);
    writer.touch(port, false);
    return true;
}

// Goes from frequency to gain to width and back to frequency, leaving out gain for types that have
// none.
void Editor::nextEntryField() {
    const int band = valueEntry.band;
    BandControl next = BandControl::frequency;
    if (valueEntry.control == BandControl::frequency)
        next = typeHasGain(values.type(band)) ? BandControl::gain : widthControl(band);
    else if (valueEntry.control == BandControl::gain) next = widthControl(band);
    startEntry(band, next);
}

bool Editor::press(double x, double y, int button, Modifiers modifiers, bool doubleClick) {
    // The press is used up by the menu, whichever button it was, and does not reach a handle
    // beneath.
    if (typeMenu.open) return pickMenuItem(x, y);
    // Unlike the menu, an open entry does not use up the press: the text is committed and the
    // click goes on to do its own work.
    if (valueEntry.active) commitEntry();
    if (button == 1 && geometry.bypassButton().contains(x, y)) {
        const float enabled = values.enabled() ? 0.0f : 1.0f;
        writer.touch(enabledPort, true);
        if (values.set(enabledPort, enabled)) writer.write(enabledPort, enabled);
        writer.touch(enabledPort, false);
        return true;
    }
    const int band = handleAt(x, y);
    // A handle wins over the readout, which is looked at only if no handle was hit.
    const int textBand = band == noBand ? readoutAt(x, y) : noBand;
    if (band == noBand && textBand == noBand) {
        const bool changed = selected != noBand;
        selected = noBand;
        return changed;
    }
    if (button == 3) {
        openMenu(band != noBand ? band : textBand, x, y);
        return true;
    }
    if (button != 1) return false;
    if (textBand != noBand) {
        selected = textBand;
        if (doubleClick) startEntry(textBand, BandControl::frequency);
        return true;
    }
    selected = band;
    // Returns before a drag begins, so a reset leaves no ports grabbed.
    if (doubleClick) {
        resetBand(band);
        return true;
    }
    drag.active = true;
    drag.band = band;
    anchorDrag(x, y, modifiers);
    // These ports stay grabbed until release() lets them go.
    touchBand(band, true);
    return true;
}

bool Editor::motion(double x, double y, Modifiers modifiers) {
    if (!drag.active) {
        int item = -1;
        for (int i = 0; typeMenu.open && i < menuItemCount; ++i)
            if (menuItem(i).contains(x, y)) item = i;
        // An open menu hides the handles from the pointer, so none lights up behind it.
        const int band = typeMenu.open ? noBand : handleAt(x, y);
        const bool changed = band != hovered || item != typeMenu.hoveredItem;
        hovered = band;
        typeMenu.hoveredItem = item;
        return changed;
    }
    // A modifier pressed or let go mid-drag continues from where it is.
    if (modifiers.width != drag.widthMode || modifiers.fine != drag.fine) anchorDrag(x, y, modifiers);
    const int band = drag.band;
    const double s = geometry.scale();
    // Applies to the whole distance from the anchor. Without a new anchor, pressing Shift after 50
    // pixels would make them count as 5 and the handle would jump back.
    const double factor = drag.fine ? fineFactor : 1.0;
    const double dx = (x - drag.startX) * factor;
    // y grows downwards, so an upward move is negative and is subtracted below to raise the value.
    const double dy = (y - drag.startY) * factor;
    if (drag.widthMode) {
        if (widthControl(band) == BandControl::slope)
            writeControl(band, BandControl::slope, drag.startWidth - dy / (pixelsPerSlope * s));
        else
            writeControl(band, BandControl::bandwidth,
                         drag.startWidth * std::exp2(-dy / (pixelsPerOctaveOfWidth * s)));
        return true;
    }
    const Rectangle &plot = geometry.plot();
    // Measured in natural logarithms, like startLogHz. Crossing the full width of the plot
    // multiplies the frequency by highestHz / lowestHz.
    const double octavesPerPixel =
        std::log(PlotGeometry::highestHz / PlotGeometry::lowestHz) / plot.width;
    writeControl(band, BandControl::frequency, std::exp(drag.startLogHz + dx * octavesPerPixel));
    // The full height of the plot stands for 2 × rangeDb, so the handle keeps up with the pointer.
    if (typeHasGain(values.type(band)))
        writeControl(band, BandControl::gain, drag.startGainDb - dy * 2.0 * PlotGeometry::rangeDb / plot.height);
    return true;
}

bool Editor::release() {
    if (!drag.active) return false;
    drag.active = false;
    touchBand(drag.band, false);
    return true;
}

bool Editor::scroll(double x, double y, int steps, Modifiers modifiers) {
    int band = handleAt(x, y);
    // Away from any handle, the wheel works on the selected band.
    if (band == noBand) band = selected;
    if (band == noBand || steps == 0) return false;
    const double factor = modifiers.fine ? fineFactor : 1.0;
    const BandControl control = widthControl(band);
    const double width = values.limited(band, control);
    const int32_t port = bandPort(band, control);
    writer.touch(port, true);
    if (control == BandControl::slope) writeControl(band, control, width + steps * wheelSlope * factor);
    else writeControl(band, control, width * std::exp2(steps * wheelWidthOctaves * factor));
    writer.touch(port, false);
    return true;
}

bool Editor::key(Key which, char text, Modifiers modifiers) {
    if (typeMenu.open) {
        // Other keys are ignored while the menu is open, so none of them changes the band behind
        // it.
        if (which != Key::escape) return false;
        typeMenu.open = false;
        return true;
    }
    if (valueEntry.active) {
        switch (which) {
        case Key::enter: commitEntry(); return true;
        case Key::escape: valueEntry.active = false; return true;
        case Key::tab: {
            const Entry typed = valueEntry;
            // The result is not looked at: Tab moves on to the next field even if the text was
            // rejected.
            commitEntry();
            valueEntry = typed;
            nextEntryField();
            return true;
        }
        case Key::backspace:
            if (!valueEntry.text.empty()) valueEntry.text.pop_back();
            return true;
        case Key::character:
            // strchr() also finds the terminating zero, so a zero character has to be excluded
            // separately. The k is accepted in every field here and judged in commitEntry().
            if (valueEntry.text.size() < 16 && std::strchr("0123456789.-+kK", text) != nullptr && text != '\0')
                valueEntry.text += text;
            return true;
        default: return false;
        }
    }
    if (selected == noBand) return false;
    const int band = selected;
    const double factor = modifiers.fine ? fineFactor : 1.0;
    // Returns true so that the cases below can write and report a redraw in one statement.
    const auto nudge = [&](BandControl control, double value) {
        const int32_t port = bandPort(band, control);
        writer.touch(port, true);
        writeControl(band, control, value);
        writer.touch(port, false);
        return true;
    };
    const double hz = values.limited(band, BandControl::frequency);
    const double gain = values.limited(band, BandControl::gain);
    const bool hasGain = typeHasGain(values.type(band));
    switch (which) {
    case Key::enter: startEntry(band, BandControl::frequency); return true;
    // Only the type changes; frequency, gain and width stay for when the band is turned on again.
    case Key::del: return nudge(BandControl::type, offType);
    case Key::left: return nudge(BandControl::frequency, hz * std::exp2(-keyOctaves * factor));
    // A twelfth of an octave, so twelve presses double the frequency and one takes 440 Hz to about
    // 466 Hz.
    case Key::right: return nudge(BandControl::frequency, hz * std::exp2(keyOctaves * factor));
    // For types without gain the && stops before nudge(), so nothing is written and no redraw is
    // asked for.
    case Key::up: return hasGain && nudge(BandControl::gain, gain + keyGainDb * factor);
    case Key::down: return hasGain && nudge(BandControl::gain, gain - keyGainDb * factor);
    case Key::character:
        if (text == 't' || text == 'T') {
            // There is no pointer position for a key, so the menu opens at the band's handle.
            const Point p = handle(band);
            openMenu(band, p.x, p.y);
            return true;
        }
        return false;
    default: return false;
    }
}

} // namespace orvane::lv2::ui
