// orvane: the equaliser on the command line, driven through its module
// library exactly as a host drives it.
#include "AtomicOutputFile.h"
#include "Automation.h"
#include "BandSettings.h"
#include "BatchRender.h"
#include "Demo.h"
#include "NumberText.h"
#include "OrvaneLibrary.h"
#include "OrvaneVersion.h"
#include "RawInput.h"
#include "Render.h"
#include "RenderReport.h"
#include "Response.h"
#include "ResponseCsv.h"
#include "ResponseJson.h"
#include "ResponsePlot.h"
#include "ResponseText.h"
#include "StandardStreams.h"
#include "ToolError.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace orvane;
using namespace orvane::tool;

namespace {

// The two non-zero exit statuses: main returns 2 for a command line wrong in itself and 1 for a
// failure while carrying it out. Scripts can tell the two apart, and the help footer documents
// both.
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
constexpr const char *demoPresetFileName = "demo-preset.toml";

// Option values read from the command line alone are usage errors when wrong.
template <typename Read>
auto fromCommandLine(Read read) {
    // A plain ToolError becomes a UsageError with the same text, so main ends with status 2
    // instead of 1. The UsageError handler has to come first, because a UsageError is also a
    // ToolError. Exceptions of other types pass through untouched.
    try {
        return read();
    } catch (const UsageError &) {
        throw;
    } catch (const ToolError &error) {
        throw UsageError(error.what());
    }
}

// The options render and response share. addTo hands CLI11 references to these members, so the
// object must stay in place from addTo until parsing is over; settings() and library() make sense
// only after that.
struct SettingsOptions {
    std::string presetPath;
    std::vector<std::string> bandOptions;
    std::string modulePath;
    bool clamp = false;

    void addTo(CLI::App &command) {
        command.add_option("-p,--preset", presetPath, "TOML preset with tables [band1] ... [band5]")
            ->type_name("FILE");
        // Each occurrence appends to the vector, so the settings keep their command-line order,
        // which is the order settings() applies them in.
        command.add_option("-b,--band", bandOptions,
                           std::string("Band setting N:key=value[,key=value...], N 1 to 5, repeatable, applied "
                                       "after the preset; ") +
                               bandSettingKeysHelp)
            ->type_name("SETTING");
        command.add_flag("--clamp", clamp,
                         "Limit values outside what the module takes to its range and report each one, instead of "
                         "refusing them");
        command.add_option("--module", modulePath, "Module library to load (default: the one beside this program)")
            ->type_name("PATH");
    }

    // The preset goes in first and the --band options over it, left to right. The preset is read
    // outside fromCommandLine on purpose: a fault in the file gives exit status 1, while a fault
    // in a --band value gives 2.
    EqualiserSettings settings() const {
        EqualiserSettings result;
        if (!presetPath.empty())
            applyPresetFile(result, presetPath);
        fromCommandLine([&] {
            for (const std::string &option : bandOptions)
                applyBandOption(result, option);
            return 0;
        });
        return result;
    }

