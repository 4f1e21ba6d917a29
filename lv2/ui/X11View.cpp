/*
 * Runs one X window on its own connection, passing X events and port values to the editor and
 * painting the editor's state with cairo. Input does not draw: it sets dirty when the editor
 * reports a change, and idle, after emptying the event queue, draws once. Changes made in the
 * editor go to the host through write and touch. Display, window and surface are made in open and
 * must exist before events are handled or anything is drawn, so a view is had only through create.
 */
#include "X11View.h"

#include "CurveView.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>

#include <cmath>
#include <cstdlib>
#include <new>

namespace orvane::lv2::ui {

namespace {

constexpr Time doubleClickMilliseconds = 400;
constexpr int doubleClickPixels = 5;

Modifiers modifiersOf(unsigned state) { return {(state & ShiftMask) != 0, (state & ControlMask) != 0}; }

} // namespace

X11View::X11View(const HostFeatures &features, LV2UI_Write_Function hostWrite, LV2UI_Controller hostController)
    : host(features), writeFunction(hostWrite), controller(hostController), editor(*this) {}

// Opening can fail and a constructor has no return value, so it is a second step. A half-opened
// view is deleted, and the destructor releases just what open got to.
X11View *X11View::create(const HostFeatures &features, LV2UI_Write_Function hostWrite,
                         LV2UI_Controller hostController) {
    X11View *view = new (std::nothrow) X11View(features, hostWrite, hostController);
    if (view != nullptr && !view->open()) {
        delete view;
        return nullptr;
    }
    return view;
}

bool X11View::open() {
    // A connection of our own: the host's toolkit and ours share no state.
    display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const int screen = DefaultScreen(display);
    const Window parent = host.parent != nullptr ? reinterpret_cast<Window>(host.parent) : RootWindow(display, screen);
    const double s = host.scaleFactor;
    // A scale of 1.5 turns the default 720 by 380 into 1080 by 570 pixels.
    width = static_cast<int>(std::lround(PlotGeometry::defaultWidth * s));
    height = static_cast<int>(std::lround(PlotGeometry::defaultHeight * s));
    XSetWindowAttributes attributes{};
    attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | KeyPressMask | LeaveWindowMask;
    attributes.background_pixmap = None; // no flash of the server's background on resize
    window = XCreateWindow(display, parent, 0, 0, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWEventMask | CWBackPixmap, &attributes);
    if (window == 0) return false;
    XStoreName(display, window, "Orvane");
    XSizeHints hints{};
    hints.flags = PMinSize | PBaseSize;
    hints.min_width = static_cast<int>(std::lround(PlotGeometry::minimumWidth * s));
    hints.min_height = static_cast<int>(std::lround(PlotGeometry::minimumHeight * s));
    hints.base_width = width;
    hints.base_height = height;
    XSetWMNormalHints(display, window, &hints);
    // Asks the window manager to send a message on close instead of cutting the connection; handle
    // compares that message with this atom.
    deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    surface = cairo_xlib_surface_create(display, window, DefaultVisual(display, screen), width, height);
    // Cairo reports failure through the surface's status, not by a null pointer.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
    editor.setGeometry(PlotGeometry(width, height, s));
    // A window inside the host's appears at once; a top-level one waits for show.
    if (host.parent != nullptr) XMapRaised(display, window);
    if (host.resize != nullptr) host.resize->ui_resize(host.resize->handle, width, height);
    // Sent out now, as the host may use the window's id from its own connection before idle first
    // runs.
    XFlush(display);
    return true;
}

X11View::~X11View() {
    // The surface refers to the window and the display, so it goes first and the connection last.
    if (surface != nullptr) cairo_surface_destroy(surface);
    if (display != nullptr) {
        if (window != 0) XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
}

void X11View::portEvent(uint32_t port, uint32_t size, uint32_t format, const void *buffer) {
    // Format 0 is LV2's plain float value of a control port; other formats are ignored.
    if (format != 0 || size != sizeof(float) || buffer == nullptr) return;
    if (editor.portChanged(static_cast<int32_t>(port), *static_cast<const float *>(buffer))) dirty = true;
}

void X11View::write(int32_t port, float value) {
    writeFunction(controller, static_cast<uint32_t>(port), sizeof value, 0, &value);
}

void X11View::touch(int32_t port, bool grabbed) {
    if (host.touch != nullptr) host.touch->touch(host.touch->handle, static_cast<uint32_t>(port), grabbed);
}

int X11View::idle() {
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        handle(event);
    }
    if (dirty) draw();
    return closed ? 1 : 0;
}

void X11View::handle(XEvent &event) {
    switch (event.type) {
    case Expose:
        // count tells how many Expose events still follow; the whole view is repainted, so the
        // last one is enough.
        if (event.xexpose.count == 0) dirty = true;
        break;
    case ConfigureNotify: sizeChanged(event.xconfigure.width, event.xconfigure.height); break;
    case ButtonPress: {
        const XButtonEvent &b = event.xbutton;
        const Modifiers modifiers = modifiersOf(b.state);
        // X reports wheel steps as presses of buttons 4 and 5. They leave before the focus and
        // double-click code, so scrolling neither takes the keyboard nor counts as a click.
        if (b.button == Button4 || b.button == Button5) {
            dirty |= editor.scroll(b.x, b.y, b.button == Button4 ? 1 : -1, modifiers);
            break;
        }
        // Keys reach the view only with the focus; a click is the sign to take it.
        XSetInputFocus(display, window, RevertToParent, b.time);
        // Presses at 1000 and 1300 ms on one spot make a double-click; lastClickTime then becomes
        // 0, so a third at 1500 ms measures 1500 and counts as single.
        const bool doubleClick = b.button == Button1 && b.time - lastClickTime < doubleClickMilliseconds &&
                                 std::abs(b.x - lastClickX) <= doubleClickPixels &&
                                 std::abs(b.y - lastClickY) <= doubleClickPixels;
        if (b.button == Button1) {
            // A double-click ends the pair: a third click starts afresh.
            lastClickTime = doubleClick ? 0 : b.time;
            lastClickX = b.x;
            lastClickY = b.y;
        }
        dirty |= editor.press(b.x, b.y, static_cast<int>(b.button), modifiers, doubleClick);
        break;
    }
    case ButtonRelease:
        if (event.xbutton.button == Button1) dirty |= editor.release();
        break;
    case MotionNotify: {
        // Only the latest position matters.
        while (XCheckTypedWindowEvent(display, window, MotionNotify, &event)) {
        }
        dirty |= editor.motion(event.xmotion.x, event.xmotion.y, modifiersOf(event.xmotion.state));
        break;
    }
    case LeaveNotify: dirty |= editor.motion(-1000.0, -1000.0, {}); break;
    case KeyPress: {
        char text[8] = {};
        KeySym keysym = NoSymbol;
        // XLookupString adds no terminator; text starts as zeros, so text[0] is 0 for a key that
        // gives no character.
        const int length = XLookupString(&event.xkey, text, sizeof text - 1, &keysym, nullptr);
        Key key = Key::character;
        switch (keysym) {
        case XK_Return: case XK_KP_Enter: key = Key::enter; break;
        case XK_Escape: key = Key::escape; break;
        case XK_Tab: case XK_ISO_Left_Tab: key = Key::tab; break;
        case XK_BackSpace: key = Key::backspace; break;
        case XK_Delete: case XK_KP_Delete: key = Key::del; break;
        case XK_Left: key = Key::left; break;
        case XK_Right: key = Key::right; break;
        case XK_Up: key = Key::up; break;
        case XK_Down: key = Key::down; break;
        default:
            // Shift alone or a function key yields no character, so it is dropped here without
            // reaching the editor.
            if (length != 1) return;
        }
        dirty |= editor.key(key, text[0], modifiersOf(event.xkey.state));
        break;
    }
    case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
            closed = true;
            // Unmapped, not destroyed: show can bring the same window back, and idle reports the
            // close by returning 1.
            XUnmapWindow(display, window);
        }
        break;
    default: break;
    }
}

