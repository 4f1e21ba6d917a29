// The few host answers a module needs to build its 22 pins and forward a pin
// status; allocation-free, so it can run inside an allocation count.
#pragma once

#include "host_callback.h"
#include "module_record.h"

#include <cstdint>

struct MinimalHost {
    static inline int32_t pinCount = 22;
    static inline int32_t sampleClock = 0;
    static inline int32_t blockStartClock = 0;
    static inline int32_t statusesSent = 0;
    static inline int32_t lastStatusSent = -1;

    static intptr_t ORVANE_CDECL callback(ModuleRecord *, int32_t opcode, int32_t, int32_t value, void *, float) {
        switch (opcode) {
        case HOST_GET_PIN_COUNT: return pinCount;
        case HOST_GET_SAMPLE_CLOCK: return sampleClock;
        case HOST_GET_BLOCK_START_CLOCK: return blockStartClock;
        case HOST_TRANSMIT_PIN_STATUS:
            ++statusesSent;
            lastStatusSent = value;
            return 0;
        default: return 0;
        }
    }
};
