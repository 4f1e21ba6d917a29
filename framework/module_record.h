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

/* Host -> module opcodes; the host calls it with the record's own address.
 * The result is pointer-sized because MODULE_GET_PROCESS_REFERENCE answers an
 * address (an int32 on the 32-bit wire). */
typedef intptr_t(ORVANE_CDECL *DispatchEntry)(struct ModuleRecord *record, int32_t opcode, int32_t index,
                                              int32_t value, void *pointer, float floatValue);

/* Filters samples [startOffset, startOffset + sampleCount) of every buffer.
 * moduleObject is the record's moduleObject, not the record. Never allocates. */
typedef void(ORVANE_CDECL *ProcessEntry)(void *moduleObject, int32_t startOffset, int32_t sampleCount);

/* Delivers one event; the host owns the event and it is only read. */
typedef void(ORVANE_CDECL *EventEntry)(void *moduleObject, const HostEvent *event);

enum { MODULE_RECORD_SIGNATURE = 0x37913770, MODULE_RECORD_REVISION = 1 };

/* Valid from makeModule until MODULE_DESTROY returns. Only installProcessFunction
 * changes it after creation (processEntry). */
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

/* Names the current process function; its entry always equals processEntry. */
typedef struct ProcessFunctionReference {
    ProcessEntry entry;
    int32_t zero[3];
} ProcessFunctionReference;

/* One per instance, valid while the instance lives. */
typedef struct ProcessReferenceAnswer {
    int32_t one;
    int32_t referenceSize;
    ProcessFunctionReference *reference;
    int32_t zero;
} ProcessReferenceAnswer;

/* Dispatcher opcodes, compared unsigned; any other value does nothing. */
enum {
    MODULE_INITIALISE = 0,
    MODULE_DESTROY = 1,
    MODULE_SET_SAMPLE_RATE = 2,
    MODULE_SET_BLOCK_SIZE = 3,
    MODULE_DESCRIBE_PIN = 6,
    MODULE_SIGNAL = 8,
    MODULE_HOST_MESSAGE = 12,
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
