// The way out of the UI: every change goes through the host, which passes it
// to the plug-in and may record it (automation, undo).
#pragma once

#include <cstdint>

namespace orvane::lv2::ui {

class PortWriter {
public:
    virtual ~PortWriter() = default;
    virtual void write(int32_t port, float value) = 0;
    // Brackets a gesture on a port, where the host offers that.
    virtual void touch(int32_t port, bool grabbed) = 0;
};

} // namespace orvane::lv2::ui
