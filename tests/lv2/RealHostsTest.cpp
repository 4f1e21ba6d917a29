// The plug-ins in the hosts users run, headless: an Ardour session made by
// ardour7-lua on the dummy backend and exported by ardour7-export, against
// `orvane render` on what the session recorded; ecasound, which fills ports
// with zeros; and jalv on a JACK server with the dummy driver, loading a
// factory preset. Each test is skipped, saying
// why, where its host is not installed (scripts/setup installs them).
#include "PluginRendering.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace orvane::lv2test {
namespace {

// The built bundle, then the system's, where the LV2 vocabularies name the
// plug-ins' class.
const std::string lv2Path = std::string("LV2_PATH=") + ORVANE_LV2_PATH + ":/usr/lib/lv2";

std::string missing(const std::vector<std::string> &programs) {
    std::string absent;
    for (const std::string &program : programs) {
        if (findOnPath(program).empty()) absent += (absent.empty() ? "" : ", ") + program;
    }
    return absent;
}

uint32_t portIndex(const std::string &symbol) {
    host::Lv2World &world = worldWithBundle();
    LilvNode *node = lilv_new_string(world.get(), symbol.c_str());
    const LilvPort *port = lilv_plugin_get_port_by_symbol(world.find(monoUri), node);
    lilv_node_free(node);
    if (port == nullptr) throw std::runtime_error("no port " + symbol);
    return lilv_port_get_index(world.find(monoUri), port);
}

// A mono track with the plug-in, the dummy backend's noise recorded for two
// seconds through it; the recording itself is the unprocessed input.
std::string ardourSession(const std::string &folder, const Settings &settings) {
    std::string script = "local backend = AudioEngine:set_backend(\"None (Dummy)\", \"\", \"\")\n"
                         "assert(backend:set_device_name(\"Uniform White Noise\") == 0)\n"
                         "assert(create_session(\"" + folder + "\", \"orvane\", 48000), \"no session\")\n"
                         // What the plug-in selector shows.
                         "for p in ARDOUR.LuaAPI.list_plugins():iter() do\n"
                         "  if string.find(p.unique_id, \"urn:orvane:\", 1, true) == 1 then\n"
                         "    print(\"listed: \" .. p.unique_id .. \" | \" .. p.name .. \" | \" .. p.creator .. \" | \" .. p.category)\n"
                         "  end\n"
                         "end\n"
                         "local track = Session:new_audio_track(1, 2, nil, 1, \"Orvane\", "
                         "ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()\n"
                         "local plugin = ARDOUR.LuaAPI.new_plugin(Session, \"" + std::string(monoUri) +
                         "\", ARDOUR.PluginType.LV2, \"\")\n"
                         "assert(not plugin:isnil(), \"Ardour does not find the plug-in\")\n"
                         "assert(track:add_processor_by_index(plugin, 0, nil, true))\n";
    // Ardour numbers a plug-in's parameters by its control ports, which
    // come first and in order.
    for (const auto &[symbol, value] : controlValues(settings)) {
        script += "assert(ARDOUR.LuaAPI.set_processor_param(plugin, " + std::to_string(portIndex(symbol)) + ", " +
                  exactText(value) + "))\n";
    }
    script += "track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)\n"
              "Session:maybe_enable_record(false)\n"
              "Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)\n"
              "ARDOUR.LuaAPI.usleep(2000000)\n"
              "Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)\n"
              "ARDOUR.LuaAPI.usleep(500000)\n"
              // The region's own short fades would reach the plug-in too.
              "for region in track:playlist():region_list():iter() do\n"
              "  region:to_audioregion():set_fade_in_active(false)\n"
              "  region:to_audioregion():set_fade_out_active(false)\n"
              "end\n"
              "Session:save_state(\"\", false, false, false, false, false)\n"
              "close_session()\n"
              "print(\"session saved\")\n";
    return script;
}

// Ardour 7.3's export corrupts its own heap in ExportGraphBuilder::reset at
// the end of the export, on a loaded machine in a quarter to a half of its
// runs: a session that never held the plug-in, exported without the bundle
// on LV2_PATH, aborts as often, and valgrind finds no bad access with the
// plug-in in the session. An export that died of such a signal is tried
// again, eight times at most (so that those odds fail a run about once in
// ten thousand), saying so; any other failure counts at once.
ProcessResult exportArdourSession(const std::string &folder, const std::string &exported) {
    constexpr int attempts = 8;
    ProcessResult result;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        result = runProgram("ardour7-export", {"-b", "float", "-o", exported, folder, "orvane"}, {lv2Path});
        const bool crashed = result.signal == SIGABRT || result.signal == SIGSEGV || result.signal == SIGBUS;
        if (!crashed) break;
        std::printf("ardour7-export died of signal %d (%s) on attempt %d of %d; its last output:\n%s\n",
                    result.signal, strsignal(result.signal), attempt, attempts,
                    result.output.substr(result.output.size() > 400 ? result.output.size() - 400 : 0).c_str());
    }
    return result;
}

