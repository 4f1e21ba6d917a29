// A seeded generator whose sequence is the same on every build and platform
// (the standard distributions are not), so a mix is reproducible from its seed.
#pragma once

#include <cmath>
#include <cstdint>

namespace orvane::comparison {

class Random {
public:
    explicit Random(uint64_t seed) : state(seed) {}

    // splitmix64
    uint64_t next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    // [0, 1), 53 random bits.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double between(double low, double high) { return low + (high - low) * uniform(); }
    // Uniform on a logarithmic scale; both bounds positive.
    double logBetween(double low, double high) { return low * std::pow(high / low, uniform()); }
    // [low, high], both included.
    int32_t integer(int32_t low, int32_t high) {
        const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
        return static_cast<int32_t>(low + static_cast<int64_t>(next() % span));
    }
    bool chance(double probability) { return uniform() < probability; }
    template <class T, size_t N> const T &pick(const T (&values)[N]) {
        return values[static_cast<size_t>(integer(0, static_cast<int32_t>(N) - 1))];
    }

    // An independent generator, e.g. one per band and control.
    Random split() { return Random(next()); }

private:
    uint64_t state;
};

} // namespace orvane::comparison
