// The nine filter types a band can take, numbered as in the Type pins' list.
#pragma once

#include <cstdint>

enum BandType : int16_t {
    LoPass = 0,
    HiPass = 1,
    BandPass1 = 2, // peak gain depends on the bandwidth
    BandPass2 = 3, // 0 dB peak gain
    Notch = 4,
    AllPass = 5,
    Peak = 6,
    LoShelf = 7,
    HiShelf = 8
};
