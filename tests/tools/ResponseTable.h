// The response command's CSV, read back for checking.
#pragma once

#include <filesystem>
#include <vector>

namespace orvane::tooltest {

struct ResponseRow {
    double frequencyHz = 0.0;
    double overallDb = 0.0;
    double overallPhase = 0.0;
    double bandDb[5] = {};
    double bandPhase[5] = {};
};

// Throws when the header or a row is not what the tool writes.
std::vector<ResponseRow> readResponseTable(const std::filesystem::path &path);

// The row whose frequency is nearest to hz.
const ResponseRow &rowNearest(const std::vector<ResponseRow> &rows, double hz);

} // namespace orvane::tooltest
