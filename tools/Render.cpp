/*
 * Renders a sound file through one equaliser instance per channel and writes the result to a file
 * or standard output. prepare opens the input, picks the output format, builds the instances and
 * checks the automation curves; checkRender stops there after a trial opening of the output, while
 * render goes on to the block loop. Each block is read, given its control values, equalised
 * channel by channel, scaled, observed for warnings, converted and written. The running frame
 * count ties the steps together, as it places each block on the automation's time line. The output
 * counts as complete only once RenderTarget::finish has run.
 */
#include "Render.h"

#include "AtomicOutputFile.h"
#include "Dither.h"
#include "EqualiserHost.h"
#include "NumberText.h"
#include "ProgressBar.h"
#include "SignalWarnings.h"
#include "SoundFile.h"
#include "StandardStreams.h"
#include "ToolError.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace orvane::tool {

namespace {

// Measured in seconds of audio, not of rendering: at 48000 Hz the bar needs an input of at least
// 2,880,000 frames.
constexpr double progressWorthSeconds = 60.0;

// The automated controls of one render: each curve checked against what the
// module takes, then written into every channel's control stream block by block.
class AutomatedStreams {
public:
    // Does all the refusing before any audio is processed, so write needs no error path of its
    // own. With clamp set, a curve that leaves its range adds a note instead of throwing. The
    // streams keep pointers into curves, so that vector must outlive this object and must not be
    // resized meanwhile.
    AutomatedStreams(const std::vector<Automation> &curves, const EqualiserDesign &bands, double rate,
                     int64_t length, bool clamp, LimitNotes &notes)
        : design(bands), sampleRate(rate), totalFrames(length) {
        for (const Automation &curve : curves) {
            const BandDesign &band = design[curve.band()];
            const bool asQ = widthIsQ(band.typeValue);
            const std::string unit = controlUnit(curve.control(), asQ);
            const std::string what = "band " + std::to_string(curve.band() + 1) + ": " +
                                     controlName(curve.control(), asQ) + " automation " + curve.text();
            // An unknown length can show up as zero, a negative count or SF_COUNT_MAX. None of
            // these can place the end of a ramp, so such curves are refused, while curves that
            // don't need the length still work.
            if (curve.needsLength() && (totalFrames <= 0 || totalFrames >= SF_COUNT_MAX))
                throw ToolError(what + ": a ramp over the file needs the input's length, which is unknown");
            if (curve.control() == AutomatedControl::Gain && !usesGain(band.typeValue))
                throw ToolError(what + ": a " + band.typeName + " band takes no gain");
            if (curve.control() == AutomatedControl::Bandwidth && band.q && !asQ)
                throw ToolError(what + ": the band's width is given as q; give it as bw to automate it");
            Stream stream{&curve, staticValue(curve), rangeFor(curve)};
            stream.clamp = clamp;
            // The lowest and highest values the curve takes, with the band's fixed setting handed
            // in as the value to fall back on. Checking these two is enough to judge the whole
            // curve against its range.
            const ValueRange reached = curve.extent(stream.staticValue);
            const bool outside = asDesigned(reached.low) < stream.range.low || asDesigned(reached.high) > stream.range.high;
            if (outside && !clamp)
                throw ToolError(what + " reaches " + formatNumber(reached.low) + " to " + formatNumber(reached.high) +
                                unit + ", outside " + formatNumber(stream.range.low) + " to " +
                                formatNumber(stream.range.high) + unit + "; pass --clamp to limit it");
            if (outside)
                notes.push_back(what + " reaches " + formatNumber(reached.low) + " to " + formatNumber(reached.high) +
                                unit + " and is limited to " + formatNumber(stream.range.low) + " to " +
                                formatNumber(stream.range.high) + unit);
            if (curve.control() == AutomatedControl::Frequency && band.q) {
                // A Q holds its meaning as the frequency moves: the octaves follow.
                const ValueRange limits = bandwidthRange(band.typeValue, band.frequencyHz, sampleRate);
                // The ends are first cut to the allowed frequency range, so a curve reaching 10 to
                // 200 Hz against a lower limit of 20 is checked at 20 and 200. This only reports
                // or refuses; the widths themselves are limited sample by sample in write.
                for (double end : {std::max(reached.low, stream.range.low), std::min(reached.high, stream.range.high)})
                    limitValue(what + ": the bandwidth from q " + formatNumber(*band.q),
                               bandwidthFromQ(band.typeValue, *band.q, asDesigned(end), sampleRate), limits,
                               " octaves", clamp, notes);
                stream.followingWidth = true;
            }
            streams.push_back(stream);
        }
    }

