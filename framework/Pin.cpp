#include "Pin.h"

#include "ModuleBase.h"

void Pin::setUp(ModuleBase *newOwner, int32_t newPinNumber, int32_t newDataKind, void *variable) noexcept {
    owner = newOwner;
    pinNumber = newPinNumber;
    dataKind = newDataKind;
    status = PIN_STATUS_SETTLED;
    valueAddress = variable;
    if (variable != nullptr) {
        ownValue = OwnValue{};
        return;
    }
    switch (dataKind) {
    case PIN_KIND_CHOICE: ownValue.choice = 0; break;
    case PIN_KIND_BYTE: ownValue.byte = 0; break;
    case PIN_KIND_STREAM:
        ownValue.buffer = reinterpret_cast<float *>(owner->callHost(HOST_GET_PIN_BUFFER, pinNumber, 0, nullptr));
        break;
    case PIN_KIND_FLOAT: ownValue.real = 0.0f; break;
    case PIN_KIND_INT32: ownValue.integer = 0; break;
    default: return; // kinds the framework does not interpret get no storage
    }
    valueAddress = &ownValue;
}

float Pin::currentValue() const noexcept {
    if (owner == nullptr || dataKind != PIN_KIND_STREAM || valueAddress == nullptr) return 0.0f;
    // Both questions are asked, in this order, every time.
    const auto blockStart = static_cast<int32_t>(owner->callHost(HOST_GET_BLOCK_START_CLOCK, pinNumber, 0, nullptr));
    const auto clock = static_cast<int32_t>(owner->callHost(HOST_GET_SAMPLE_CLOCK, 0, 0, nullptr));
    const float *buffer = *static_cast<float *const *>(valueAddress);
    // The int32 difference, wrapping as the host's clock does: a block that
    // began just before the clock wrapped still finds its sample.
    const auto position = static_cast<int32_t>(static_cast<uint32_t>(clock) - static_cast<uint32_t>(blockStart));
    if (buffer == nullptr || position < 0) return 0.0f;
    return buffer[position];
}