void X11View::sizeChanged(int newWidth, int newHeight) {
    // ConfigureNotify also comes when the window only moves, which needs no new layout.
    if (newWidth == width && newHeight == height) return;
    width = newWidth;
    height = newHeight;
    // Cairo does not learn of a new window size by itself.
    cairo_xlib_surface_set_size(surface, width, height);
    editor.setGeometry(PlotGeometry(width, height, host.scaleFactor));
    dirty = true;
}

void X11View::draw() {
    cairo_t *cr = cairo_create(surface);
    // Drawn off screen first, so that a redraw never flickers.
    cairo_push_group(cr);
    paintView(cr, editor, {host.sampleRate, host.sampleRateFromHost});
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo's pending drawing must reach Xlib before XFlush sends Xlib's buffer to the server.
    cairo_surface_flush(surface);
    XFlush(display);
    dirty = false;
}

void X11View::setOptions(const LV2_Options_Option *options) {
    if (!applyOptions(options, host)) return;
    // The window keeps its size; a new scale changes the layout within it, and a new rate changes
    // what draw passes to paintView.
    editor.setGeometry(PlotGeometry(width, height, host.scaleFactor));
    dirty = true;
}

int X11View::show() {
    // Clears an earlier close, or idle would go on returning 1.
    closed = false;
    XMapRaised(display, window);
    dirty = true;
    XFlush(display);
    return 0;
}

int X11View::hide() {
    XUnmapWindow(display, window);
    XFlush(display);
    return 0;
}

int X11View::resize(int newWidth, int newHeight) {
    // Only a request: surface and layout follow when ConfigureNotify reaches sizeChanged.
    XResizeWindow(display, window, static_cast<unsigned>(newWidth), static_cast<unsigned>(newHeight));
    XFlush(display);
    return 0;
}

} // namespace orvane::lv2::ui
