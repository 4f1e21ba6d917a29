// Every kind of bad input: one line on standard error that says what is
// wrong, a non-zero exit, and no file created, changed or left behind.
#include "ScratchDirectory.h"
#include "SoundFiles.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace orvane::tooltest;

namespace {

// Expected, among others, for a missing input, a setting outside the module's range or a fault
// inside a preset. An unknown band type counts here too, although an unknown band key is a usage
// error.
constexpr int runtimeError = 1;
// Expected for a command line that is wrong in itself, such as gain=loud or band index 6. The same
// mistake inside a preset file gives runtimeError instead.
constexpr int usageError = 2;

struct BadInput {
    std::vector<std::string> arguments;
    std::string message; // a part of the one line the tool must print
    int exitCode = runtimeError;
};

// GoogleTest prints the parameter of a failing case through this operator; without it the struct
// would show as raw bytes.
std::ostream &operator<<(std::ostream &stream, const BadInput &input) {
    for (const std::string &argument : input.arguments)
        stream << argument << ' ';
    return stream;
}

const std::string precious = "an existing file that a failed run must not touch";

class BadInputTest : public ::testing::TestWithParam<BadInput> {
protected:
    ScratchDirectory scratch;

    // Gives each case a good input, an existing output and the faulty files its row may name. Each
    // std::ofstream is a temporary that closes at the end of its statement, so the contents are
    // written out before the tool starts.
    void SetUp() override {
        Sound input;
        input.samples = testSignal(4800, 9);
        writeSound(scratch / "in.wav", input);
        std::ofstream(scratch / "out.wav") << precious;
        // Has an audio name but no audio in it. The module cases use it too, as a file that exists
        // and is no shared library.
        std::ofstream(scratch / "text.wav") << "not audio at all\n";
        // Stands where a file is expected: as input, output and preset. It is also a real step in
        // folder/../in.wav, which resolves only because the directory exists.
        std::filesystem::create_directory(scratch / "folder");
        // The target is relative to the link's own directory, so link.wav leads to in.wav there.
        // Rendering in.wav to link.wav would overwrite the input.
        std::filesystem::create_symlink("in.wav", scratch / "link.wav");
        // Bands run from 1 to 5, so band6 is one past the end. An automation case also passes this
        // file as breakpoints, where its first line is not seconds,value.
        std::ofstream(scratch / "index.toml") << "[band6]\ngain_db = 3\n";
        std::ofstream(scratch / "key.toml") << "[band1]\ncolour = \"red\"\n";
        std::ofstream(scratch / "value.toml") << "[band1]\ngain_db = \"loud\"\n";
        std::ofstream(scratch / "range.toml") << "[band2]\nfrequency_hz = -3\n";
        std::ofstream(scratch / "syntax.toml") << "[band1\ngain_db = 3\n";
        std::ofstream(scratch / "type.toml") << "[band4]\ntype = \"Shelf\"\n";
        std::ofstream(scratch / "entry.toml") << "gain_db = 3\n";
        std::ofstream(scratch / "twice.toml") << "[band2]\nfreq = 100\nfrequency_hz = 200\n";
        // bw and q both set the width of the band, so the two together are refused although
        // neither key is repeated.
        std::ofstream(scratch / "widths.toml") << "[band2]\nbw = 1\nq = 2\n";
    }
};

// Runs the tool once per row and checks exit code, both output streams and the files. The checks
// are EXPECTs, so one failure still lets the others report.
TEST_P(BadInputTest, FailsWithOneClearLineAndLeavesEveryFileAsItWas) {
    const BadInput &bad = GetParam();
    const std::set<std::string> before = scratch.entries();
    const std::string inputBefore = fileContents(scratch / "in.wav");

    std::vector<std::string> arguments = bad.arguments;
    // The rows are fixed before any scratch directory exists, so they cannot hold its path. A
    // leading @ marks where to put it: @in.wav becomes the directory's path followed by /in.wav.
    // rfind with position 0 can match only at the start.
    for (std::string &argument : arguments)
        if (argument.rfind("@", 0) == 0) // a path inside the scratch directory, spelled absolute
            argument = (scratch / argument.substr(1)).string();
    const ToolRun run = runTool(arguments, scratch.path());

    EXPECT_EQ(run.exitCode, bad.exitCode);
    // Diagnostics belong on standard error alone. In the rows that name - as the output, standard
    // output would otherwise carry audio or a table.
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors.rfind("orvane: error: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(bad.message), std::string::npos) << run.errors;
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    // Catches new files, such as a half-written r.csv or a temporary left behind, and files that
    // vanished. Contents are a separate matter, compared below for the output and the input.
    EXPECT_EQ(scratch.entries(), before);
    EXPECT_EQ(fileContents(scratch / "out.wav"), precious);
    EXPECT_EQ(fileContents(scratch / "in.wav"), inputBefore);
}

const std::string fake = FAKE_MODULE_DIRECTORY;

// Numbers have to be finite as a float, not merely as a double: 1e39 fits a double but exceeds the
// largest float, about 3.4e38. At the other end 1e-60 is above zero as a double but becomes 0 as a
// float, so it is refused as a bandwidth. The rows that expect "is the input file" reach in.wav by
// its plain name, by ./, through folder/.., by an absolute path and through a link, so comparing
// the two names as text is not enough.
INSTANTIATE_TEST_SUITE_P(
    Render, BadInputTest,
    ::testing::Values(
        BadInput{{"render", "missing.wav", "out.wav"}, "input missing.wav not found"},
        BadInput{{"render", "folder", "out.wav"}, "input folder is a directory"},
        BadInput{{"render", "text.wav", "out.wav"}, "cannot read input text.wav"},
        BadInput{{"render", "in.wav", "out.wav", "--band", "2:type=Peek"}, "band 2: unknown type 'Peek'"},
        BadInput{{"render", "in.wav", "out.wav", "--band", "2:gain=loud"}, "'loud' is not a number", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "2:gain=6dB"}, "'6dB' is not a number", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "2:gain=inf"}, "'inf' is not a finite number", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "2:gain=1e39"}, "'1e39' is not a finite number", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "1:freq=0"}, "frequency must be greater than 0 Hz", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "1:freq=-20"}, "frequency must be greater than 0 Hz", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "1:freq=nan"}, "'nan' is not a finite number", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "1:freq="}, "'' is not a number", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "5:bw=0"}, "bandwidth must be greater than 0 octaves", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "5:bw=-1"}, "bandwidth must be greater than 0 octaves", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "5:bw=1e-60"}, "bandwidth must be greater than 0", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "0:gain=3"}, "band index must be 1 to 5", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "6:gain=3"}, "band index must be 1 to 5", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "x:gain=3"}, "band index must be 1 to 5", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "2"}, "expected N:key=value", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "2:loudness=3"}, "unknown key 'loudness'", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--block-size", "0"}, "--block-size: 0 is out of range", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--block-size", "65537"}, "--block-size: 65537 is out of range", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--block-size", "12x"}, "'12x' is not a whole number", usageError},
        BadInput{{"render", "in.wav", "in.wav"}, "is the input file"},
        BadInput{{"render", "in.wav", "./in.wav"}, "is the input file"},
        BadInput{{"render", "./in.wav", "folder/../in.wav"}, "is the input file"},
        BadInput{{"render", "in.wav", "@in.wav"}, "is the input file"},
        BadInput{{"render", "in.wav", "link.wav"}, "is the input file"},
        BadInput{{"render", "in.wav", "out.mp4"}, "unknown extension .mp4"},
        BadInput{{"render", "in.wav", "out"}, "no extension"},
        BadInput{{"render", "text.wav", "out.wav", "--keep-format"}, "cannot read input text.wav"},
        BadInput{{"render", "in.wav", "out.aiff", "--keep-format"}, "a .aiff name would misrepresent"},
        BadInput{{"render", "in.wav", "nowhere/out.wav"}, "directory nowhere does not exist"},
        BadInput{{"render", "in.wav", "folder"}, "output folder is a directory"},
        BadInput{{"render", "in.wav", "out.wav", "--format", "mp4"}, "--format: 'mp4' is not one of", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--bits", "12"}, "--bits: '12' is not one of 16, 24, 32 or float", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--format", "flac"}, "a .wav name would misrepresent"},
        BadInput{{"render", "in.wav", "out.flac", "--bits", "float"}, "cannot write FLAC"},
        BadInput{{"render", "in.wav", "-"}, "standard output: give --format"},
        BadInput{{"render", "in.wav", "out.wav", "--gain", "loud"}, "--gain: 'loud' is not a number", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--output-dir", "nowhere"}, "--output-dir nowhere is not a directory"}));

// Values the module would limit are refused, naming the range; so are
// settings that say one thing twice.
INSTANTIATE_TEST_SUITE_P(
    Limits, BadInputTest,
    ::testing::Values(
        BadInput{{"render", "in.wav", "out.wav", "--band", "1:freq=30000"}, "band 1: frequency 30000 Hz is outside 10 to 20000 Hz; pass --clamp"},
        BadInput{{"render", "in.wav", "out.wav", "--band", "1:type=LoPass,freq=5"}, "frequency 5 Hz is outside 10 to 20000 Hz"},
        BadInput{{"render", "in.wav", "out.wav", "--band", "2:gain=25"}, "band 2: gain 25 dB is outside -20 to 20 dB"},
        BadInput{{"render", "in.wav", "out.wav", "--band", "2:type=HiShelf,gain=-20.5"}, "gain -20.5 dB is outside"},
        BadInput{{"render", "in.wav", "out.wav", "--band", "3:bw=30"}, "bandwidth 30 octaves is outside 0.001 to 20 octaves"},
        BadInput{{"render", "in.wav", "out.wav", "--band", "3:type=Notch,bw=0.0005"}, "bandwidth 0.0005 octaves is outside 0.001"},
        BadInput{{"render", "in.wav", "out.wav", "--band", "3:type=Peak,q=0.0001"}, "bandwidth (from q 0.0001)"},
        BadInput{{"render", "in.wav", "out.wav", "--band", "3:type=BandPass2,bw=3000"}, "beyond which the design is not finite"},
        BadInput{{"response", "--csv", "r.csv", "--rate", "32000", "--band", "5:freq=16000"},
                 "frequency 16000 Hz is outside 10 to 15200 Hz, 0.95 of the Nyquist frequency at 32000 Hz"},
        BadInput{{"render", "in.wav", "out.wav", "--band", "2:freq=100,frequency_hz=200"}, "'frequency_hz' repeats 'freq'", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "2:gain=1,gain=2"}, "'gain' repeats 'gain'", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "2:bw=1,q=2"}, "not both", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--preset", "twice.toml"}, "twice.toml:3: band2: 'frequency_hz' repeats 'freq'"},
        BadInput{{"render", "in.wav", "out.wav", "--preset", "widths.toml"}, "not both"},
        BadInput{{"render", "in.wav", "out.wav", "--preset", "folder"}, "preset folder is a directory"},
        BadInput{{"render", "in.wav", "out.wav", "--band", "2:q=0"}, "q must be greater than 0", usageError}));

