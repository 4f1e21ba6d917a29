// The UI in a real host: jalv.gtk3 under Xvfb, on a JACK server with a dummy
// backend. The curve on screen is checked against `orvane response`, a handle
// is dragged with xdotool and the value read back from the state jalv saves,
// a preset chosen from jalv's menu must redraw the curve, and a value typed
// into the view must reach the plug-in.
//
// ORVANE_UI_SCREENSHOT=FILE.png keeps a picture of the window (docs/images).
#include "ChildProcess.h"
#include "PlotGeometry.h"
#include "ToolResponse.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

using namespace orvane::lv2;
using namespace orvane::lv2::ui;
using namespace orvane::lv2test;
using B = BandControl;
using std::chrono::milliseconds;

// A program left running for the test, stopped with it.
class Background {
public:
    Background(const std::vector<std::string> &command, const std::vector<std::string> &environment,
               const std::string &log) {
        std::vector<std::string> args(command);
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envText(environment);
        for (char **e = environ; *e != nullptr; ++e) envText.emplace_back(*e);
        std::vector<char *> envp;
        for (std::string &e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Background() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) return;
            std::this_thread::sleep_for(milliseconds(100));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    bool running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

private:
    pid_t pid = 0;
};

template <class Condition> bool waitFor(Condition condition, int tenthsOfASecond) {
    for (int i = 0; i < tenthsOfASecond; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(milliseconds(100));
    }
    return condition();
}

std::string readFile(const std::string &path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

class Screen {
public:
    explicit Screen(const std::string &png)
        : image(cairo_image_surface_create_from_png(png.c_str()), cairo_surface_destroy) {}
    bool ok() const { return cairo_surface_status(image.get()) == CAIRO_STATUS_SUCCESS; }
    // Whether a near-white pixel (the overall curve) lies within reach of (x, y).
    bool whiteNear(int x, int y, int reach) const {
        const unsigned char *data = cairo_image_surface_get_data(image.get());
        const int stride = cairo_image_surface_get_stride(image.get());
        const int w = cairo_image_surface_get_width(image.get()), h = cairo_image_surface_get_height(image.get());
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px < 0 || py < 0 || px >= w || py >= h) continue;
                uint32_t word;
                std::memcpy(&word, data + py * stride + px * 4, sizeof word);
                const int r = (word >> 16) & 0xff, g = (word >> 8) & 0xff, b = word & 0xff;
                if (r > 215 && g > 215 && b > 215) return true;
            }
        return false;
    }
    void save(const std::string &path, const Box &box) const {
        auto part = std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t *)>(
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, box.width, box.height), cairo_surface_destroy);
        cairo_t *cr = cairo_create(part.get());
        cairo_set_source_surface(cr, image.get(), -box.x, -box.y);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_write_to_png(part.get(), path.c_str());
    }

private:
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t *)> image;
};