    bool empty() const { return streams.empty(); }

    // Writes the curves' values for frames [first, first + count) into the
    // control streams of every channel's instance.
    void write(std::vector<std::unique_ptr<EqualiserHost>> &hosts, int64_t first, int32_t count) {
        // Must run before the hosts process the same block, because it fills the control buffers
        // they read. render passes a count no larger than the block size the hosts were built
        // with.
        for (const Stream &stream : streams) {
            const Automation &curve = *stream.curve;
            const BandDesign &band = design[curve.band()];
            values.resize(count);
            widths.resize(count);
            for (int32_t i = 0; i < count; ++i) {
                // The position is the absolute frame in the file, not the offset in the block:
                // with first at 4096, i = 10 asks for frame 4106. Restarting from 0 in each block
                // would make the curve repeat.
                double value = curve.valueAt(first + i, sampleRate, totalFrames, stream.staticValue);
                if (stream.clamp)
                    value = std::min(std::max(value, stream.range.low), stream.range.high);
                values[i] = host::controlSample(value);
                // The width is derived from the frequency after clamping, so it belongs to the
                // frequency the module really gets.
                if (stream.followingWidth) {
                    const ValueRange limits = bandwidthRange(band.typeValue, band.frequencyHz, sampleRate);
                    double width = bandwidthFromQ(band.typeValue, *band.q, asDesigned(value), sampleRate);
                    if (stream.clamp)
                        width = std::min(std::max(width, limits.low), limits.high);
                    widths[i] = host::controlSample(width);
                }
            }
            // The values are computed once and copied to each channel's instance, which keeps the
            // channels in step with one another.
            for (auto &host : hosts) {
                const auto &pins = host->pinNumbers().band(curve.band());
                float *target = host->module().buffer(pinOf(pins, curve.control()));
                std::copy(values.begin(), values.end(), target);
                if (stream.followingWidth)
                    std::copy(widths.begin(), widths.end(), host->module().buffer(pins.bandwidth));
            }
        }
    }

private:
    struct Stream {
        const Automation *curve;
        // The band's fixed setting for the automated control, handed to the curve by both extent
        // and valueAt.
        double staticValue;
        ValueRange range;
        bool clamp = false;
        // Set for a frequency curve on a band whose width was given as q; write then drives the
        // bandwidth pin as well as the frequency pin.
        bool followingWidth = false;
    };

    static int32_t pinOf(const EqualiserPins::BandPinNumbers &pins, AutomatedControl control) {
        switch (control) {
        case AutomatedControl::Frequency: return pins.frequency;
        case AutomatedControl::Gain: return pins.gain;
        case AutomatedControl::Bandwidth: return pins.bandwidth;
        }
        // Reached only if control holds none of the three enumerators; the switch has no default.
        return pins.frequency;
    }

    double staticValue(const Automation &curve) const {
        const BandDesign &band = design[curve.band()];
        switch (curve.control()) {
        case AutomatedControl::Frequency: return band.frequencyHz;
        case AutomatedControl::Gain: return band.gainDb;
        case AutomatedControl::Bandwidth: return band.bandwidthOctaves;
        }
        return 0.0;
    }

    ValueRange rangeFor(const Automation &curve) const {
        const BandDesign &band = design[curve.band()];
        switch (curve.control()) {
        case AutomatedControl::Frequency: return frequencyRange(sampleRate);
        case AutomatedControl::Gain: return gainRange();
        case AutomatedControl::Bandwidth: return bandwidthRange(band.typeValue, band.frequencyHz, sampleRate);
        }
        return {};
    }

