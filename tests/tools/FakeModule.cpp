// Libraries that a careless host might take for the equaliser: each build
// gets one flaw, chosen by FAKE_FLAW, and the tool must refuse it.
#include "exports.h"

#include <cstddef>

namespace {

enum Flaw { NoExports = 0, AnswersZero = 1, WrongIdentifier = 2, WrongFrameworkNumber = 3, RefusesToMake = 4 };

constexpr Flaw flaw = static_cast<Flaw>(FAKE_FLAW);

} // namespace

#if FAKE_FLAW != 0
extern "C" {

ORVANE_EXPORT int32_t ORVANE_CDECL getModuleProperties(int32_t moduleIndex, ModuleInfo *info) {
    static const char orvane[] = "Orvane";
    static const char other[] = "Orvano";
    info->frameworkNumber = flaw == WrongFrameworkNumber ? 2231 : MODULE_FRAMEWORK_NUMBER;
    if (moduleIndex != 0 || flaw == AnswersZero)
        return 0;
    info->identifier = flaw == WrongIdentifier ? other : orvane;
    info->displayName = info->identifier;
    info->aboutText = "not the equaliser";
    return 1;
}

ORVANE_EXPORT ModuleRecord *ORVANE_CDECL makeModule(int32_t, int32_t, HostCallback, int32_t) { return nullptr; }
}
#else
extern "C" ORVANE_EXPORT int notAModuleEntry(int value) { return value + static_cast<int>(flaw); }
#endif
