// Orvane's module library through the host emulator, exactly as orvane-bench
// times its steady case.
#pragma once

#include "TimedEqualiser.h"

#include "HostedEqualiser.h"

namespace orvane::bench {

class ModuleEqualiser : public TimedEqualiser {
public:
    ModuleEqualiser(const host::ModuleLibrary &library, const EqualiserSetting &setting, uint32_t blockSize)
        : equaliser(library, static_cast<int32_t>(blockSize)) {
        equaliser.setAll(setting);
    }

    const float *process(const float *input, uint32_t count) override {
        equaliser.process(input, static_cast<int32_t>(count));
        return equaliser.output();
    }

private:
    HostedEqualiser equaliser;
};

} // namespace orvane::bench
