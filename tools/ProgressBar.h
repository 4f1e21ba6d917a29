// A one-line progress bar on standard error with the speed and the time
// left, redrawn at most a few times a second; silent unless standard error
// is a terminal.
#pragma once

#include <chrono>
#include <cstdint>

namespace orvane::tool {

class ProgressBar {
public:
    // enabled: the caller's judgement that the job is long enough to show.
    // total and done count frames; rate is frames per second of audio.
    ProgressBar(int64_t total, double rate, bool enabled);
    ~ProgressBar(); // clears the line if it was drawn

    void update(int64_t done);

private:
    void draw(int64_t done);
    void clear();

    int64_t total;
    double rate;
    bool active;
    bool drawn = false;
    std::chrono::steady_clock::time_point lastDraw;
    std::chrono::steady_clock::time_point started;
};

} // namespace orvane::tool
