/* How a module describes one pin to the framework and to the host. */
#ifndef ORVANE_FRAMEWORK_PIN_DESCRIPTOR_H
#define ORVANE_FRAMEWORK_PIN_DESCRIPTOR_H

#include "abi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The host's record for MODULE_DESCRIBE_PIN, written only during that call;
 * the module keeps no pointer to it. The texts are static constants of the
 * module, valid for the library's life, from any thread. variable is a member
 * of the instance, valid until it is destroyed; a stream pin's variable holds
 * the address of a host buffer, which must stay valid for the process calls
 * that read it. */
typedef struct PinDescriptor {
    void *variable; /* module member holding the value, or null: the pin keeps it */
    int32_t direction;
    int32_t dataKind;
    const char *name;
    const char *defaultText;
    const char *choiceList; /* "Label=value,..." for PIN_KIND_CHOICE */
    int32_t flags;
    int32_t reserved;
} PinDescriptor;

enum { PIN_DIRECTION_IN = 0, PIN_DIRECTION_OUT = 1 };

/* Kinds 1, 2, 3 and 7 carry values the framework does not interpret. */
enum {
    PIN_KIND_CHOICE = 0, /* int16 */
    PIN_KIND_BYTE = 4,   /* 8-bit */
    PIN_KIND_STREAM = 5, /* address of the host's float sample buffer */
    PIN_KIND_FLOAT = 6,
    PIN_KIND_INT32 = 8
};

enum {
    PIN_FLAG_REPEATING = 0x8,      /* last descriptor only: extra host pins repeat its kind */
    PIN_FLAG_DESCRIBE_ONLY = 0x400, /* takes no pin ... */
    PIN_FLAG_FORCE_PIN = 0x8000     /* ... unless this is set too */
};

enum { PIN_STATUS_SETTLED = 0, PIN_STATUS_SINGLE_STEP = 1, PIN_STATUS_STREAMING = 2 };

#if ORVANE_WIRE_32
ORVANE_STATIC_ASSERT(offsetof(PinDescriptor, variable) == 0, "PinDescriptor.variable");
ORVANE_STATIC_ASSERT(offsetof(PinDescriptor, direction) == 4, "PinDescriptor.direction");
ORVANE_STATIC_ASSERT(offsetof(PinDescriptor, dataKind) == 8, "PinDescriptor.dataKind");
ORVANE_STATIC_ASSERT(offsetof(PinDescriptor, name) == 12, "PinDescriptor.name");
ORVANE_STATIC_ASSERT(offsetof(PinDescriptor, defaultText) == 16, "PinDescriptor.defaultText");
ORVANE_STATIC_ASSERT(offsetof(PinDescriptor, choiceList) == 20, "PinDescriptor.choiceList");
ORVANE_STATIC_ASSERT(offsetof(PinDescriptor, flags) == 24, "PinDescriptor.flags");
ORVANE_STATIC_ASSERT(offsetof(PinDescriptor, reserved) == 28, "PinDescriptor.reserved");
ORVANE_STATIC_ASSERT(sizeof(PinDescriptor) == 32, "PinDescriptor size");
#endif

#ifdef __cplusplus
}
#endif

#endif