class UiInHost : public testing::Test {
protected:
    void SetUp() override {
        for (const char *tool : {"Xvfb", "jackd", "jack_lsp", "jalv.gtk3", "xdotool", "import"})
            if (findOnPath(tool).empty()) GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
        display = freeDisplay();
        environment = {"DISPLAY=" + display, "JACK_DEFAULT_SERVER=orvane-ui-" + std::to_string(getpid()),
                       "JACK_NO_START_SERVER=1", "JACK_NO_AUDIO_RESERVATION=1", "NO_AT_BRIDGE=1",
                       "GDK_BACKEND=x11", "HOME=" + folder.file("home"), "LV2_PATH=" + folder.file("lv2")};
        std::filesystem::create_directories(folder.file("home"));
        makeBundles();
        xvfb = std::make_unique<Background>(
            std::vector<std::string>{"Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
            environment, folder.file("xvfb.log"));
        ASSERT_TRUE(waitFor([&] { return x("getmouselocation").exitStatus == 0; }, 100)) << "Xvfb did not start";
        jack = std::make_unique<Background>(
            std::vector<std::string>{"jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256"},
            environment, folder.file("jack.log"));
        ASSERT_TRUE(waitFor([&] { return runProgram("jack_lsp", {}, environment).exitStatus == 0; }, 100))
            << "jackd did not start: " << readFile(folder.file("jack.log"));
    }

    // The first display number nobody holds.
    static std::string freeDisplay() {
        for (int n = 90 + getpid() % 50;; ++n)
            if (!std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") &&
                !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
                return ":" + std::to_string(n);
    }

    // The built bundle without its factory presets, so that the test's own
    // preset is the only one in jalv's menu, and that preset beside it.
    void makeBundles() {
        namespace fs = std::filesystem;
        const fs::path bundle = folder.file("lv2/orvane.lv2");
        fs::create_directories(bundle);
        for (const fs::directory_entry &entry : fs::directory_iterator(ORVANE_LV2_BUNDLE))
            if (entry.path().filename() != "manifest.ttl")
                fs::create_symlink(entry.path(), bundle / entry.path().filename());
        std::stringstream blocks(readFile(std::string(ORVANE_LV2_BUNDLE) + "/manifest.ttl"));
        std::ofstream manifest(bundle / "manifest.ttl");
        std::string text = blocks.str(), block;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find("\n\n", start);
            end = end == std::string::npos ? text.size() : end + 2;
            block = text.substr(start, end - start);
            if (block.find("pset:Preset") == std::string::npos) manifest << block;
            start = end;
        }
        fs::create_directories(folder.file("lv2/ui-test.lv2"));
        const std::string preset = "<urn:orvane:test:ui> a pset:Preset ; lv2:appliesTo <" ORVANE_LV2_URI "> ";
        std::ofstream(folder.file("lv2/ui-test.lv2/manifest.ttl"))
            << prefixes << preset << "; rdfs:seeAlso <preset.ttl> .\n";
        std::ofstream(folder.file("lv2/ui-test.lv2/preset.ttl"))
            << prefixes << preset << "; rdfs:label \"UI test\" ;\n"
            << "    lv2:port [ lv2:symbol \"freq3\" ; pset:value 1000.0 ] , [ lv2:symbol \"gain3\" ; pset:value 9.0 ] .\n";
    }

    ProcessResult x(const std::string &command) {
        std::vector<std::string> words;
        std::istringstream split(command);
        for (std::string word; split >> word;) words.push_back(word);
        return runProgram("xdotool", words, environment);
    }

    Box geometryOf(const std::string &window) {
        const std::string text = x("getwindowgeometry --shell " + window).output;
        Box box;
        std::smatch m;
        for (auto [key, field] : {std::pair{"X", &box.x}, {"Y", &box.y}, {"WIDTH", &box.width}, {"HEIGHT", &box.height}})
            if (std::regex_search(text, m, std::regex(std::string("\\b") + key + "=(-?\\d+)"))) *field = std::stoi(m[1]);
        return box;
    }

    std::string findWindow(const std::string &name) {
        std::string id;
        waitFor([&] {
            const ProcessResult found = x("search --name " + name);
            std::istringstream lines(found.output);
            return found.exitStatus == 0 && static_cast<bool>(lines >> id);
        }, 150);
        return id;
    }

    Screen screenshot() {
        const std::string png = folder.file("screen.png");
        runProgram("import", {"-window", "root", png}, environment);
        return Screen(png);
    }

    // The overall curve the tool measures, at frequencies away from the
    // handles, must be on screen within three pixels.
    int curveMisses(const Screen &screen, const Box &ui, const ControlValues &values, double offsetDb = 0.0) {
        const PlotGeometry g(ui.width, ui.height, 1.0);
        const ToolResponse tool = measureWithTool(values, 48000.0, 400);
        int misses = 0, probes = 0;
        for (size_t i = 0; i < tool.frequenciesHz.size(); i += 9) {
            const double hz = tool.frequenciesHz[i], db = tool.overallDb[i] + offsetDb;
            if (hz < 15.0 || hz > 18000.0 || std::fabs(db) > PlotGeometry::rangeDb - 1.0) continue;
            bool nearHandle = false;
            for (int32_t band = 0; band < bandCount; ++band)
                nearHandle |= std::fabs(g.x(hz) - g.x(values.limited(band, B::frequency))) < 14.0;
            if (nearHandle) continue;
            ++probes;
            if (!screen.whiteNear(ui.x + static_cast<int>(std::lround(g.x(hz))),
                                  ui.y + static_cast<int>(std::lround(g.y(db))), 3))
                ++misses;
        }
        EXPECT_GT(probes, 20);
        return misses;
    }

    // jalv's windows on screen; an open menu is one more.
    int visibleJalvWindows() {
        std::istringstream lines(x("search --onlyvisible --class Jalv").output);
        int count = 0;
        for (std::string line; std::getline(lines, line);) count += line.empty() ? 0 : 1;
        return count;
    }

    // Opens jalv's File menu and presses keys in it, until done() holds. The
    // keys go only to an open menu: anywhere else they would reach the view.
    template <class Done> bool chooseFromMenu(const Box &top, const Box &ui, const std::string &keys, Done done) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            // The view takes the focus on a click; the menu bar wants it back.
            x("windowfocus " + topWindow);
            const int closed = visibleJalvWindows();
            x("mousemove " + std::to_string(top.x + 15) + " " + std::to_string(top.y + (ui.y - top.y) / 2) +
              " click 1");
            if (!waitFor([&] { return visibleJalvWindows() > closed; }, 20)) continue;
            std::this_thread::sleep_for(milliseconds(200));
            x("key " + keys);
            if (waitFor(done, 30)) return true;
            x("key Escape Escape");
            std::this_thread::sleep_for(milliseconds(300));
        }
        return false;
    }

    // Saves jalv's state through File › Save and reads the ports from it.
    std::map<std::string, double> savedPorts(const Box &top, const Box &ui, const std::string &name) {
        const std::string saved = folder.file(name);
        std::string dialog;
        chooseFromMenu(top, ui, "Down Return", [&] {
            const ProcessResult found = x("search --onlyvisible --name ^Save.State$");
            std::istringstream lines(found.output);
            return found.exitStatus == 0 && static_cast<bool>(lines >> dialog);
        });
        if (dialog.empty()) return {};
        // Typed keys go wherever the focus is: make sure it is the dialog.
        const bool focused = waitFor([&] {
            x("windowfocus " + dialog);
            return x("getwindowfocus").output.find(dialog) != std::string::npos;
        }, 30);
        if (!focused) return {};
        x("type --delay 5 " + saved);
        // The first Return may only close the name field's completion; none
        // may reach the view once the dialog is gone (Enter starts typing there).
        for (int press = 0; press < 4; ++press) {
            if (x("search --onlyvisible --name ^Save.State$").exitStatus != 0) break;
            x("key Return");
            if (waitFor([&] { return std::filesystem::exists(saved + "/state.ttl"); }, 10)) break;
        }
        // Gone before anything else is looked at or clicked.
        waitFor([&] { return x("search --onlyvisible --name ^Save.State$").exitStatus != 0; }, 30);
        std::map<std::string, double> ports;
        const std::string state = readFile(saved + "/state.ttl");
        const std::regex port("lv2:symbol \"(\\w+)\" ;\\s*pset:value ([-0-9.e+]+)");
        for (auto it = std::sregex_iterator(state.begin(), state.end(), port); it != std::sregex_iterator(); ++it)
            ports[(*it)[1]] = std::stod((*it)[2]);
        return ports;
    }

    static constexpr const char *prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                            "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                            "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
    ScratchFolder folder;
    std::string display;
    std::string topWindow; // jalv's own window
    std::vector<std::string> environment;
    std::unique_ptr<Background> xvfb, jack;
};

