// One call the module made into the host, as the emulator logged it.
#pragma once

#include "module_record.h"

#include <cstdint>

namespace orvane::host {

struct HostCall {
    ModuleRecord *record;
    int32_t opcode;
    int32_t index;
    int32_t value;
    void *pointer;
    float floatValue;
};

} // namespace orvane::host