TEST(Ardour, ListsBothPluginsWithTheirMakerAndExportsWhatTheToolRendersTimesThePanLaw) {
    const std::string absent = missing({"ardour7-lua", "ardour7-export"});
    if (!absent.empty()) GTEST_SKIP() << absent << " not installed (Debian package ardour; scripts/setup installs it)";
    ScratchFolder scratch;
    const std::string folder = scratch.file("session");
    const Settings settings = {{"LoShelf", 120, 4, 0.7f},
                               {"Off", 500, 9, 1},
                               {"Peak", 1000, -6, 0.5f},
                               {"HiPass", 40, 0, 1.9f},
                               {"HiShelf", 15000, 3, 1}};
    {
        const std::string luaFile = scratch.file("session.lua");
        std::ofstream(luaFile) << ardourSession(folder, settings);
        const ProcessResult made = runProgram("ardour7-lua", {luaFile}, {lv2Path});
        ASSERT_NE(made.output.find("session saved"), std::string::npos) << made.output;
        for (const char *listed : {"listed: urn:orvane:equaliser | Orvane Equaliser | The Orvane developers | Parametric EQ",
                                   "listed: urn:orvane:equaliser-stereo | Orvane Equaliser Stereo | The Orvane developers | "
                                   "Parametric EQ"})
            EXPECT_NE(made.output.find(listed), std::string::npos) << listed << "\n" << made.output;
    }
    std::string recording;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder + "/interchange")) {
        if (entry.path().extension() == ".wav") recording = entry.path().string();
    }
    ASSERT_FALSE(recording.empty()) << "the session recorded nothing";
    const std::string exported = scratch.file("export.wav");
    const ProcessResult exporting = exportArdourSession(folder, exported);
    ASSERT_EQ(exporting.exitStatus, 0) << "signal " << exporting.signal << "\n" << exporting.output;

    const Sound input = readSound(recording), output = readSound(exported);
    ASSERT_EQ(output.channels, 2);
    ASSERT_EQ(output.samples.size(), 2 * input.samples.size());
    const std::vector<float> expected = renderThroughTool(scratch, recording, settings);
    ASSERT_NE(firstDifference(expected, input.samples), -1) << "the settings should change the sound";
    // Ardour starts the export's playback with a silent block and a short
    // fade-in (without a plug-in too), which the plug-in filters; compared from
    // a quarter second on, where the bands have long forgotten that start.
    const auto from = static_cast<size_t>(input.sampleRate / 4);
    // A mono track reaches the stereo master through Ardour's panner, -3 dB
    // on each side at the centre.
    const double panLaw = std::pow(10.0, -3.0 / 20.0);
    double largest = 0.0, peak = 0.0;
    for (size_t i = from; i < expected.size(); ++i) {
        for (int channel = 0; channel < 2; ++channel) {
            const double error = output.samples[2 * i + channel] - panLaw * expected[i];
            largest = std::max(largest, std::fabs(error));
        }
        peak = std::max(peak, std::fabs(static_cast<double>(expected[i])));
    }
    std::printf("largest difference from the tool's render times the pan law: %.3g\n", largest);
    EXPECT_GT(peak, 0.1) << "the recording should hold the backend's noise";
    EXPECT_LT(largest, 1e-6) << "largest difference from the tool's render times the pan law";
}

