#include "Render.h"

#include "AtomicOutputFile.h"
#include "EqualiserHost.h"
#include "OutputFormat.h"
#include "ProgressBar.h"
#include "SoundFile.h"
#include "ToolError.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace orvane::tool {

namespace {

constexpr double progressWorthSeconds = 60.0;

} // namespace

RenderSummary render(const RenderRequest &request, const host::ModuleLibrary &library) {
    SoundFile input = SoundFile::openForReading(request.inputPath);
    if (sameFile(request.inputPath, request.outputPath))
        throw ToolError("output " + request.outputPath + " is the input file; choose another name");
    const SF_INFO &inputInfo = input.info();
    const SF_INFO format = chooseOutputFormat(inputInfo, request.keepInputFormat);
    checkOutputExtension(request.outputPath, format.format, request.keepInputFormat);

    const int channels = inputInfo.channels;
    const int32_t blockSize = request.blockSize;
    std::vector<std::unique_ptr<EqualiserHost>> hosts;
    for (int channel = 0; channel < channels; ++channel)
        hosts.push_back(
            std::make_unique<EqualiserHost>(library, inputInfo.samplerate, blockSize, request.settings));

    AtomicOutputFile outputFile(request.outputPath);
    SoundFile output = SoundFile::openForWriting(outputFile.path(), format, request.outputPath);
    const bool clips = !isFloatFormat(format.format);
    if (clips)
        output.clipOnWrite();

    RenderSummary summary;
    summary.channels = channels;
    summary.sampleRate = inputInfo.samplerate;
    summary.outputFormat = describeFormat(format.format);
    summary.design = hosts.front()->design();

    const bool lengthKnown = inputInfo.frames > 0 && inputInfo.frames < SF_COUNT_MAX;
    ProgressBar progress(lengthKnown ? inputInfo.frames : 0,
                         request.showProgress &&
                             static_cast<double>(inputInfo.frames) >= progressWorthSeconds * inputInfo.samplerate);

    std::vector<float> interleaved(static_cast<std::size_t>(blockSize) * channels);
    std::vector<float> channelSamples(blockSize);
    const auto started = std::chrono::steady_clock::now();
    while (true) {
        const auto frames = static_cast<int32_t>(input.readFrames(interleaved.data(), blockSize));
        if (frames == 0)
            break;
        for (int channel = 0; channel < channels; ++channel) {
            for (int32_t frame = 0; frame < frames; ++frame)
                channelSamples[frame] = interleaved[static_cast<std::size_t>(frame) * channels + channel];
            hosts[channel]->process(channelSamples.data(), channelSamples.data(), frames);
            for (int32_t frame = 0; frame < frames; ++frame)
                interleaved[static_cast<std::size_t>(frame) * channels + channel] = channelSamples[frame];
        }
        if (clips)
            summary.clippedSamples +=
                std::count_if(interleaved.begin(), interleaved.begin() + static_cast<std::ptrdiff_t>(frames) * channels,
                              [](float sample) { return std::fabs(sample) > 1.0f; });
        output.writeFrames(interleaved.data(), frames);
        summary.samplesPerChannel += frames;
        progress.update(summary.samplesPerChannel);
    }
    output.close();
    outputFile.commit();
    summary.elapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return summary;
}

} // namespace orvane::tool