// A curve is judged by the extremes it reaches: 200..30000 starts inside the range and ends
// outside it, and an LFO of +-25 swings from -25 to 25 dB. An exponential ramp from -100 to 100
// would have to pass through zero, so it is refused. gain and gain_db name one control and cannot
// both drive it. SetUp makes no curve.csv, so the last row also shows that the clash with --band
// is reported ahead of the missing file.
INSTANTIATE_TEST_SUITE_P(
    Automation, BadInputTest,
    ::testing::Values(
        BadInput{{"render", "in.wav", "out.wav", "--automate", "3:freq=200..30000:exp"}, "reaches 200 to 30000 Hz, outside 10 to 20000 Hz"},
        BadInput{{"render", "in.wav", "out.wav", "--automate", "2:gain=lfo:1Hz:+-25"}, "reaches -25 to 25 dB"},
        BadInput{{"render", "in.wav", "out.wav", "--automate", "2:type=1..2"}, "'type' cannot be automated", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--automate", "2:gain=1..2", "--band", "2:type=LoPass"}, "a LoPass band takes no gain"},
        BadInput{{"render", "in.wav", "out.wav", "--automate", "2:freq=-100..100:exp"}, "an exp ramp needs both ends of one sign", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--automate", "2:freq=lfo:0Hz:+-3"}, "LFO rate must be above 0 Hz", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--automate", "2:freq=none.csv"}, "cannot read breakpoint file none.csv"},
        BadInput{{"render", "in.wav", "out.wav", "--automate", "2:freq=index.toml"}, "expected seconds,value"},
        BadInput{{"render", "in.wav", "out.wav", "--automate", "7:freq=1..2"}, "band index must be 1 to 5", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--automate", "3:gain=1..2", "--automate", "3:gain_db=2..3"},
                 "both drive 3:gain; give one curve per control", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "3:gain=4", "--automate", "3:gain=1..2"},
                 "--band gives 3:gain a value and --automate 3:gain=1..2 replaces it", usageError},
        BadInput{{"render", "in.wav", "out.wav", "--band", "3:freq=400", "--automate", "3:freq=curve.csv"},
                 "replaces it with a curve", usageError}));

