/*
 * Fills one output directory with four files: a synthesised input WAV, that WAV rendered through
 * the preset's bands, and a PNG plot and CSV table of the response measured with the same
 * settings. The preset is read first, so a bad one fails before anything is created. The input has
 * to be committed before the render starts, because the render is given it by its final path.
 */
#include "Demo.h"

#include "AtomicOutputFile.h"
#include "BandSettings.h"
#include "DemoSignal.h"
#include "Response.h"
#include "ResponseCsv.h"
#include "ResponsePlot.h"
#include "SoundFile.h"
#include "ToolError.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace orvane::tool {

namespace {

constexpr int responsePoints = 400;

void writeDemoInput(const DemoSignal &signal, const std::string &path) {
    AtomicOutputFile file(path);
    SF_INFO format{};
    format.samplerate = signal.sampleRate;
    format.channels = signal.channels;
    format.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SoundFile sound = SoundFile::openForWriting(file.path(), format, path);
    // libsndfile counts frames, not samples: the 9 second stereo phrase holds 864000 floats, which
    // is 432000 frames.
    sound.writeFrames(signal.interleaved.data(),
                      static_cast<sf_count_t>(signal.interleaved.size() / signal.channels));
    sound.close();
    file.commit();
}

} // namespace

DemoFiles runDemo(const DemoRequest &request, const host::ModuleLibrary &library) {
    EqualiserSettings settings;
    applyPresetFile(settings, request.presetPath);

    std::error_code error;
    // With an error code the call does not throw filesystem_error, so failure reaches the caller
    // as ToolError. A directory that already exists is no error.
    fs::create_directories(request.outputDirectory, error);
    if (error)
        throw ToolError("cannot create directory " + request.outputDirectory + ": " + error.message());
    const fs::path directory(request.outputDirectory);
    DemoFiles files{(directory / "demo-input.wav").string(), (directory / "demo-output.wav").string(),
                    (directory / "demo-response.png").string(), (directory / "demo-response.csv").string()};

    const DemoSignal signal = synthesiseDemoPhrase();
    writeDemoInput(signal, files.input);

    RenderRequest render;
    render.inputPath = files.input;
    render.outputPath = files.output;
    render.settings = settings;
    files.render = orvane::tool::render(render, library);

    const ResponseMeasurement response = measureResponse(library, signal.sampleRate, settings, responsePoints);
    AtomicOutputFile plot(files.plot);
    AtomicOutputFile table(files.table);
    plotResponse(response, plot.path(), PlotFormat::Png);
    writeResponseCsv(response, table.path(), files.table);
    // Both files are complete before either is committed, so a failure in the plot or the table
    // leaves neither under its final name.
    plot.commit();
    table.commit();
    return files;
}

} // namespace orvane::tool
