/* The wire headers are for hosts written in C as much as in C++. This file is
 * compiled as strict C11 into the framework unit tests, so a C++-ism in any of
 * them breaks every build. module_factory.h is left out on purpose: it is the
 * C++ side between a module and the framework's exports (a class, noexcept),
 * which no host includes; ModuleBase.h and Pin.h are C++ classes too. */
#include "abi.h"
#include "exports.h"
#include "host_callback.h"
#include "host_event.h"
#include "module_info.h"
#include "module_record.h"
#include "pin_descriptor.h"

/* Each export must have exactly the type a host looks it up as. */
const GetModulePropertiesFunction orvaneCCheckGetModuleProperties = &getModuleProperties;
const MakeModuleFunction orvaneCCheckMakeModule = &makeModule;

/* Every record laid out by the C compiler; on the 32-bit wire the headers'
 * static asserts check it through the C11 branch of ORVANE_STATIC_ASSERT. */
const size_t orvaneCRecordSizes[] = {sizeof(ModuleInfo),   sizeof(ModuleRecord),
                                     sizeof(ProcessFunctionReference), sizeof(ProcessReferenceAnswer),
                                     sizeof(HostEvent),    sizeof(PinDescriptor)};

static intptr_t ORVANE_CDECL answerNothing(struct ModuleRecord *record, int32_t opcode, int32_t index,
                                           int32_t value, void *pointer, float floatValue) {
    (void)record, (void)opcode, (void)index, (void)value, (void)pointer, (void)floatValue;
    return 0;
}

/* A C host's walk through one instance, so the entry types, opcodes and
 * fields are used the way a host uses them. Never called. */
int32_t orvaneCHostWalk(void) {
    ModuleInfo info = {0};
    if (getModuleProperties(0, &info) != 1 || info.frameworkNumber != MODULE_FRAMEWORK_NUMBER) return 0;
    HostCallback callback = &answerNothing;
    ModuleRecord *record = makeModule(0, 1, callback, 0);
    if (record == NULL || record->recordSignature != MODULE_RECORD_SIGNATURE) return 0;
    PinDescriptor descriptor = {0};
    record->dispatchEntry(record, MODULE_DESCRIBE_PIN, 0, 0, &descriptor, 0.0f);
    record->dispatchEntry(record, MODULE_INITIALISE, 0, 0, NULL, 0.0f);
    const ProcessReferenceAnswer *answer =
        (const ProcessReferenceAnswer *)record->dispatchEntry(record, MODULE_GET_PROCESS_REFERENCE, 0, 0, NULL, 0.0f);
    HostEvent event = {0};
    event.eventType = EVENT_PIN_STATUS;
    event.intValue = PIN_STATUS_STREAMING;
    record->eventEntry(record->moduleObject, &event);
    answer->reference->entry(record->moduleObject, 0, 0);
    record->dispatchEntry(record, MODULE_DESTROY, 0, 0, NULL, 0.0f);
    return descriptor.dataKind == PIN_KIND_STREAM && descriptor.direction == PIN_DIRECTION_IN;
}
