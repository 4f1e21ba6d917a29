// orvane: the equaliser on the command line, driven through its module
// library exactly as a host drives it.
#include "AtomicOutputFile.h"
#include "BandSettings.h"
#include "Demo.h"
#include "NumberText.h"
#include "OrvaneLibrary.h"
#include "Render.h"
#include "Response.h"
#include "ResponseCsv.h"
#include "ResponsePlot.h"
#include "ToolError.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace orvane;
using namespace orvane::tool;

namespace {

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
constexpr const char *demoPresetFileName = "demo-preset.toml";

struct SettingsOptions {
    std::string presetPath;
    std::vector<std::string> bandOptions;
    std::string modulePath;

    void addTo(CLI::App &command) {
        command.add_option("-p,--preset", presetPath, "TOML preset with tables [band1] ... [band5]")
            ->type_name("FILE");
        command.add_option("-b,--band", bandOptions,
                           std::string("Band setting N:key=value[,key=value...], N 1 to 5, repeatable, applied "
                                       "after the preset; ") +
                               bandSettingKeysHelp)
            ->type_name("SETTING");
        command.add_option("--module", modulePath, "Module library to load (default: the one beside this program)")
            ->type_name("PATH");
    }

    EqualiserSettings settings() const {
        EqualiserSettings result;
        if (!presetPath.empty())
            applyPresetFile(result, presetPath);
        for (const std::string &option : bandOptions)
            applyBandOption(result, option);
        return result;
    }

