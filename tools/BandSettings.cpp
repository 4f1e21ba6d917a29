/*
 * Turns band settings, written as a command line option or as a TOML preset, into the caller's
 * BandSetting slots. Both routes look a key up with findKey, refuse a repeat through KeysSeen and
 * then store through storeType or storeNumber, so they take the same keys. The entry functions
 * write straight into the caller's settings: the order of calls decides which value wins, keys not
 * mentioned keep what they held, and a throw part way leaves the earlier keys stored.
 */
#include "BandSettings.h"

#include "NumberText.h"
#include "ToolError.h"

#include <toml++/toml.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::tool {

const char *const bandSettingKeysHelp =
    "type = Peak, LoShelf, HiShelf, LoPass, HiPass, BandPass1, BandPass2, Notch or AllPass; "
    "freq (or frequency_hz) 10 to 20000 Hz and below 0.95 of Nyquist; gain (or gain_db) -20 to 20 dB; "
    "bw (or bandwidth_octaves) 0.001 to 20 octaves, or q instead of bw; the shelves take their width as a Q, "
    "0.001 to 20, given as q or bw";

namespace {

enum class Key { Type, Frequency, Gain, Bandwidth, Q };

struct KeyName {
    std::string_view name;
    Key key;
};

// The short names suit a command line, the long ones a preset file; both are
// accepted in both places.
constexpr KeyName keyNames[] = {
    {"type", Key::Type},           {"freq", Key::Frequency},
    {"frequency_hz", Key::Frequency}, {"gain", Key::Gain},
    {"gain_db", Key::Gain},        {"bw", Key::Bandwidth},
    {"bandwidth_octaves", Key::Bandwidth}, {"q", Key::Q},
};

// One option or table gives each setting once: "freq" beside "frequency_hz"
// would leave the user guessing which one counts, and so would bw beside q.
class KeysSeen {
public:
    // Compares the new key with each one accepted so far and throws before recording a clash.
    // Bandwidth and Q count as one setting here, so bw followed by q is refused although the keys
    // differ. Callers make a fresh KeysSeen per option or table, which leaves a later option free
    // to override an earlier one.
    void add(Key key, const std::string &spelling, const std::string &context) {
        for (const auto &[seenKey, seenSpelling] : seen) {
            const bool width = (key == Key::Bandwidth || key == Key::Q) &&
                               (seenKey == Key::Bandwidth || seenKey == Key::Q);
            if (seenKey == key || width)
                throw ToolError(context + ": '" + spelling + "' repeats '" + seenSpelling + "'" +
                                (seenKey == key ? "" : " (give the bandwidth in octaves or as Q, not both)"));
        }
        seen.emplace_back(key, spelling);
    }

private:
    std::vector<std::pair<Key, std::string>> seen;
};

Key findKey(std::string_view name, const std::string &context) {
    for (const KeyName &entry : keyNames)
        if (entry.name == name)
            return entry.key;
    throw ToolError(context + ": unknown key '" + std::string(name) +
                    "' (expected type, freq, gain, bw or q)");
}

// Values that no band could mean are refused here; those beyond what the
// module takes are checked once the sample rate is known (BandLimits.h).
void storeNumber(BandSetting &band, Key key, double value, const std::string &context) {
    switch (key) {
    case Key::Frequency:
        // A tenth of it travels as a float; it must not vanish on the way.
        if (!(value > 0.0) || !(static_cast<float>(value / 10.0) > 0.0f))
            throw ToolError(context + ": frequency must be greater than 0 Hz");
        band.frequencyHz = value;
        break;
    case Key::Gain:
        band.gainDb = value;
        break;
    case Key::Bandwidth:
        // Written as a negation so that NaN fails too. A bandwidth of 1e-45 is above 0, but its
        // tenth, 1e-46, becomes 0 as a float and is refused.
        if (!(value > 0.0) || !(static_cast<float>(value / 10.0) > 0.0f))
            throw ToolError(context + ": bandwidth must be greater than 0 octaves");
        band.bandwidthOctaves = value;
        band.q.reset(); // a later bandwidth replaces an earlier Q
        break;
    case Key::Q:
        if (!(value > 0.0) || !(static_cast<float>(value) > 0.0f))
            throw ToolError(context + ": q must be greater than 0");
        band.q = value;
        // The mirror of the case above: only one of the two widths stays set, so whichever was
        // stored last decides.
        band.bandwidthOctaves.reset();
        break;
    // Both callers send this key to storeType; the case only completes the switch.
    case Key::Type:
        break;
    }
}

void storeType(BandSetting &band, const std::string &name, const std::string &context) {
    if (name.empty())
        throw ToolError(context + ": band type is empty");
    band.type = name; // checked against the module's own type list once it is loaded
}

// Returns the index counted from 1, so callers subtract 1 for the array. Digits alone are
// accepted: a sign or a space throws.
int parseBandIndex(const std::string &text, const std::string &context) {
    for (char c : text)
        if (c < '0' || c > '9')
            throw ToolError(context + ": band index must be 1 to 5, not '" + text + "'");
    // An empty text passes the loop above and is caught here. The two-digit cap keeps std::stoi
    // within int; 05 still reads as 5, while 12 falls to the range test below.
    if (text.empty() || text.size() > 2)
        throw ToolError(context + ": band index must be 1 to 5, not '" + text + "'");
    const int index = std::stoi(text);
    if (index < 1 || index > equaliserBandCount)
        throw ToolError(context + ": band index must be 1 to 5, not " + text);
    return index;
}

std::string trimmed(const std::string &text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

// Splits at the first colon, then at commas, then each piece at its first equals sign. From
// 2:type=Peak,freq=1000 the index 2 selects settings[1], and two passes of the loop store the type
// and 1000 Hz.
void applyBandOption(EqualiserSettings &settings, const std::string &option) {
    const std::string context = "--band " + option;
    const auto colon = option.find(':');
    if (colon == std::string::npos)
        throw ToolError(context + ": expected N:key=value[,key=value...], e.g. 2:type=Peak,freq=1000,gain=6,bw=1");
    BandSetting &band = settings[parseBandIndex(trimmed(option.substr(0, colon)), context) - 1];

    std::stringstream assignments(option.substr(colon + 1));
    std::string assignment;
    bool any = false;
    KeysSeen seen;
    // std::getline yields no piece for an empty rest or after a trailing comma, so a bare 2:
    // reaches the check on any below, while a doubled comma gives an empty piece and throws.
    while (std::getline(assignments, assignment, ',')) {
        const auto equals = assignment.find('=');
        if (equals == std::string::npos)
            throw ToolError(context + ": expected key=value, not '" + assignment + "'");
        const std::string name = trimmed(assignment.substr(0, equals));
        const std::string value = trimmed(assignment.substr(equals + 1));
        const Key key = findKey(name, context);
        seen.add(key, name, context);
        if (key == Key::Type)
            storeType(band, value, context);
        else
            storeNumber(band, key, parseFiniteNumber(value, context + ": " + name), context);
        any = true;
    }
    if (!any)
        throw ToolError(context + ": no setting given after the band index");
}

void applyPresetFile(EqualiserSettings &settings, const std::string &path) {
    std::error_code status;
    // The error_code overload does not throw; a path that does not exist gives false here and is
    // reported through the parser's own error.
    if (std::filesystem::is_directory(path, status))
        throw ToolError("preset " + path + " is a directory, not a TOML file");
    toml::table preset;
    try {
        preset = toml::parse_file(path);
    } catch (const toml::parse_error &error) {
        const auto &where = error.source().begin;
        if (where.line == 0)
            throw ToolError("preset " + path + ": cannot read: " + std::string(error.description()));
        throw ToolError("preset " + path + ":" + std::to_string(where.line) + ": " +
                        std::string(error.description()));
    }

    auto at = [&path](const toml::node &node) {
        const auto line = node.source().begin.line;
        return "preset " + path + (line > 0 ? ":" + std::to_string(line) : std::string());
    };

    for (const auto &[tableKey, node] : preset) {
        const std::string tableName(tableKey.str());
        const std::string context = at(node);
        // rfind with position 0 matches only at the start, making this a prefix test. A bare band
        // leaves an empty index, which parseBandIndex refuses.
        if (tableName.rfind("band", 0) != 0)
            throw ToolError(context + ": unknown entry '" + tableName + "' (expected tables band1 to band5)");
        const int index = parseBandIndex(tableName.substr(4), context);
        const toml::table *table = node.as_table();
        if (table == nullptr)
            throw ToolError(context + ": '" + tableName + "' must be a table, e.g. [" + tableName + "]");
        BandSetting &band = settings[index - 1];
        KeysSeen seen;
        for (const auto &[key, value] : *table) {
            const std::string keyName(key.str());
            const std::string valueContext = at(value) + ": " + tableName + "." + keyName;
            const Key which = findKey(keyName, at(value));
            seen.add(which, keyName, at(value) + ": " + tableName);
            if (which == Key::Type) {
                const auto *text = value.as_string();
                if (text == nullptr)
                    throw ToolError(valueContext + ": must be a quoted type name, e.g. \"Peak\"");
                storeType(band, text->get(), valueContext);
                continue;
            }
            // TOML keeps integers and floats apart: freq = 1000 is an integer node and freq =
            // 1000.0 a float, so both are tried.
            std::optional<double> number;
            if (const auto *floating = value.as_floating_point())
                number = floating->get();
            else if (const auto *integer = value.as_integer())
                number = static_cast<double>(integer->get());
            if (!number)
                throw ToolError(valueContext + ": must be a number");
            // TOML can spell inf and nan, and these numbers do not pass through parseFiniteNumber.
            // The float limit is there because the value later travels as a float.
            if (!std::isfinite(*number) || std::fabs(*number) > std::numeric_limits<float>::max())
                throw ToolError(valueContext + ": must be a finite number");
            storeNumber(band, which, *number, valueContext);
        }
    }
}

} // namespace orvane::tool
