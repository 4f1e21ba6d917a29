// The LV2 UI of both plug-ins: one descriptor whose functions reach the
// X11View. The host reports ports with port_event and takes changes through
// its write function, so automation, undo and remote hosts keep working.
#include "X11View.h"

#include <lv2/ui/ui.h>

#include <cstring>

namespace orvane::lv2::ui {

namespace {

constexpr const char *uiUri = "urn:orvane:ui";

X11View *viewOf(LV2UI_Handle handle) { return static_cast<X11View *>(handle); }

LV2UI_Handle instantiate(const LV2UI_Descriptor *, const char *, const char *, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget *widget, const LV2_Feature *const *features) {
    X11View *view = X11View::create(readHostFeatures(features), write, controller);
    if (view == nullptr) return nullptr;
    *widget = reinterpret_cast<LV2UI_Widget>(view->windowId());
    return view;
}

void cleanup(LV2UI_Handle handle) { delete viewOf(handle); }

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void *buffer) {
    viewOf(handle)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle) { return viewOf(handle)->idle(); }
int show(LV2UI_Handle handle) { return viewOf(handle)->show(); }
int hide(LV2UI_Handle handle) { return viewOf(handle)->hide(); }
int resize(LV2UI_Feature_Handle handle, int width, int height) { return viewOf(handle)->resize(width, height); }

// The host reads no option from the UI; it may set the rate and the scale.
uint32_t getOptions(LV2_Handle, LV2_Options_Option *) { return LV2_OPTIONS_ERR_UNKNOWN; }
uint32_t setOptions(LV2_Handle handle, const LV2_Options_Option *options) {
    viewOf(handle)->setOptions(options);
    return LV2_OPTIONS_SUCCESS;
}

const LV2UI_Idle_Interface idleInterface = {idle};
const LV2_Options_Interface optionsInterface = {getOptions, setOptions};
const LV2UI_Show_Interface showInterface = {show, hide};
const LV2UI_Resize resizeInterface = {nullptr, resize};

const void *extensionData(const char *uri) {
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
    if (std::strcmp(uri, LV2_UI__showInterface) == 0) return &showInterface;
    if (std::strcmp(uri, LV2_UI__resize) == 0) return &resizeInterface;
    if (std::strcmp(uri, LV2_OPTIONS__interface) == 0) return &optionsInterface;
    return nullptr;
}

const LV2UI_Descriptor descriptor = {uiUri, instantiate, cleanup, portEvent, extensionData};

} // namespace

} // namespace orvane::lv2::ui

LV2_SYMBOL_EXPORT const LV2UI_Descriptor *lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &orvane::lv2::ui::descriptor : nullptr;
}
