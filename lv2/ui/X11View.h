// The view in a window of its own X connection, embedded in the host's
// parent window (or top-level, for hosts that only show and hide a UI). All
// calls come from the host's UI thread; nothing here touches the plug-in or
// the host's toolkit, so the audio thread never waits on the view.
#pragma once

#include "Editor.h"
#include "HostFeatures.h"

#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <cairo.h>

namespace orvane::lv2::ui {

class X11View : public PortWriter {
public:
    // Null when there is no X display or the window cannot be made.
    static X11View *create(const HostFeatures &features, LV2UI_Write_Function hostWrite, LV2UI_Controller hostController);
    ~X11View() override;
    X11View(const X11View &) = delete;
    X11View &operator=(const X11View &) = delete;

    unsigned long windowId() const { return window; }

    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void *buffer);
    // Handles the pending X events and draws if something changed; 1 once a
    // window of our own was closed.
    int idle();
    int show();
    int hide();
    int resize(int width, int height);
    // A later change of the rate or the scale factor, from the host.
    void setOptions(const LV2_Options_Option *options);

    void write(int32_t port, float value) override;
    void touch(int32_t port, bool grabbed) override;

private:
    X11View(const HostFeatures &features, LV2UI_Write_Function hostWrite, LV2UI_Controller hostController);
    bool open();
    void handle(XEvent &event);
    void sizeChanged(int newWidth, int newHeight);
    void draw();

    HostFeatures host;
    LV2UI_Write_Function writeFunction;
    LV2UI_Controller controller;
    Editor editor;
    Display *display = nullptr;
    Window window = 0;
    Atom deleteWindow = 0;
    cairo_surface_t *surface = nullptr;
    int width = 0, height = 0;
    bool dirty = true;
    bool closed = false;
    Time lastClickTime = 0;
    int lastClickX = -100, lastClickY = -100;
};

} // namespace orvane::lv2::ui