    // Loads the module named by --module, or the one beside the program when none was named. The
    // caller owns the result and must keep it for as long as anything renders or measures through
    // it.
    std::unique_ptr<host::ModuleLibrary> library() const {
        return loadOrvaneLibrary(modulePath.empty() ? host::moduleLibraryBesideExecutable() : modulePath);
    }
};

// Numbers are held as text here and parsed in runRender, so a bad value is reported through
// UsageError in the tool's own words. An empty string means the option was not given, and the
// defaults shown are parsed like any typed value.
struct RenderOptions {
    std::vector<std::string> files;
    std::string outputDirectory;
    std::string blockSize = "256";
    std::string gain = "0";
    std::string jobs;
    std::vector<std::string> automation;
    OutputRequest output;
    std::string rawRate, rawChannels, rawEncoding, rawBits, rawEndian;
    bool noDither = false;
    bool strict = false;
    bool quiet = false;
    SettingsOptions settings;
};

std::string directoryOfThisProgram() {
    // The module library is built beside the program, so its path names the directory.
    return std::filesystem::path(host::moduleLibraryBesideExecutable()).parent_path().string();
}

// Notes go to standard error because standard output may be carrying a CSV or JSON table.
void printNotes(const LimitNotes &notes) {
    for (const std::string &note : notes)
        std::fprintf(stderr, "orvane: note: %s\n", note.c_str());
}

// Where each input of a batch goes: DIR/its own name, with the extension of
// --format when one is given.
std::string batchOutput(const std::string &input, const RenderOptions &options) {
    // Only the file name is kept, so a/take.wav and b/take.wav both map to DIR/take.wav; runRender
    // refuses such a pair. With --format flac the last extension is replaced, which gives
    // DIR/take.flac.
    std::filesystem::path name = std::filesystem::path(input).filename();
    if (!options.output.formatName.empty())
        name.replace_extension("." + options.output.formatName);
    return (std::filesystem::path(options.outputDirectory) / name).string();
}

// One value per control: a curve replaces a band's own value, so the two
// may not both be given, and two curves may not drive one control. An LFO
// swings around the band's own value, which is then meant to be given.
void refuseControlsGivenTwice(const std::vector<Automation> &curves, const std::vector<std::string> &bandOptions) {
    // Only the --band options are applied to this empty set, so a value that comes from the preset
    // does not count as given and a curve may replace it without complaint.
    EqualiserSettings given;
    for (const std::string &option : bandOptions)
        applyBandOption(given, option);
    for (std::size_t a = 0; a < curves.size(); ++a) {
        const Automation &curve = curves[a];
        // Bands count from 0 in the code and from 1 on the command line, hence the + 1 in the name
        // shown to the user.
        const std::string key = std::to_string(curve.band() + 1) + ":" + controlName(curve.control());
        // Comparing with the earlier curves alone looks at each pair once. Two curves clash when
        // both band and control match, so 3:freq and 3:gain may stand together.
        for (std::size_t b = 0; b < a; ++b)
            if (curves[b].band() == curve.band() && curves[b].control() == curve.control())
                throw UsageError("--automate " + curve.text() + " and --automate " + curves[b].text() +
                                 " both drive " + key + "; give one curve per control");
        const BandSetting &band = given[curve.band()];
        // Bandwidth can be given as octaves or as q, and either one counts. So --band 3:q=1.4
        // clashes with a from-to curve on the bandwidth of band 3, while --band 3:gain=4 does not.
        const bool alsoGiven = curve.control() == AutomatedControl::Frequency ? band.frequencyHz.has_value()
                               : curve.control() == AutomatedControl::Gain    ? band.gainDb.has_value()
                                                                              : band.bandwidthOctaves || band.q;
        // usesBandValue lets through the curves that swing around the band's own value: --band
        // 2:gain=3 with --automate 2:gain=lfo:0.5Hz:+-6 is accepted, but with a curve that
        // replaces the gain it is refused.
        if (alsoGiven && !curve.usesBandValue())
            throw UsageError("--band gives " + key + " a value and --automate " + curve.text() +
                             " replaces it with a curve; give one of them");
    }
}


// Works from cheap checks to costly ones: the shape of the command line, then option values, then
// the preset and breakpoint files, then the module, and only then audio. A mistake in an option is
// therefore reported before anything is loaded or written. Returns the exit status; failures that
// stop the run are thrown.
int runRender(const RenderOptions &options) {
    // Holds the one input and output pair of a single render and stays empty for a batch, whose
    // targets are worked out further down.
    std::vector<std::pair<std::string, std::string>> jobs;
    if (options.outputDirectory.empty()) {
        if (options.files.size() != 2)
            throw UsageError("render: give INPUT OUTPUT, or several inputs with --output-dir DIR");
        jobs.emplace_back(options.files[0], options.files[1]);
    } else {
        for (const std::string &input : options.files)
            if (isStandardStream(input))
                throw UsageError("render: standard input has no name to write under in --output-dir");
    }
    if (options.output.keepInputFormat && !options.output.formatName.empty())
        throw UsageError("--keep-format and --format both say what to write; give one");
    const bool batch = !options.outputDirectory.empty();
    // The batch test must come first, since jobs is empty in a batch and front() would then have
    // no element to return.
    if (!batch && isStandardStream(jobs.front().second) && isatty(STDOUT_FILENO) != 0)
        throw UsageError("render: standard output is a terminal, not a place for audio; redirect it or name a file");

    RenderRequest request;
    // Everything in this block depends on the command line alone, so a failure here ends with
    // status 2. Curves are only parsed at this point; the breakpoint files they name are read
    // later, outside the block, so that a bad file ends with status 1.
    fromCommandLine([&] {
        request.blockSize = static_cast<int32_t>(parseInteger(options.blockSize, "--block-size", 1, 65536));
        request.gainDb = parseFiniteNumber(options.gain, "--gain");
        checkOutputRequest(options.output);
        request.raw = parseRawInput(options.rawRate, options.rawChannels, options.rawEncoding, options.rawBits,
                                    options.rawEndian);
        for (const std::string &curve : options.automation)
            request.automation.push_back(Automation::parse(curve));
        refuseControlsGivenTwice(request.automation, options.settings.bandOptions);
        return 0;
    });
    // A given --jobs is checked even for a single render, which does not use the count, so an
    // out-of-range value such as 0 is refused either way.
    const unsigned jobCount = options.jobs.empty() ? defaultJobs()
                                                   : fromCommandLine([&] {
                                                         return static_cast<unsigned>(
                                                             parseInteger(options.jobs, "--jobs", 1, 1024));
                                                     });
    request.output = options.output;
    request.dither = !options.noDither;
    request.clamp = options.settings.clamp;
    // Progress is shown for a single render only, and --quiet turns it off there too.
    request.showProgress = !options.quiet && !batch;
    request.settings = options.settings.settings();
    // The curves are read before the module is loaded and before any output is begun, so an
    // unreadable breakpoint file stops the run early. In a batch the one request, with its curves
    // already read, serves all the inputs.
    for (Automation &curve : request.automation)
        curve.readBreakpointFile();
    const auto library = options.settings.library();

    if (!batch) {
        request.inputPath = jobs.front().first;
        request.outputPath = jobs.front().second;
        const RenderSummary summary = render(request, *library);
        // The report goes to standard error because standard output may be the audio itself.
        std::fputs(renderReport(request.inputPath, request.outputPath, summary, request.automation, options.quiet).c_str(),
                   stderr);
        // Under --strict a warning changes the exit status but does not stop the render: by now
        // render has returned and the report is printed.
        if (options.strict && !summary.warnings.empty()) {
            std::fprintf(stderr, "orvane: error: --strict: %s raised %s\n",
                         shownPath(request.inputPath, "standard input").c_str(),
                         plural(static_cast<long long>(summary.warnings.size()), "warning").c_str());
            return exitFailure;
        }
        return 0;
    }
    std::error_code error;
    // The overload taking an error code returns false for a missing path instead of throwing, so a
    // missing directory and a plain file get the same message. The directory is not created here.
    if (!std::filesystem::is_directory(options.outputDirectory, error))
        throw ToolError("--output-dir " + options.outputDirectory + " is not a directory");
    std::vector<BatchItem> items;
    // Targets already claimed, in resolved form, so that two spellings of one path compare equal.
    // With in/a.wav and in/a.flac and --format flac, both become DIR/a.flac and the second insert
    // fails. The loop finishes before rendering starts, so a clash stops the batch before its
    // first file.
    std::set<std::string> targets;
    for (const std::string &input : options.files) {
        const std::string output = batchOutput(input, options);
        if (!targets.insert(std::filesystem::weakly_canonical(output, error).string()).second)
            throw ToolError("two inputs would both be written to " + output);
        items.push_back({input, output});
    }
    const BatchOptions batchOptions{jobCount, options.strict, options.quiet};
    // Any count above zero becomes status 1; the count itself is not passed on, as an exit status
    // cannot hold large numbers and 2 already means a usage error.
    return renderBatch(items, request, batchOptions, *library) > 0 ? exitFailure : 0;
}

struct ResponseOptions {
    std::string rate = "48000", points = "400", csvPath, plotPath, jsonPath;
    SettingsOptions settings;
};

// A file written only when complete, or standard output for "-".
void writeTextOutput(const std::string &path, const std::function<void(std::ostream &)> &write) {
    // Standard output is flushed before its state is tested, because text still in the buffer has
    // not yet met a full disk or a closed pipe.
    if (isStandardStream(path)) {
        write(std::cout);
        std::cout.flush();
        if (!std::cout)
            throw ToolError("error writing standard output");
        return;
    }
    AtomicOutputFile file(path);
    {
        // The stream has its own block so that it is closed and gone before commit. close() writes
        // out the last buffered bytes and records a failure in the stream, which is why the state
        // is tested again after it. A throw on the way skips commit.
        std::ofstream stream(file.path(), std::ios::binary | std::ios::trunc);
        if (!stream)
            throw ToolError("cannot write " + path);
        write(stream);
        stream.close();
        if (!stream)
            throw ToolError("error writing " + path);
    }
    file.commit();
}

// Validates the output names and numbers, reads the settings, loads the module, measures once for
// all the outputs, and then writes them. With no output named it prints a table instead. The
// measurement's limits are reported as notes and warnings, which leave the exit status at 0.
int runResponse(const ResponseOptions &options) {
    const std::vector<std::string> named{options.csvPath, options.plotPath, options.jsonPath};
    // Two documents written to one stream would run together with nothing to part them, so at most
    // one path may be standard output.
    int toStdout = 0;
    for (const std::string &path : named)
        toStdout += isStandardStream(path) ? 1 : 0;
    if (toStdout > 1)
        throw UsageError("response: only one of --csv, --json can be written to standard output");
    if (isStandardStream(options.plotPath))
        throw UsageError("response: --plot needs a file name (.png or .svg)");
    // Each pair of names is compared once. Empty names are options not given and must not count as
    // equal to each other.
    for (std::size_t a = 0; a < named.size(); ++a)
        for (std::size_t b = a + 1; b < named.size(); ++b)
            if (!named[a].empty() && !named[b].empty() && !isStandardStream(named[a]) && sameFile(named[a], named[b]))
                throw UsageError("response: two outputs name the same file " + named[b]);
    const double sampleRate = fromCommandLine([&] { return parseFiniteNumber(options.rate, "--rate"); });
    if (sampleRate < 1.0 || sampleRate > 768000.0)
        throw UsageError("--rate: " + options.rate + " is out of range (expected 1 to 768000 Hz)");
    const int points =
        fromCommandLine([&] { return static_cast<int>(parseInteger(options.points, "--points", 2, 100000)); });
    const EqualiserSettings settings = options.settings.settings();
    // Settled from the file name before the module is loaded, so the choice does not wait for the
    // measurement. Png is only a filler when there is no plot, since the value is used solely
    // where a plot file exists.
    const PlotFormat plotFormat = options.plotPath.empty() ? PlotFormat::Png : plotFormatFor(options.plotPath);
    const auto library = options.settings.library();
    // True when none of the three outputs was named; the table then goes to the terminal and
    // --points has no effect on it.
    const bool glance = named == std::vector<std::string>{"", "", ""};

    // Opened before the measurement, so a plot path that cannot be used fails before the work is
    // done. It is committed only after plotResponse returns; if anything throws before that,
    // commit is never reached.
    std::optional<AtomicOutputFile> plot;
    if (!options.plotPath.empty())
        plot.emplace(options.plotPath);

    LimitNotes notes;
    ResponseMeasurement response;
    if (glance) {
        // The glance rows sit at octaves and at the bands' own frequencies,
        // which are known once the settings meet the module.
        const ResponseMeasurement probe = measureResponseAt(*library, sampleRate,
                                                            settings, {sampleRate / 4.0}, options.settings.clamp, &notes);
        // The first measurement needs just one frequency, a quarter of the sample rate (12000 Hz
        // at 48000), because only its design is wanted. It collects the notes; this second one
        // gets no list, or the same limits would be reported twice.
        response = measureResponseAt(*library, sampleRate, settings, glanceFrequencies(sampleRate, probe.design),
                                     options.settings.clamp);
    } else {
        response = measureResponse(*library, sampleRate, settings, points, options.settings.clamp, &notes);
    }
    printNotes(notes);
    if (!options.csvPath.empty())
        writeTextOutput(options.csvPath, [&](std::ostream &s) { writeResponseCsv(response, s); });
    if (!options.jsonPath.empty())
        writeTextOutput(options.jsonPath, [&](std::ostream &s) { writeResponseJson(response, s); });
    if (plot) {
        plotResponse(response, plot->path(), plotFormat);
        plot->commit();
    }
    // The table is the result and goes to standard output. The line in the other branch is only a
    // remark about files written, and goes to standard error so that a CSV or JSON on standard
    // output stays unbroken.
    if (glance) {
        writeResponseText(response, std::cout);
    } else {
        std::string written;
        for (const std::string &path : named)
            if (!path.empty())
                written += " " + shownPath(path, "standard output");
        std::fprintf(stderr, "orvane: response at %s Hz, %d frequencies from %s to %s Hz ->%s\n",
                     formatNumber(sampleRate).c_str(), points, formatNumber(response.frequenciesHz.front()).c_str(),
                     formatNumber(response.frequenciesHz.back()).c_str(), written.c_str());
    }
    if (!response.settled)
        std::fprintf(stderr, "orvane: warning: an impulse response was still ringing when the measurement stopped; "
                             "the figures for very narrow low bands are approximate\n");
    return 0;
}

// Fills in the default preset and module, runs the demo and lists where its files went. Nothing
// here throws a UsageError itself, so a missing preset ends with status 1 even when it was named
// with --preset.
int runDemoCommand(const std::string &outputDirectory, const std::string &presetPath, const std::string &modulePath) {
    DemoRequest request;
    request.outputDirectory = outputDirectory;
    request.presetPath = presetPath.empty() ? directoryOfThisProgram() + "/" + demoPresetFileName : presetPath;
    if (!std::filesystem::exists(request.presetPath))
        throw ToolError("demo preset " + request.presetPath + " not found (pass --preset FILE)");
    const auto library =
        loadOrvaneLibrary(modulePath.empty() ? host::moduleLibraryBesideExecutable() : modulePath);
    const DemoFiles files = runDemo(request, *library);
    // Makes a path absolute and removes . and .. by text alone: from /home/me, ./orvane-demo/x.wav
    // is shown as /home/me/orvane-demo/x.wav. Symbolic links are left as they are.
    auto shown = [](const std::string &path) { return std::filesystem::absolute(path).lexically_normal().string(); };
    std::fputs(renderSummaryText(files.input, files.output, files.render).c_str(), stderr);
    std::printf("orvane: demo preset    %s\n", shown(request.presetPath).c_str());
    std::printf("orvane: demo input     %s\n", shown(files.input).c_str());
    std::printf("orvane: demo output    %s\n", shown(files.output).c_str());
    std::printf("orvane: response plot  %s\n", shown(files.plot).c_str());
    std::printf("orvane: response table %s\n", shown(files.table).c_str());
    return 0;
}

} // namespace