    const EqualiserDesign &design;
    double sampleRate;
    int64_t totalFrames;
    std::vector<Stream> streams;
    // Scratch space for one block, kept as members so that their capacity is reused from one call
    // of write to the next.
    std::vector<float> values, widths;
};

// Where the rendered file goes: beside its target until complete, or to
// standard output, as it is written where the format streams, else through
// a spool file once complete.
class RenderTarget {
public:
    // Picks one of four routes: a file beside the target, a pipe libsndfile writes itself, a pipe
    // fed through StreamingOutput, or the descriptor from standardOutputTarget. Whichever is
    // taken, sound is filled in at the end, so output() is valid after construction.
    RenderTarget(const std::string &outputPath, const SF_INFO &format) {
        if (!isStandardStream(outputPath)) {
            file.emplace(outputPath);
            sound.emplace(SoundFile::openForWriting(file->path(), format, outputPath));
            return;
        }
        const std::string shown = "standard output";
        // Standard output redirected to a regular file does not take the pipe route, even for a
        // format that could stream.
        if (!isRegularFile(STDOUT_FILENO) && streamsToPipe(format.format)) {
            const int kind = format.format & SF_FORMAT_TYPEMASK;
            if (kind == SF_FORMAT_AU || kind == SF_FORMAT_RAW) {
                // libsndfile writes these into a pipe itself, AU with its "length unknown".
                const int forLibrary = dup(STDOUT_FILENO);
                sound.emplace(SoundFile::openForWriting(forLibrary, format, shown));
            } else {
                pipe.emplace(STDOUT_FILENO);
                sound.emplace(SoundFile::openForWriting(*pipe, format, shown));
            }
            return;
        }
        stream = standardOutputTarget();
        const int forLibrary = dup(stream.descriptor);
        // Without a spool file only the duplicate is needed, so the original is closed and marked
        // -1 to keep the destructor from closing it again. With one, the original stays open
        // because finish reads the finished spool through it after the sound file is closed.
        if (!stream.spooled) {
            ::close(stream.descriptor);
            stream.descriptor = -1;
        }
        sound.emplace(SoundFile::openForWriting(forLibrary, format, shown));
    }
    ~RenderTarget() {
        // The destructor's body runs before the members are destroyed, so sound is reset
        // explicitly to be closed ahead of the descriptor below.
        sound.reset();
        if (stream.descriptor >= 0)
            ::close(stream.descriptor);
    }
    RenderTarget(const RenderTarget &) = delete;
    RenderTarget &operator=(const RenderTarget &) = delete;

    SoundFile &output() { return *sound; }

    void finish() {
        // Closing comes first because libsndfile may still write or update data at that point.
        // Only then can the pipe's error be final and the file be committed or the spool sent. If
        // rendering throws earlier, finish is not reached and nothing is committed.
        sound->close();
        if (pipe && !pipe->error().empty())
            throw ToolError("error writing standard output: " + pipe->error());
        if (file)
            file->commit();
        else if (stream.spooled)
            sendSpooledOutput(stream.descriptor);
    }

private:
    StandardOutputTarget stream;
    std::optional<AtomicOutputFile> file;
    std::optional<StreamingOutput> pipe;
    std::optional<SoundFile> sound; // last: closed before what it writes into
};

// What a render has settled before it writes: the open input, the format
// written, one module instance per channel, and the checked curves.
struct PreparedRender {
    SoundFile input;
    SF_INFO format{};
    std::vector<std::unique_ptr<EqualiserHost>> hosts;
    RenderSummary summary;
    std::optional<AutomatedStreams> automation;
};

// Shared by checkRender and render, so both refuse the same requests with the same messages. It
// creates no output.
PreparedRender prepare(const RenderRequest &request, const host::ModuleLibrary &library) {
    // Tells the reader up front whether some curve depends on the length, as the input may be one
    // whose length isn't known from the start.
    const bool lengthNeeded = std::any_of(request.automation.begin(), request.automation.end(),
                                          [](const Automation &curve) { return curve.needsLength(); });
    PreparedRender prepared{SoundFile::openForReading(request.inputPath, request.raw, lengthNeeded)};
    if (!isStandardStream(request.inputPath) && !isStandardStream(request.outputPath) &&
        sameFile(request.inputPath, request.outputPath))
        throw ToolError("output " + request.outputPath + " is the input file; choose another name");
    std::error_code status;
    // The overload with an error code returns false for a path that does not exist instead of
    // throwing; a new output name is the normal case.
    if (!isStandardStream(request.outputPath) && std::filesystem::is_directory(request.outputPath, status))
        throw ToolError("output " + request.outputPath + " is a directory");
    const SF_INFO &inputInfo = prepared.input.info();
    prepared.format = chooseOutputFormat(inputInfo, request.outputPath, request.output);

    // Each channel gets its own instance because an equaliser carries state from sample to sample,
    // and sharing one would mix the channels' histories.
    for (int channel = 0; channel < inputInfo.channels; ++channel)
        prepared.hosts.push_back(std::make_unique<EqualiserHost>(library, inputInfo.samplerate, request.blockSize,
                                                                 request.settings, request.clamp));
    RenderSummary &summary = prepared.summary;
    summary.channels = inputInfo.channels;
    summary.sampleRate = inputInfo.samplerate;
    summary.outputFormat = describeFormat(prepared.format.format);
    // The instances are built from identical arguments, so the first one speaks for all, and the
    // limit notes aren't repeated per channel.
    summary.design = prepared.hosts.front()->design();
    summary.limitNotes = prepared.hosts.front()->limitNotes();
    // Has to follow the assignment of limitNotes above: the constructor appends its own notes to
    // that list, and a later assignment would discard them.
    prepared.automation.emplace(request.automation, summary.design, inputInfo.samplerate, inputInfo.frames,
                                request.clamp, summary.limitNotes);
    return prepared;
}

} // namespace