TEST_F(UiInHost, DrawsTheCurveTakesADragFollowsAPresetAndTakesATypedValue) {
    ControlValues values;
    const struct {
        int32_t band;
        B control;
        float value;
        const char *symbol;
    } setting[] = {{0, B::frequency, 80.0f, "freq1"}, {0, B::gain, 6.0f, "gain1"},   {0, B::slope, 0.7f, "slope1"},
                   {1, B::frequency, 400.0f, "freq2"}, {1, B::gain, -5.0f, "gain2"}, {1, B::bandwidth, 1.5f, "bw2"},
                   {2, B::gain, 4.0f, "gain3"},        {4, B::gain, -4.0f, "gain5"}};
    std::vector<std::string> command = {"jalv.gtk3"};
    for (const auto &s : setting) {
        values.set(bandPort(s.band, s.control), s.value);
        char text[64];
        std::snprintf(text, sizeof text, "%s=%g", s.symbol, s.value);
        command.insert(command.end(), {"-c", text});
    }
    command.push_back(ORVANE_LV2_URI);
    Background jalv(command, environment, folder.file("jalv.log"));

    const std::string uiWindow = findWindow("^Orvane$");
    ASSERT_FALSE(uiWindow.empty()) << "jalv showed no Orvane UI: " << readFile(folder.file("jalv.log"));
    // The curve: where the tool puts it, and not 4 dB beside it. The host
    // may still be placing and sizing the window at first.
    Box ui;
    ASSERT_TRUE(waitFor([&] {
        ui = geometryOf(uiWindow);
        return curveMisses(screenshot(), ui, values) == 0;
    }, 100)) << curveMisses(screenshot(), ui, values) << " points of the curve are not on screen";
    topWindow = findWindow("^Orvane.Equaliser$");
    const Box top = geometryOf(topWindow);
    EXPECT_GE(ui.width, PlotGeometry::minimumWidth);
    EXPECT_GE(ui.height, PlotGeometry::minimumHeight);
    EXPECT_GT(curveMisses(screenshot(), ui, values, 4.0), 10);

    // Band 2's handle, dragged 60 pixels right and 40 up.
    const PlotGeometry g(ui.width, ui.height, 1.0);
    const int hx = ui.x + static_cast<int>(std::lround(g.x(400.0)));
    const int hy = ui.y + static_cast<int>(std::lround(g.y(-5.0)));
    // As a hand does it: onto the handle, a moment's rest, then the drag.
    x("mousemove " + std::to_string(hx) + " " + std::to_string(hy));
    std::this_thread::sleep_for(milliseconds(300));
    x("mousedown 1");
    for (int step = 1; step <= 6; ++step) {
        std::this_thread::sleep_for(milliseconds(30));
        x("mousemove " + std::to_string(hx + 10 * step) + " " + std::to_string(hy - 40 * step / 6));
    }
    x("mouseup 1");
    const double expectedHz = 400.0 * std::exp(60.0 * std::log(2000.0) / g.plot().width);
    const double expectedDb = -5.0 + 40.0 * 2.0 * PlotGeometry::rangeDb / g.plot().height;

    const std::map<std::string, double> ports = savedPorts(top, ui, "after-drag");

    ASSERT_TRUE(ports.count("freq2") && ports.count("gain2")) << "jalv saved no state";
    EXPECT_NEAR(ports.at("freq2"), expectedHz, expectedHz * 1e-4);
    EXPECT_NEAR(ports.at("gain2"), expectedDb, 1e-3);
    EXPECT_NEAR(ports.at("bw2"), 1.5, 1e-6); // a drag without Ctrl leaves the width alone
    values.set(bandPort(1, B::frequency), static_cast<float>(ports.at("freq2")));
    values.set(bandPort(1, B::gain), static_cast<float>(ports.at("gain2")));

    // A preset from jalv's menu, the host changing two ports: the view redraws.
    ControlValues preset = values;
    preset.set(bandPort(2, B::frequency), 1000.0f);
    preset.set(bandPort(2, B::gain), 9.0f);
    // Right to the Presets menu, past its two commands to the one preset.
    EXPECT_TRUE(chooseFromMenu(top, ui, "Right Down Down Down Return",
                               [&] { return curveMisses(screenshot(), ui, preset) == 0; }))
        << curveMisses(screenshot(), ui, preset) << " points of the preset's curve are not on screen";
    EXPECT_GT(curveMisses(screenshot(), ui, values), 3) << "the old curve is still drawn";

    // A typed value: select band 4 by its text (twice, slowly: the first
    // click after a menu may only end the menu's grab), Enter, Tab past the
    // frequency to the gain, type, Enter. The keys reach the view in jalv.
    const Rectangle text = g.readout(3);
    for (int click = 0; click < 2; ++click) {
        x("mousemove " + std::to_string(ui.x + static_cast<int>(text.left + 10.0)) + " " +
          std::to_string(ui.y + static_cast<int>(text.top + 10.0)) + " click 1");
        std::this_thread::sleep_for(milliseconds(500));
    }
    x("key Return Tab");
    x("type -- -7.5");
    x("key Return");
    const std::map<std::string, double> typed = savedPorts(top, ui, "after-typing");
    ASSERT_TRUE(typed.count("gain4")) << "jalv saved no state";
    EXPECT_EQ(typed.at("gain4"), -7.5);
    EXPECT_EQ(typed.at("freq4"), 5000.0);
    EXPECT_EQ(typed.at("gain2"), ports.at("gain2"));

    if (const char *keep = std::getenv("ORVANE_UI_SCREENSHOT")) screenshot().save(keep, ui);
    EXPECT_TRUE(jalv.running());
}

} // namespace