// Mistakes in a preset end with exit code 1, also where the same mistake in --band gives 2, as for
// an unknown key or a band index of 6. Each file used here holds one fault, except none.toml,
// which is not made at all.
INSTANTIATE_TEST_SUITE_P(
    Preset, BadInputTest,
    ::testing::Values(BadInput{{"render", "in.wav", "out.wav", "--preset", "none.toml"}, "preset none.toml"},
                      BadInput{{"render", "in.wav", "out.wav", "--preset", "index.toml"}, "band index must be 1 to 5"},
                      BadInput{{"render", "in.wav", "out.wav", "--preset", "key.toml"}, "key.toml:2: unknown key 'colour'"},
                      BadInput{{"render", "in.wav", "out.wav", "--preset", "value.toml"}, "band1.gain_db: must be a number"},
                      BadInput{{"render", "in.wav", "out.wav", "--preset", "range.toml"}, "frequency must be greater than 0"},
                      BadInput{{"render", "in.wav", "out.wav", "--preset", "syntax.toml"}, "syntax.toml:1"},
                      BadInput{{"render", "in.wav", "out.wav", "--preset", "type.toml"}, "band 4: unknown type 'Shelf'"},
                      BadInput{{"render", "in.wav", "out.wav", "--preset", "entry.toml"}, "unknown entry 'gain_db'"}));