void checkRender(const RenderRequest &request, const host::ModuleLibrary &library) {
    // Kept although render prepares again: this run exists for the exceptions it may throw, and
    // its format is needed for the trial below.
    const PreparedRender prepared = prepare(request, library);
    if (isStandardStream(request.outputPath))
        return;
    // The trial file is unnamed or removed, and the target stays as it was.
    AtomicOutputFile trial(request.outputPath);
    // An encoder refuses some rates (Opus) only when opened.
    const int container = prepared.format.format & SF_FORMAT_TYPEMASK;
    if (container == SF_FORMAT_OGG || container == SF_FORMAT_MPEG)
        SoundFile::openForWriting(trial.path(), prepared.format, request.outputPath).close();
}

RenderSummary render(const RenderRequest &request, const host::ModuleLibrary &library) {
    PreparedRender prepared = prepare(request, library);
    // These references point into prepared, which therefore has to stay alive until the render
    // ends.
    SoundFile &input = prepared.input;
    const SF_INFO &inputInfo = input.info();
    const SF_INFO &format = prepared.format;
    const int channels = inputInfo.channels;
    const int32_t blockSize = request.blockSize;
    auto &hosts = prepared.hosts;
    RenderSummary summary = std::move(prepared.summary);
    AutomatedStreams &automation = *prepared.automation;

    RenderTarget target(request.outputPath, format);
    SoundFile &output = target.output();
    // Set before the first frame is written, since the encoder settings can't change once encoding
    // has begun. A negative value means no quality was requested and leaves the encoder's default.
    if (const double quality = encodingQuality(request.output); quality >= 0.0)
        output.setEncodingQuality(quality);
    // Together these two select the path through the loop: bits above 0 means our own quantiser,
    // float output is written as it is, and anything else is converted by libsndfile.
    const int bits = integerBits(format.format);
    const bool floatOutput = isFloatFormat(format.format);
    if (!floatOutput && bits == 0)
        output.clipOnWrite(); // libsndfile converts these subtypes itself
    // One quantiser per channel, each with a different number, 1 for the first channel. The list
    // stays empty when bits is 0.
    std::vector<Quantiser> quantisers;
    for (int channel = 0; channel < channels && bits > 0; ++channel)
        quantisers.emplace_back(bits, request.dither, static_cast<uint32_t>(channel + 1));
    summary.dithered = bits > 0 && request.dither;
    // Decibels to an amplitude factor: 20 dB gives 10, and -6 dB gives about 0.501.
    const double gain = std::pow(10.0, request.gainDb / 20.0);

    const bool lengthKnown = inputInfo.frames > 0 && inputInfo.frames < SF_COUNT_MAX;
    // An unknown length becomes a total of 0, which keeps the bar off even when frames is
    // SF_COUNT_MAX and so passes the length test below.
    ProgressBar progress(lengthKnown ? inputInfo.frames : 0, inputInfo.samplerate,
                         request.showProgress &&
                             static_cast<double>(inputInfo.frames) >= progressWorthSeconds * inputInfo.samplerate);

    SignalWarnings signal;
    std::vector<float> interleaved(static_cast<std::size_t>(blockSize) * channels);
    std::vector<int32_t> integers(bits > 0 ? interleaved.size() : 0);
    std::vector<float> channelSamples(blockSize);
    const auto started = std::chrono::steady_clock::now();
    while (true) {
        // A block may be shorter than blockSize, so everything below works with frames; the loop
        // ends at the first read that returns none.
        const auto frames = static_cast<int32_t>(input.readFrames(interleaved.data(), blockSize));
        if (frames == 0)
            break;
        // summary.frames still counts only the earlier blocks here, which makes it the index of
        // this block's first frame. It must not be advanced before this call and observe below
        // have used it.
        if (!automation.empty())
            automation.write(hosts, summary.frames, frames);
        for (int channel = 0; channel < channels; ++channel) {
            // Picks one channel out of the interleaved block: in stereo, frame 3 of channel 1 sits
            // at 3 * 2 + 1 = 7. The host then works in place, and the second loop puts the result
            // back in the same slots.
            for (int32_t frame = 0; frame < frames; ++frame)
                channelSamples[frame] = interleaved[static_cast<std::size_t>(frame) * channels + channel];
            hosts[channel]->process(channelSamples.data(), channelSamples.data(), frames);
            for (int32_t frame = 0; frame < frames; ++frame)
                interleaved[static_cast<std::size_t>(frame) * channels + channel] = channelSamples[frame];
        }
        const std::size_t count = static_cast<std::size_t>(frames) * channels;
        if (request.gainDb != 0.0)
            for (std::size_t i = 0; i < count; ++i)
                interleaved[i] = static_cast<float>(interleaved[i] * gain);
        // Placed after the gain, so it sees the levels that are written, and before the zeroing
        // below, which would hide non-finite samples from it.
        signal.observe(interleaved.data(), frames, channels, summary.frames);
        // Integer formats have no NaN: the warning says these become silence.
        // The quantiser does it for the widths it rounds; libsndfile's own
        // conversions need it done here.
        if (!floatOutput && bits == 0)
            for (std::size_t i = 0; i < count; ++i)
                if (!std::isfinite(interleaved[i]))
                    interleaved[i] = 0.0f;
        if (bits > 0) {
            int64_t clipped = 0;
            for (std::size_t i = 0; i < count; ++i) {
                bool clippedHere = false;
                // The remainder gives the sample's channel, so each quantiser sees only its own
                // channel, in order.
                integers[i] = quantisers[i % channels].quantise(interleaved[i], clippedHere);
                clipped += clippedHere ? 1 : 0;
            }
            signal.countClipped(clipped);
            output.writeFrames(integers.data(), frames);
        } else {
            if (!floatOutput) {
                int64_t clipped = 0;
                // Only counts; the limiting is left to clipOnWrite. A sample at exactly 1.0 is not
                // counted, and infinities were already set to zero above.
                for (std::size_t i = 0; i < count; ++i)
                    clipped += std::fabs(interleaved[i]) > 1.0f ? 1 : 0;
                signal.countClipped(clipped);
            }
            output.writeFrames(interleaved.data(), frames);
        }
        summary.frames += frames;
        progress.update(summary.frames);
    }
    // Compares against the number of frames really read, so it can only be asked once the loop has
    // ended.
    signal.inputTruncated(input.truncation(summary.frames));
    // Comes before the time is taken, so the elapsed time includes closing the encoder and sending
    // any spooled output.
    target.finish();
    summary.elapsedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    summary.warnings = signal.messages(!floatOutput, inputInfo.samplerate);
    return summary;
}

} // namespace orvane::tool
