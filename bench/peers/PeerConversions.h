// Orvane's peaking band expressed in each peer's own parameters. The peers
// label their bandwidths in octaves or Q, but none takes Orvane's octaves:
// each conversion goes through Orvane's digital alpha, exactly.
#pragma once

namespace orvane::bench {

struct PeakingBand {
    double frequencyHz;
    double gainDb;
    double bandwidthOctaves;
};

// Orvane's design: w0 = 2π f0 / fs, alpha = sin(w0) · sinh(ln2/2 · octaves · w0 / sin(w0)).
double orvaneAlpha(const PeakingBand &band, double sampleRate);
// The digital quality sin(w0) / (2 · alpha): Calf's q.
double digitalQ(const PeakingBand &band, double sampleRate);
// x42 fil4's bandwidth port: its section has b = 7 · (f0/fs) · bw / sqrt(g),
// Orvane's alpha / A, so bw = alpha / (7 · f0 / fs).
double fil4Bandwidth(const PeakingBand &band, double sampleRate);
// LSP's bell has a gain-dependent quality: q = Q · sqrt((1 + g²) / g) − 1/2.
double lspQuality(const PeakingBand &band, double sampleRate);
// 10^(dB/20): what LSP and Calf take as gain.
double linearGain(double gainDb);

} // namespace orvane::bench