// ecasound sets every port it is not given to 0: with only `enabled` given,
// every band is Off and the input comes out untouched; given band 1, that band
// filters as the tool does.
TEST(Ecasound, PortsItLeavesAtZeroAreOffAndTheOnesGivenFilterAsTheToolDoes) {
    const std::string absent = missing({"ecasound"});
    if (!absent.empty()) GTEST_SKIP() << absent << " not installed (Debian package ecasound; scripts/setup installs it)";
    ScratchFolder scratch;
    const std::string input = scratch.file("input.wav");
    const Sound sound{48000, 1, testSignal(48000, 1.0)};
    writeMonoFloatWav(input, sound.sampleRate, sound.samples);
    const struct {
        const char *values; // after the URI
        Settings settings;  // for the tool; empty: the input itself
    } cases[] = {
        {"1", {}},
        {"1,7,1000,9,1", {{"Peak", 1000, 9, 1}, {"Off", 500, 0, 1}, {"Off", 2000, 0, 1}, {"Off", 5000, 0, 1},
                          {"Off", 15000, 0, 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.values);
        const std::string output = scratch.file("ecasound.wav");
        const ProcessResult result = runProgram(
            "ecasound", {"-q", "-f:f32_le,1,48000", "-i", input, "-o", output,
                         "-elv2:" + std::string(monoUri) + "," + c.values},
            {std::string("LV2_PATH=") + ORVANE_LV2_PATH});
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        const Sound filtered = readSound(output);
        ASSERT_EQ(filtered.samples.size(), sound.samples.size());
        if (c.settings.empty()) {
            EXPECT_EQ(firstDifference(filtered.samples, sound.samples), -1);
            continue;
        }
        // The tool has no Off: it gets flat Peaks there, equal to rounding.
        const std::vector<float> expected = renderThroughTool(scratch, input, c.settings);
        ASSERT_NE(firstDifference(expected, sound.samples), -1);
        double largest = 0.0;
        for (size_t i = 0; i < expected.size(); ++i)
            largest = std::max(largest, std::fabs(static_cast<double>(filtered.samples[i]) - expected[i]));
        EXPECT_LT(largest, 1e-6);
    }
}

// A JACK server of its own, with a name no other test or user shares.
class DummyJackServer {
public:
    DummyJackServer()
        : name("orvane-test-" + std::to_string(getpid())),
          server("jackd", {"--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256"}) {}
    std::vector<std::string> environment() const {
        return {"JACK_DEFAULT_SERVER=" + name, "JACK_NO_START_SERVER=1", lv2Path};
    }
    // Waits up to ten seconds for it to take clients.
    bool ready() {
        for (int attempt = 0; attempt < 100 && server.running(); ++attempt) {
            if (runProgram("jack_lsp", {}, environment()).exitStatus == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

private:
    std::string name;
    BackgroundProgram server;
};

TEST(Jalv, RunsBothPluginsOnAJackServerAndLoadsAFactoryPreset) {
    const std::string absent = missing({"jalv", "jackd", "jack_lsp"});
    if (!absent.empty()) GTEST_SKIP() << absent << " not installed (Debian packages jalv and jackd2)";
    DummyJackServer jack;
    ASSERT_TRUE(jack.ready()) << "the dummy JACK server did not start";
    // jalv 1.6 loads a preset with its "preset URI" command.
    const std::string commands = "presets\npreset urn:orvane:preset:telephone\ncontrols\n";
    for (const char *uri : {monoUri, stereoUri}) {
        SCOPED_TRACE(uri);
        const ProcessResult result = runProgram("jalv", {uri}, jack.environment(), &commands);
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        EXPECT_NE(result.output.find("Block length: 256 frames"), std::string::npos) << result.output;
        for (const char *preset : {"(Rumble filter)", "(Vocal presence lift)", "(Telephone band)", "(De-mud cut)"})
            EXPECT_NE(result.output.find(preset), std::string::npos) << result.output;
        // The defaults first, then the telephone band's.
        const size_t loaded = result.output.find("> enabled = ", result.output.find("(Telephone band)"));
        ASSERT_NE(loaded, std::string::npos) << result.output;
        const std::string after = result.output.substr(loaded);
        for (const char *line : {"type1 = 2.000000", "freq1 = 300.000000", "bw1 = 1.900000", "type4 = 1.000000",
                                 "freq4 = 3400.000000", "gain3 = 4.000000"})
            EXPECT_NE(after.find(line), std::string::npos) << line << "\n" << result.output;
    }
}

} // namespace
} // namespace orvane::lv2test