// The fakes have one flaw each. Their makeModule answers null in every build that exports it, so
// the rows for the identifier and the framework number also show that these are reported ahead of
// the null. Orvano differs from Orvane in its last letter only, which a comparison of the first
// letters would miss.
INSTANTIATE_TEST_SUITE_P(
    ModuleLibrary, BadInputTest,
    ::testing::Values(
        BadInput{{"render", "in.wav", "out.wav", "--module", "missing.so"}, "module library missing.so not found"},
        BadInput{{"render", "in.wav", "out.wav", "--module", "text.wav"}, "cannot load module library"},
        BadInput{{"render", "in.wav", "out.wav", "--module", fake + "/libfake_no_exports.so"},
                 "does not export getModuleProperties"},
        BadInput{{"render", "in.wav", "out.wav", "--module", fake + "/libfake_answers_zero.so"},
                 "not an Orvane module (getModuleProperties(0) answered 0)"},
        BadInput{{"render", "in.wav", "out.wav", "--module", fake + "/libfake_wrong_identifier.so"},
                 "not an Orvane module (identifier \"Orvano\""},
        BadInput{{"render", "in.wav", "out.wav", "--module", fake + "/libfake_wrong_framework_number.so"},
                 "framework number 2231"},
        BadInput{{"render", "in.wav", "out.wav", "--module", fake + "/libfake_refuses_to_make.so"},
                 "not an Orvane module (makeModule answered null)"},
        BadInput{{"response", "--csv", "r.csv", "--module", fake + "/libfake_refuses_to_make.so"},
                 "makeModule answered null"}));

// r.png and ./r.png are one file under two names, and writing both the table and the plot there
// would lose one of them. The row with out.wav and rate -5 names an existing file, so it shows
// that a refused run leaves a CSV target as it was.
INSTANTIATE_TEST_SUITE_P(
    Response, BadInputTest,
    ::testing::Values(BadInput{{"response", "--csv", "r.csv", "--rate", "0"}, "--rate: 0 is out of range", usageError},
                      BadInput{{"response", "--csv", "r.csv", "--rate", "768001"}, "--rate: 768001 is out of range", usageError},
                      BadInput{{"response", "--csv", "r.csv", "--rate", "fast"}, "'fast' is not a number", usageError},
                      BadInput{{"response", "--csv", "r.csv", "--points", "1"}, "--points: 1 is out of range", usageError},
                      BadInput{{"response", "--csv", "r.csv", "--band", "3:type=Sine"}, "unknown type 'Sine'"},
                      BadInput{{"response", "--csv", "r.csv", "--band", "7:gain=1"}, "band index must be 1 to 5", usageError},
                      BadInput{{"response", "--plot", "r.jpg"}, "name it .png or .svg"},
                      BadInput{{"response", "--csv", "r.png", "--plot", "./r.png"}, "name the same file", usageError},
                      BadInput{{"response", "--csv", "out.wav", "--rate", "-5"}, "out of range", usageError},
                      BadInput{{"response", "--plot", "folder/none/r.png"}, "does not exist"}));

