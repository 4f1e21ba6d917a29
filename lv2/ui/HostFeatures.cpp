/*
 * Collects what the host hands the UI into one HostFeatures, at start-up and again when options
 * change. readHostFeatures walks the null-ended feature array, keeps the host's own pointers
 * without copying what they point to, and ends by calling applyOptions, which also serves later
 * changes. Options are recognised by mapping URIs through the host's URID map, so without a map
 * they are left unread.
 */
#include "HostFeatures.h"

#include <lv2/atom/atom.h>
#include <lv2/parameters/parameters.h>

#include <cmath>
#include <cstring>

namespace orvane::lv2::ui {

namespace {

// Beyond this a host's scale factor is taken for a mistake.
constexpr double largestScaleFactor = 8.0;

// A number of any of the atom types hosts use for options; NaN otherwise.
double optionNumber(const LV2_Options_Option &option, LV2_URID_Map *map) {
    if (option.value == nullptr) return NAN;
    // Type and size must both match before the pointer is read as that type.
    if (option.type == map->map(map->handle, LV2_ATOM__Float) && option.size == sizeof(float))
        return *static_cast<const float *>(option.value);
    if (option.type == map->map(map->handle, LV2_ATOM__Double) && option.size == sizeof(double))
        return *static_cast<const double *>(option.value);
    if (option.type == map->map(map->handle, LV2_ATOM__Int) && option.size == sizeof(int32_t))
        return *static_cast<const int32_t *>(option.value);
    return NAN;
}

} // namespace

HostFeatures readHostFeatures(const LV2_Feature *const *features) {
    HostFeatures found;
    const LV2_Options_Option *options = nullptr;
    for (const LV2_Feature *const *f = features; f != nullptr && *f != nullptr; ++f) {
        const char *uri = (*f)->URI;
        if (std::strcmp(uri, LV2_UI__parent) == 0) found.parent = (*f)->data;
        else if (std::strcmp(uri, LV2_UI__resize) == 0) found.resize = static_cast<const LV2UI_Resize *>((*f)->data);
        else if (std::strcmp(uri, LV2_UI__touch) == 0) found.touch = static_cast<const LV2UI_Touch *>((*f)->data);
        else if (std::strcmp(uri, LV2_URID__map) == 0) found.map = static_cast<LV2_URID_Map *>((*f)->data);
        else if (std::strcmp(uri, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option *>((*f)->data);
    }
    // Applied only after the loop: the host may list the options before the URID map they need.
    applyOptions(options, found);
    return found;
}

bool applyOptions(const LV2_Options_Option *options, HostFeatures &features) {
    LV2_URID_Map *map = features.map;
    if (map == nullptr || options == nullptr) return false;
    const LV2_URID scaleKey = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID rateKey = map->map(map->handle, LV2_PARAMETERS__sampleRate);
    bool changed = false;
    for (const LV2_Options_Option *o = options; o->key != 0 || o->value != nullptr; ++o) {
        const double value = optionNumber(*o, map);
        // Written as a negation so that the NaN of an unreadable option is skipped too; the second
        // test drops infinity.
        if (!(value > 0.0) || !std::isfinite(value)) continue;
        if (o->key == scaleKey && value <= largestScaleFactor) {
            changed |= value != features.scaleFactor;
            features.scaleFactor = value;
        } else if (o->key == rateKey) {
            // A host that states 48000, the assumed rate, still counts as a change the first time,
            // since the flag turns true.
            changed |= value != features.sampleRate || !features.sampleRateFromHost;
            features.sampleRate = value;
            features.sampleRateFromHost = true;
        }
    }
    return changed;
}

} // namespace orvane::lv2::ui