// Describes the commands to CLI11, parses, and hands over to the run function of the command that
// was chosen. The option structures are locals of main because CLI11 writes into them through
// references during the parse. Exceptions derived from std::exception that the run functions throw
// end here as one line and an exit status.
int main(int argc, char **argv) {
    CLI::App app{"Runs audio through the Orvane five-band equaliser and measures its response, loading the "
                 "module library as a host does.",
                 "orvane"};
    // Exactly one command must be given. The last return in the dispatch below relies on this:
    // when it is not help, render or response, it can only be demo.
    app.require_subcommand(1);
    app.footer("Examples:\n"
               "  orvane render in.flac out.wav --band 1:type=LoShelf,freq=120,gain=3,bw=1 --band 4:freq=3000,gain=-2\n"
               "  orvane render in.flac out.flac --keep-format --preset my-preset.toml\n"
               "  sox in.mp3 -t wav - | orvane render - - --format flac --bits 16 --band 3:gain=4,q=1.4 > out.flac\n"
               "  orvane render *.wav --output-dir eq --bits 24 --gain -1 --strict --jobs 4\n"
               "  orvane render - - --rate 44100 --channels 2 --encoding signed-integer --format au < in.raw | play -\n"
               "  orvane render in.wav out.opus --quality 6\n"
               "  orvane render in.wav sweep.wav --automate 3:freq=200..4000:exp --automate 2:gain=lfo:0.5Hz:+-6\n"
               "  orvane response --band 3:gain=6,bw=1                 (a table on the terminal)\n"
               "  orvane response --band 3:gain=6,bw=1 --plot response.png --csv response.csv --json -\n"
               "  orvane demo --output-dir orvane-demo\n"
               "Settings left out take the module's pin defaults: 200, 500, 2000, 5000 and 15000 Hz for bands 1 to 5,\n"
               "0 dB, 3 octaves, type Peak. Exit status: 0 done, 1 failed (or warned, with --strict; in a batch, any\n"
               "input failed), 2 bad command line (an unknown option, or a value wrong on its own).\n"
               "More on a command: orvane help COMMAND.");
    app.set_version_flag("--version", "orvane " ORVANE_VERSION);

    RenderOptions render;
    CLI::App *renderCommand = app.add_subcommand("render", "Filter audio files (any format libsndfile reads)");
    renderCommand->add_option("files", render.files,
                              "INPUT OUTPUT, or INPUT... with --output-dir; '-' is standard input or output")
        ->required()
        ->type_name("FILE");
    renderCommand->add_option("--output-dir", render.outputDirectory,
                              "Render every input into DIR under its own name")
        ->type_name("DIR");
    renderCommand->add_option("--format", render.output.formatName,
                              std::string("Output container: ") + outputFormatNames +
                                  " (default: from the output's extension)")
        ->type_name("NAME");
    renderCommand->add_option("--bits", render.output.bits,
                              "Output samples: 16, 24, 32 or float (default: float; 24 for FLAC)")
        ->type_name("BITS");
    renderCommand->add_flag("--keep-format", render.output.keepInputFormat,
                            "Write the input's container and sample format");
    renderCommand->add_flag("--no-dither", render.noDither,
                            "Round to integers without the default TPDF dither");
    renderCommand->add_option("--gain", render.gain, "Output gain in dB, after the equaliser")->type_name("DB");
    renderCommand->add_option("--automate", render.automation,
                              "Band control as a curve in time: N:key=FROM..TO[:exp], N:key=lfo:RATEHz:+-DEPTH or "
                              "N:key=FILE.csv (seconds,value); key freq, gain or bw; repeatable")
        ->type_name("CURVE");
    renderCommand->add_flag("--strict", render.strict, "Exit with status 1 when a warning was given");
    renderCommand->add_option("--quality", render.output.quality,
                              "Encoding quality of ogg, opus and mp3, 0 (smallest) to 10 (best)")
        ->type_name("Q");
    renderCommand->add_option("-j,--jobs", render.jobs, "Files rendered at once with --output-dir (default: the "
                                                        "machine's cores); the output is the same as one at a time")
        ->type_name("N");
    renderCommand->add_flag("-q,--quiet", render.quiet, "Print only warnings and errors");
    renderCommand->add_option("--rate", render.rawRate, "Headerless input: its sample rate in Hz")->type_name("HZ");
    renderCommand->add_option("--channels", render.rawChannels, "Headerless input: its channel count")
        ->type_name("N");
    renderCommand->add_option("--encoding", render.rawEncoding,
                              std::string("Headerless input: its encoding, ") + rawEncodingNames)
        ->type_name("NAME");
    renderCommand->add_option("--input-bits", render.rawBits,
                              "Headerless input: bits per sample (default 16 signed, 32 floating-point, 8 otherwise)")
        ->type_name("BITS");
    renderCommand->add_option("--endian", render.rawEndian, "Headerless input: little (default) or big")
        ->type_name("ORDER");
    // default_str sets only the text shown in the help. The value really used is the initialiser
    // in RenderOptions, so the two must be changed together; the same holds for --rate and
    // --points of response.
    renderCommand->add_option("--block-size", render.blockSize, "Frames per process call, 1 to 65536")
        ->default_str("256")
        ->type_name("N");
    render.settings.addTo(*renderCommand);

    ResponseOptions response;
    CLI::App *responseCommand = app.add_subcommand(
        "response", "Measure magnitude and phase from impulses run through the module; without --csv, --json or "
                    "--plot, print a table");
    responseCommand->add_option("--rate", response.rate, "Sample rate in Hz, 1 to 768000")
        ->default_str("48000")
        ->type_name("HZ");
    responseCommand->add_option("--points", response.points, "Log-spaced frequencies from 10 Hz to Nyquist, 2 to 100000")
        ->default_str("400")
        ->type_name("N");
    responseCommand->add_option("--csv", response.csvPath, "Table to write ('-': standard output)")->type_name("FILE");
    responseCommand->add_option("--json", response.jsonPath, "Curves as JSON ('-': standard output)")->type_name("FILE");
    responseCommand->add_option("--plot", response.plotPath, "Plot to write, .png or .svg")->type_name("FILE");
    response.settings.addTo(*responseCommand);

    // demo has its own three strings instead of a SettingsOptions, so it takes a preset and a
    // module but no --band or --clamp.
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

    std::string helpTopic;
    CLI::App *helpCommand = app.add_subcommand("help", "Describe a command: orvane help render");
    helpCommand->add_option("command", helpTopic, "render, response or demo")->type_name("COMMAND");

    // CLI11 would call an unknown word an unexpected argument; say what it is.
    const std::set<std::string> commands{"render", "response", "demo", "help"};
    // Runs before the parse, so a new subcommand must also be added to the set above or it is
    // refused here as unknown. Words beginning with a dash are left to CLI11, which handles --help
    // and --version.
    if (argc > 1 && argv[1][0] != '-' && commands.count(argv[1]) == 0) {
        std::fprintf(stderr, "orvane: error: unknown command '%s' (expected render, response, demo or help; see "
                             "orvane --help)\n",
                     argv[1]);
        return exitUsage;
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        // CLI11 reports --help and --version by throwing too, with exit code 0, and app.exit
        // prints their text. Real errors carry various codes of its own, which are replaced by the
        // documented status 2.
        if (error.get_exit_code() == 0)
            return app.exit(error); // --help, --version
        std::fprintf(stderr, "orvane: error: %s (see orvane --help)\n", error.what());
        return exitUsage;
    }

    try {
        if (helpCommand->parsed()) {
            if (helpTopic.empty()) {
                std::cout << app.help();
                return 0;
            }
            // The topic is checked against the set first because get_subcommand throws for a name
            // it does not know. help is in the set as a command but is not offered as a topic.
            if (commands.count(helpTopic) == 0 || helpTopic == "help")
                throw UsageError("help: unknown command '" + helpTopic + "' (expected render, response or demo)");
            std::cout << app.get_subcommand(helpTopic)->help();
            return 0;
        }
        if (renderCommand->parsed())
            return runRender(render);
        if (responseCommand->parsed())
            return runResponse(response);
        return runDemoCommand(demoDirectory, demoPreset, demoModule);
    } catch (const UsageError &error) {
        // UsageError must be caught ahead of std::exception, from which it derives, or status 2
        // would never be returned from here. The handler after it also takes errors from the
        // standard library, such as a failed allocation or a filesystem error.
        std::fprintf(stderr, "orvane: error: %s (see orvane help)\n", error.what());
        return exitUsage;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "orvane: error: %s\n", error.what());
        return exitFailure;
    }
}
