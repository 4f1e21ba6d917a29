/*
 * Rewrites one terminal line with carriage returns to show progress, speed and time left. State
 * kept between calls steers it: lastDraw limits how often update reaches draw, and drawn tells
 * clear whether there is anything to wipe.
 */
#include "ProgressBar.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace orvane::tool {

namespace {

constexpr int barWidth = 40;
constexpr auto redrawInterval = std::chrono::milliseconds(100);

} // namespace

// A total of 0, which a caller can pass for an unknown length, leaves the bar inactive, so draw
// never divides by it. Since lastDraw starts at construction, nothing appears in the first 100 ms.
ProgressBar::ProgressBar(int64_t totalWork, double sampleRate, bool enabled)
    : total(totalWork), rate(sampleRate), active(enabled && totalWork > 0 && isatty(STDERR_FILENO) != 0),
      lastDraw(std::chrono::steady_clock::now()), started(lastDraw) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::update(int64_t done) {
    if (!active)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDraw < redrawInterval)
        return;
    lastDraw = now;
    draw(done);
}

void ProgressBar::draw(int64_t done) {
    const double fraction = done >= total ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
    const int filled = static_cast<int>(fraction * barWidth);
    const std::string bar = std::string(filled, '#') + std::string(barWidth - filled, '-');
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double speed = elapsed > 0.0 ? static_cast<double>(done) / rate / elapsed : 0.0;
    // Assumes the average pace so far continues: 10 s spent on 250 of 1000 frames gives 10 * 750 /
    // 250 = 30 s.
    const double left = done > 0 ? elapsed * static_cast<double>(total - done) / static_cast<double>(done) : 0.0;
    const auto seconds = static_cast<long long>(left + 0.5);
    std::fprintf(stderr, "\r[%s] %3d%% %5.0fx real time, %lld:%02lld left ", bar.c_str(),
                 static_cast<int>(fraction * 100.0), speed, seconds / 60, seconds % 60);
    std::fflush(stderr);
    drawn = true;
}

void ProgressBar::clear() {
    if (!drawn)
        return;
    std::fprintf(stderr, "\r%*s\r", barWidth + 40, "");
    std::fflush(stderr);
    drawn = false;
}

} // namespace orvane::tool
