/*
 * Turns the CSV into one ResponseRow per line, after matching its header against one rebuilt for
 * five bands, and looks up rows by frequency.
 */
#include "ResponseTable.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace orvane::tooltest {

std::vector<ResponseRow> readResponseTable(const std::filesystem::path &path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    std::string expectedHeader = "frequency_hz,overall_db,overall_phase_deg";
    for (int band = 1; band <= 5; ++band)
        expectedHeader += ",band" + std::to_string(band) + "_db,band" + std::to_string(band) + "_phase_deg";
    // A file that could not be opened leaves the line empty and ends here too.
    if (line != expectedHeader)
        throw std::runtime_error("unexpected header: " + line);

    std::vector<ResponseRow> rows;
    while (std::getline(file, line)) {
        std::vector<double> cells;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ','))
            cells.push_back(std::stod(field));
        // Three overall cells and two for each of five bands make 13; the indexing below relies on
        // it, up to 4 + 2 * 4 = 12.
        if (cells.size() != 13)
            throw std::runtime_error("row with " + std::to_string(cells.size()) + " cells: " + line);
        ResponseRow row;
        row.frequencyHz = cells[0];
        row.overallDb = cells[1];
        row.overallPhase = cells[2];
        for (int band = 0; band < 5; ++band) {
            row.bandDb[band] = cells[3 + 2 * band];
            row.bandPhase[band] = cells[4 + 2 * band];
        }
        rows.push_back(row);
    }
    return rows;
}

// Distance is a ratio: 500 and 2000 are equally far from 1000, and the earlier row wins a tie. The
// table must not be empty and must outlive the reference.
const ResponseRow &rowNearest(const std::vector<ResponseRow> &rows, double hz) {
    const ResponseRow *best = &rows.front();
    for (const ResponseRow &row : rows)
        if (std::fabs(std::log(row.frequencyHz / hz)) < std::fabs(std::log(best->frequencyHz / hz)))
            best = &row;
    return *best;
}

} // namespace orvane::tooltest