// The first row passes no arguments at all. Standard output can carry one result, so --csv - with
// --json - is refused, and standard input gives no name from which a file in --output-dir could be
// named. The demo row has a well-formed command line and a missing preset, hence the default exit
// code of 1.
INSTANTIATE_TEST_SUITE_P(
    Usage, BadInputTest,
    ::testing::Values(BadInput{{}, "subcommand is required", usageError},
                      BadInput{{"render", "in.wav"}, "give INPUT OUTPUT", usageError},
                      BadInput{{"render", "in.wav", "out.wav", "--loud"}, "--loud", usageError},
                      BadInput{{"frobnicate", "in.wav"}, "unknown command 'frobnicate'", usageError},
                      BadInput{{"help", "frobnicate"}, "help: unknown command 'frobnicate'", usageError},
                      BadInput{{"render", "in.wav", "a.wav", "b.wav"}, "several inputs with --output-dir", usageError},
                      BadInput{{"render", "-", "--output-dir", "folder"}, "standard input has no name", usageError},
                      BadInput{{"render", "in.wav", "out.wav", "--keep-format", "--format", "wav"}, "give one", usageError},
                      BadInput{{"response", "--csv", "-", "--json", "-"}, "only one of --csv, --json", usageError},
                      BadInput{{"response", "--plot", "-"}, "--plot needs a file name", usageError},
                      BadInput{{"demo", "--preset", "none.toml"}, "demo preset none.toml not found"}));

// Permissions mean nothing to root, so these run for ordinary users only.
TEST(BadInputPermissions, AnUnreadableInputAndAReadOnlyOutputAreRefused) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads and writes regardless of permissions";
    ScratchDirectory scratch;
    Sound input;
    input.samples = testSignal(4800, 9);
    writeSound(scratch / "in.wav", input);
    writeSound(scratch / "locked.wav", input);
    // The bits go after the file is written, since writeSound has to open it. With none left even
    // the owner cannot read it.
    std::filesystem::permissions(scratch / "locked.wav", std::filesystem::perms::none);
    std::ofstream(scratch / "kept.wav") << precious;
    // Reading stays allowed, because the last check has to read the contents back.
    std::filesystem::permissions(scratch / "kept.wav", std::filesystem::perms::owner_read);
    const std::set<std::string> before = scratch.entries();

    const ToolRun unreadable = runTool({"render", "locked.wav", "out.wav"}, scratch.path());
    EXPECT_EQ(unreadable.exitCode, runtimeError);
    EXPECT_EQ(unreadable.errors, "orvane: error: cannot read input locked.wav: Permission denied\n");
    const ToolRun readOnly = runTool({"render", "in.wav", "kept.wav"}, scratch.path());
    EXPECT_EQ(readOnly.exitCode, runtimeError);
    // Renaming another file over kept.wav would need write permission on the directory alone, so
    // the tool has to look at the file itself to refuse it.
    EXPECT_EQ(readOnly.errors, "orvane: error: output kept.wav is not writable\n");
    EXPECT_EQ(scratch.entries(), before);
    EXPECT_EQ(fileContents(scratch / "kept.wav"), precious);
}

// The input breaks off halfway: what came before is rendered and the damage
// reported; --strict fails the run.
TEST(BadInputMidway, ACorruptInputRendersWhatCameBeforeWithAWarning) {
    ScratchDirectory scratch;
    Sound input;
    input.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    input.samples = testSignal(480000, 4);
    writeSound(scratch / "long.flac", input);
    std::string bytes = fileContents(scratch / "long.flac");
    // Overwrites the second half with a pattern computed from the position, so the damage is the
    // same on every run. The cast keeps the low byte: at i = 200000 the product 26200000 ends in
    // 0xc0, and 0xc0 ^ 0x5a is 0x9a. The FLAC header at the front stays whole.
    for (std::size_t i = bytes.size() / 2; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131) ^ 0x5a);
    std::ofstream(scratch / "broken.flac", std::ios::binary) << bytes;
    std::ofstream(scratch / "out.wav") << precious;
    // out.wav is already there, so a run that replaces it leaves the set of entries equal, while a
    // leftover temporary does not.
    const std::set<std::string> before = scratch.entries();

    // --strict affects the exit code, not the result: the checks below still expect the rendered
    // part in out.wav.
    const ToolRun run = runTool({"render", "broken.flac", "out.wav", "--strict"}, scratch.path());
    EXPECT_EQ(run.exitCode, runtimeError);
    EXPECT_EQ(run.errors.rfind("orvane: warning: input broken.flac could not be decoded past frame ", 0), 0u)
        << run.errors;
    EXPECT_EQ(scratch.entries(), before);
    const int64_t rendered = readSound(scratch / "out.wav").frames();
    EXPECT_GT(rendered, 0);
    // Half the bytes hold roughly half the frames, but compressed blocks vary in size. The limit
    // is therefore three quarters: 360000 of the 480000 frames.
    EXPECT_LT(rendered, input.frames() * 3 / 4);
}

} // namespace
