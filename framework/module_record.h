/* The host-visible record embedded in every module object, the three entry
 * functions it carries, and the process-function reference. */
#ifndef ORVANE_FRAMEWORK_MODULE_RECORD_H
#define ORVANE_FRAMEWORK_MODULE_RECORD_H

#include "abi.h"
#include "host_event.h"

#ifdef __cplusplus
extern "C" {
#endif

struct ModuleRecord;

/* Host -> module opcodes; the host calls it with the record's own address, on
 * any thread, but never overlapping another call into the same instance.
 * The result is pointer-sized because MODULE_GET_PROCESS_REFERENCE answers an
 * address (an int32 on the 32-bit wire). */
typedef intptr_t(ORVANE_CDECL *DispatchEntry)(struct ModuleRecord *record, int32_t opcode, int32_t index,
                                              int32_t value, void *pointer, float floatValue);

/* Filters samples [startOffset, startOffset + sampleCount) of every buffer.
 * moduleObject is the record's moduleObject, not the record. Never allocates.
 * Serialised with the instance's other calls, like the dispatcher; the buffers
 * are the host's and must be valid for the whole call. */
typedef void(ORVANE_CDECL *ProcessEntry)(void *moduleObject, int32_t startOffset, int32_t sampleCount);

/* Delivers one event; the host owns the event, and it is only read, during
 * this call. Serialised with the instance's other calls. */
typedef void(ORVANE_CDECL *EventEntry)(void *moduleObject, const HostEvent *event);

enum { MODULE_RECORD_SIGNATURE = 0x37913770, MODULE_RECORD_REVISION = 1 };

/* Valid from makeModule until MODULE_DESTROY returns; nothing may touch it
 * afterwards. Only installProcessFunction changes it after creation
 * (processEntry), and only within the instance's own calls. */
typedef struct ModuleRecord {
    int32_t recordSignature;
    int32_t recordRevision;
    int32_t hostValue;
    void *moduleObject;
    intptr_t reserved0;
    DispatchEntry dispatchEntry;
    ProcessEntry processEntry;
    EventEntry eventEntry;
    uint8_t reserved1[16];
} ModuleRecord;

/* Names the current process function; its entry always equals processEntry.
 * The instance's own, rewritten only by its own calls, like processEntry. */
typedef struct ProcessFunctionReference {
    ProcessEntry entry;
    int32_t zero[3];
} ProcessFunctionReference;

/* One per instance, valid while the instance lives; it and the reference it
 * points at are rewritten only by that instance's own calls, so another
 * instance's thread never changes them. */
typedef struct ProcessReferenceAnswer {
    int32_t one;
    int32_t referenceSize;
    ProcessFunctionReference *reference;
    int32_t zero;
} ProcessReferenceAnswer;

/* Dispatcher opcodes, compared unsigned; any other value does nothing. */
enum {
    /* builds the pins, asking the host through the callback, and installs the
     * process function */
    MODULE_INITIALISE = 0,
    /* frees the instance; its record and every address it answered are gone
     * on return */
    MODULE_DESTROY = 1,
    MODULE_SET_SAMPLE_RATE = 2,
    MODULE_SET_BLOCK_SIZE = 3,
    /* pointer: the host's PinDescriptor, written only during this call; the
     * texts it receives are static, valid while the library is loaded */
    MODULE_DESCRIBE_PIN = 6,
    MODULE_SIGNAL = 8,
    MODULE_HOST_MESSAGE = 12,
    /* answer: the instance's own ProcessReferenceAnswer, valid until it is
     * destroyed */
    MODULE_GET_PROCESS_REFERENCE = 13
};

#if ORVANE_WIRE_32
ORVANE_STATIC_ASSERT(offsetof(ModuleRecord, recordSignature) == 0, "ModuleRecord.recordSignature");
ORVANE_STATIC_ASSERT(offsetof(ModuleRecord, recordRevision) == 4, "ModuleRecord.recordRevision");
ORVANE_STATIC_ASSERT(offsetof(ModuleRecord, hostValue) == 8, "ModuleRecord.hostValue");
ORVANE_STATIC_ASSERT(offsetof(ModuleRecord, moduleObject) == 12, "ModuleRecord.moduleObject");
ORVANE_STATIC_ASSERT(offsetof(ModuleRecord, reserved0) == 16, "ModuleRecord.reserved0");
ORVANE_STATIC_ASSERT(offsetof(ModuleRecord, dispatchEntry) == 20, "ModuleRecord.dispatchEntry");
ORVANE_STATIC_ASSERT(offsetof(ModuleRecord, processEntry) == 24, "ModuleRecord.processEntry");
ORVANE_STATIC_ASSERT(offsetof(ModuleRecord, eventEntry) == 28, "ModuleRecord.eventEntry");
ORVANE_STATIC_ASSERT(offsetof(ModuleRecord, reserved1) == 32, "ModuleRecord.reserved1");
ORVANE_STATIC_ASSERT(sizeof(ModuleRecord) == 48, "ModuleRecord size");
ORVANE_STATIC_ASSERT(offsetof(ProcessFunctionReference, entry) == 0, "ProcessFunctionReference.entry");
ORVANE_STATIC_ASSERT(offsetof(ProcessFunctionReference, zero) == 4, "ProcessFunctionReference.zero");
ORVANE_STATIC_ASSERT(sizeof(ProcessFunctionReference) == 16, "ProcessFunctionReference size");
ORVANE_STATIC_ASSERT(offsetof(ProcessReferenceAnswer, one) == 0, "ProcessReferenceAnswer.one");
ORVANE_STATIC_ASSERT(offsetof(ProcessReferenceAnswer, referenceSize) == 4, "ProcessReferenceAnswer.referenceSize");
ORVANE_STATIC_ASSERT(offsetof(ProcessReferenceAnswer, reference) == 8, "ProcessReferenceAnswer.reference");
ORVANE_STATIC_ASSERT(offsetof(ProcessReferenceAnswer, zero) == 12, "ProcessReferenceAnswer.zero");
ORVANE_STATIC_ASSERT(sizeof(ProcessReferenceAnswer) == 16, "ProcessReferenceAnswer size");
#endif

#ifdef __cplusplus
}
#endif

#endif