    std::unique_ptr<host::ModuleLibrary> library() const {
        return loadOrvaneLibrary(modulePath.empty() ? host::moduleLibraryBesideExecutable() : modulePath);
    }
};

std::string directoryOfThisProgram() {
    // The module library is built beside the program, so its path names the directory.
    return std::filesystem::path(host::moduleLibraryBesideExecutable()).parent_path().string();
}

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

void printRenderSummary(const std::string &input, const std::string &output, const RenderSummary &summary) {
    const double audioSeconds = static_cast<double>(summary.samplesPerChannel) / summary.sampleRate;
    const double realTime = summary.elapsedSeconds > 0.0 ? audioSeconds / summary.elapsedSeconds : 0.0;
    char factor[32];
    std::snprintf(factor, sizeof factor, "%.0f", realTime);
    std::printf("orvane: rendered %s -> %s (%s): %lld samples x %d channel%s, %s s at %d Hz, in %s s, %sx real time\n",
                input.c_str(), output.c_str(), summary.outputFormat.c_str(),
                static_cast<long long>(summary.samplesPerChannel), summary.channels, summary.channels == 1 ? "" : "s",
                seconds(audioSeconds).c_str(), summary.sampleRate, seconds(summary.elapsedSeconds).c_str(), factor);
    if (summary.clippedSamples > 0)
        std::fprintf(stderr, "orvane: warning: %lld samples beyond full scale were clipped in the output\n",
                     static_cast<long long>(summary.clippedSamples));
}

int runRender(const std::string &input, const std::string &output, const std::string &blockSizeText,
              bool keepFormat, const SettingsOptions &options) {
    RenderRequest request;
    request.inputPath = input;
    request.outputPath = output;
    request.blockSize = static_cast<int32_t>(parseInteger(blockSizeText, "--block-size", 1, 65536));
    request.keepInputFormat = keepFormat;
    request.settings = options.settings();
    const auto library = options.library();
    printRenderSummary(input, output, render(request, *library));
    return 0;
}

int runResponse(const std::string &rateText, const std::string &pointsText, const std::string &csvPath,
                const std::string &plotPath, const SettingsOptions &options) {
    if (csvPath.empty() && plotPath.empty())
        throw ToolError("response: nothing to write; give --csv FILE, --plot FILE or both");
    if (!csvPath.empty() && !plotPath.empty() && sameFile(csvPath, plotPath))
        throw ToolError("response: --csv and --plot name the same file");
    const double sampleRate = parseFiniteNumber(rateText, "--rate");
    if (sampleRate < 1.0 || sampleRate > 768000.0)
        throw ToolError("--rate: " + rateText + " is out of range (expected 1 to 768000 Hz)");
    const int points = static_cast<int>(parseInteger(pointsText, "--points", 2, 100000));
    const EqualiserSettings settings = options.settings();
    const PlotFormat plotFormat = plotPath.empty() ? PlotFormat::Png : plotFormatFor(plotPath);
    const auto library = options.library();

    std::optional<AtomicOutputFile> table, plot;
    if (!csvPath.empty())
        table.emplace(csvPath);
    if (!plotPath.empty())
        plot.emplace(plotPath);

    const ResponseMeasurement response = measureResponse(*library, sampleRate, settings, points);
    if (table)
        writeResponseCsv(response, table->path(), csvPath);
    if (plot)
        plotResponse(response, plot->path(), plotFormat);
    if (table)
        table->commit();
    if (plot)
        plot->commit();

    std::printf("orvane: response at %s Hz, %d frequencies from %s to %s Hz ->%s%s%s%s\n",
                formatNumber(sampleRate).c_str(), points, formatNumber(response.frequenciesHz.front()).c_str(),
                formatNumber(response.frequenciesHz.back()).c_str(), table ? " " : "", csvPath.c_str(),
                plot ? " " : "", plotPath.c_str());
    if (!response.settled)
        std::fprintf(stderr, "orvane: warning: an impulse response was still ringing when the measurement stopped; "
                             "the figures for very narrow low bands are approximate\n");
    return 0;
}

int runDemoCommand(const std::string &outputDirectory, const std::string &presetPath, const std::string &modulePath) {
    DemoRequest request;
    request.outputDirectory = outputDirectory;
    request.presetPath = presetPath.empty() ? directoryOfThisProgram() + "/" + demoPresetFileName : presetPath;
    if (!std::filesystem::exists(request.presetPath))
        throw ToolError("demo preset " + request.presetPath + " not found (pass --preset FILE)");
    const auto library =
        loadOrvaneLibrary(modulePath.empty() ? host::moduleLibraryBesideExecutable() : modulePath);
    const DemoFiles files = runDemo(request, *library);
    auto shown = [](const std::string &path) { return std::filesystem::absolute(path).lexically_normal().string(); };
    printRenderSummary(files.input, files.output, files.render);
    std::printf("orvane: demo preset    %s\n", shown(request.presetPath).c_str());
    std::printf("orvane: demo input     %s\n", shown(files.input).c_str());
    std::printf("orvane: demo output    %s\n", shown(files.output).c_str());
    std::printf("orvane: response plot  %s\n", shown(files.plot).c_str());
    std::printf("orvane: response table %s\n", shown(files.table).c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    CLI::App app{"Runs audio through the Orvane five-band equaliser and measures its response, loading the "
                 "module library as a host does.",
                 "orvane"};
    app.require_subcommand(1);
    app.footer("Examples:\n"
               "  orvane render in.flac out.wav --band 1:type=LoShelf,freq=120,gain=3,bw=1 --band 4:freq=3000,gain=-2\n"
               "  orvane render in.flac out.flac --keep-format --preset my-preset.toml\n"
               "  orvane response --band 3:gain=6,bw=1 --plot response.png --csv response.csv\n"
               "  orvane demo --output-dir orvane-demo\n"
               "Settings left out take the module's pin defaults: 200, 500, 2000, 5000 and 15000 Hz for bands 1 to 5,\n"
               "0 dB, 3 octaves, type Peak. Exit status: 0 done, 1 failed, 2 bad command line.");
    app.set_version_flag("--version", "orvane 1.0");

    SettingsOptions renderSettings, responseSettings;
    std::string input, output, blockSize = "256";
    bool keepFormat = false;
    CLI::App *renderCommand = app.add_subcommand("render", "Filter an audio file (any format libsndfile reads)");
    renderCommand->add_option("input", input, "Audio file to read")->required()->type_name("FILE");
    renderCommand->add_option("output", output, "Audio file to write (32-bit float WAV unless --keep-format)")
        ->required()
        ->type_name("FILE");
    renderCommand->add_option("--block-size", blockSize, "Samples per process call, 1 to 65536")
        ->default_str("256")
        ->type_name("N");
    renderCommand->add_flag("--keep-format", keepFormat, "Write the input's format instead of 32-bit float WAV");
    renderSettings.addTo(*renderCommand);

    std::string rate = "48000", points = "400", csvPath, plotPath;
    CLI::App *responseCommand =
        app.add_subcommand("response", "Measure magnitude and phase from impulses run through the module");
    responseCommand->add_option("--rate", rate, "Sample rate in Hz, 1 to 768000")
        ->default_str("48000")
        ->type_name("HZ");
    responseCommand->add_option("--points", points, "Log-spaced frequencies from 10 Hz to Nyquist, 2 to 100000")
        ->default_str("400")
        ->type_name("N");
    responseCommand->add_option("--csv", csvPath, "Table to write: frequency, then dB and phase per curve")
        ->type_name("FILE");
    responseCommand->add_option("--plot", plotPath, "Plot to write, .png or .svg")->type_name("FILE");
    responseSettings.addTo(*responseCommand);

    std::string demoDirectory = "orvane-demo", demoPreset, demoModule;
    CLI::App *demoCommand = app.add_subcommand(
        "demo", "Synthesise a short phrase, render it through the demo preset and plot the preset's response");
    demoCommand->add_option("-o,--output-dir", demoDirectory, "Directory for the demo's files")
        ->default_str("orvane-demo")
        ->type_name("DIR");
    demoCommand->add_option("-p,--preset", demoPreset, "Preset to use (default: demo-preset.toml beside this program)")
        ->type_name("FILE");
    demoCommand->add_option("--module", demoModule, "Module library to load (default: the one beside this program)")
        ->type_name("PATH");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        if (error.get_exit_code() == 0)
            return app.exit(error); // --help, --version
        std::fprintf(stderr, "orvane: error: %s (see orvane --help)\n", error.what());
        return exitUsage;
    }

    try {
        if (renderCommand->parsed())
            return runRender(input, output, blockSize, keepFormat, renderSettings);
        if (responseCommand->parsed())
            return runResponse(rate, points, csvPath, plotPath, responseSettings);
        return runDemoCommand(demoDirectory, demoPreset, demoModule);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "orvane: error: %s\n", error.what());
        return exitFailure;
    }
}
