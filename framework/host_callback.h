/* The host's services: the one function a module may call back into. */
#ifndef ORVANE_FRAMEWORK_HOST_CALLBACK_H
#define ORVANE_FRAMEWORK_HOST_CALLBACK_H

#include "abi.h"

#ifdef __cplusplus
extern "C" {
#endif

struct ModuleRecord;

/* Supplied by the host to makeModule; called only while one of the instance's
 * entries runs, on that entry's thread, never afterwards. The module always
 * passes its own record and 0.0 as the float.
 * The answer is pointer-sized so that HOST_GET_PIN_BUFFER can carry an address
 * on 64-bit hosts; on the 32-bit wire it is an int32. */
typedef intptr_t(ORVANE_CDECL *HostCallback)(struct ModuleRecord *record, int32_t opcode, int32_t index,
                                             int32_t value, void *pointer, float floatValue);

enum {
    /* index pin, value new status, pointer the sample clock as a value, never
     * an address; no answer */
    HOST_TRANSMIT_PIN_STATUS = 0,
    /* answer: the current sample clock */
    HOST_GET_SAMPLE_CLOCK = 3,
    /* index pin; answer: address of that pin's float sample buffer. Asked once
     * per stream pin without a variable, while MODULE_INITIALISE builds the
     * pins, and kept: the buffer must stay valid for every process call until
     * the next initialise or destroy. */
    HOST_GET_PIN_BUFFER = 7,
    /* index pin; answer: sample clock at which the pin's current buffer begins */
    HOST_GET_BLOCK_START_CLOCK = 8,
    /* answer: number of pins the host holds for the instance; 0 or less is none */
    HOST_GET_PIN_COUNT = 14,
    /* the record's processEntry changed (already rewritten when this is
     * called); no answer */
    HOST_SET_PROCESS_FUNCTION = 22
};

#ifdef __cplusplus
}
#endif

#endif
