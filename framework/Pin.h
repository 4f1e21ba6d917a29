// One host pin as the framework keeps it.
#pragma once

#include "pin_descriptor.h"

#include <cstdint>

class ModuleBase;

class Pin {
public:
    Pin() noexcept = default;
    Pin(const Pin &) = delete;
    Pin &operator=(const Pin &) = delete;
    virtual ~Pin() = default; // a pin owns no memory

    // Binds a constructed pin. A stream pin without a variable asks the host for
    // its buffer here, once; other kinds without a variable keep a zero of their
    // width in ownValue, and unknown kinds get no storage at all.
    void setUp(ModuleBase *owner, int32_t pinNumber, int32_t dataKind, void *variable) noexcept;

    // The stream's sample at the host's current sample clock. 0.0 for anything
    // but a stream pin with a buffer and a clock at or after the block start.
    float currentValue() const noexcept;

    bool isSetUp() const noexcept { return owner != nullptr; }

    union OwnValue {
        int16_t choice;
        uint8_t byte;
        float real;
        int32_t integer;
        float *buffer;
    };

    void *valueAddress = nullptr;
    ModuleBase *owner = nullptr; // null until set up
    int32_t pinNumber = 0;
    int32_t status = PIN_STATUS_SETTLED;
    int32_t dataKind = 0;
    OwnValue ownValue{};
};
