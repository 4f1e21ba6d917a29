/* Events the host delivers through the record's event entry. */
#ifndef ORVANE_FRAMEWORK_HOST_EVENT_H
#define ORVANE_FRAMEWORK_HOST_EVENT_H

#include "abi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Filled and owned by the host; the module reads the first 20 bytes only, and
 * only during the eventEntry call that passes it, keeping no pointer to it.
 * target is a pin number for EVENT_PIN_STATUS and, for EVENT_CALL_MEMBER, a
 * handle into the module's own table of member calls (never a code address). */
typedef struct HostEvent {
    int32_t param;
    int32_t eventType;
    int32_t intValue;
    uint16_t shortValue;
    uint16_t unread;
    int32_t target;
} HostEvent;

enum { EVENT_PIN_STATUS = 0, EVENT_MESSAGE = 2, EVENT_CALL_MEMBER = 21 };

ORVANE_STATIC_ASSERT(offsetof(HostEvent, param) == 0, "HostEvent.param");
ORVANE_STATIC_ASSERT(offsetof(HostEvent, eventType) == 4, "HostEvent.eventType");
ORVANE_STATIC_ASSERT(offsetof(HostEvent, intValue) == 8, "HostEvent.intValue");
ORVANE_STATIC_ASSERT(offsetof(HostEvent, shortValue) == 12, "HostEvent.shortValue");
ORVANE_STATIC_ASSERT(offsetof(HostEvent, target) == 16, "HostEvent.target");
ORVANE_STATIC_ASSERT(sizeof(HostEvent) == 20, "HostEvent size");

#ifdef __cplusplus
}
#endif

#endif
