// The plug-ins' ports as the UI reads and writes them: the plug-in's own
// table, and names for the type port's values the view deals in.
#pragma once

#include "PluginPorts.h"

namespace orvane::lv2::ui {

constexpr int32_t bandCount = host::equaliserBandCount;

constexpr int32_t loPassType = typePortValue(host::LoPass);
constexpr int32_t peakType = typePortValue(host::Peak);
constexpr int32_t loShelfType = typePortValue(host::LoShelf);
constexpr int32_t hiShelfType = typePortValue(host::HiShelf);

} // namespace orvane::lv2::ui
