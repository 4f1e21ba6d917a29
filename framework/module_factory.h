// What a module library supplies to the framework's exports: its identity and
// a way to create its one module class. Linked in from the module's own code.
#pragma once

#include "host_callback.h"

#include <cstdint>

class ModuleBase;

struct ModuleIdentity {
    const char *name;  // identifier and display name
    const char *about; // one line for the host's about box
};

extern const ModuleIdentity moduleIdentity;

// Allocates with the global allocator; null when that fails. Never throws.
ModuleBase *createModule(HostCallback callback, int32_t hostValue) noexcept;
