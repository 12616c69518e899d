// The player in a window on a real X server (Xvfb), driven by real X input
// (xdotool): clicks, keys and a drag reach the sample game's panels, whose
// focus lines the log shows; the window's pixels (grabbed with xwd) are the
// headless renderer's screenshot of the same screen; a resize gives the UI a
// new screen size with the safe area's insets kept; the sound goes to SDL's
// audio device, and without one the game plays in silence. Where no X server
// can be started the tests skip and say why.
#include "engine/core/File.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

#include <cairo.h>
#include <gtest/gtest.h>
#if VELA_TEST_XLIB
#include <X11/Xlib.h>
#endif

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using vela::test::ChildProcess;
using vela::test::RunCommand;
using vela::test::ShellQuote;

constexpr int kWidth = 540, kHeight = 960;

// The sample app packed once for all the tests, with a game that stays up.
std::string& Fixture() {
    static std::string dir;
    return dir;
}

class WindowE2ETest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static vela::test::TempDir packed;
        if (!Fixture().empty()) return;
        auto r = RunCommand("STAY=1 bash " + ShellQuote(std::string(VELA_SOURCE_DIR) + "/scripts/demo-fixture.sh") + " " +
                            ShellQuote(VELA_BINARY_DIR) + " " + ShellQuote(packed.path()) + " 1 1 2>&1");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        Fixture() = packed.path();
    }

    void SetUp() override {
#if !VELA_PLAYER_WINDOW
        GTEST_SKIP() << "this build's player has no window (SDL2 was not found when it was configured)";
#endif
        if (RunCommand("command -v Xvfb").exitCode != 0)
            GTEST_SKIP() << "no X server can be started here: Xvfb is not installed (scripts/deps.sh installs it)";
        for (const char* tool : {"xdotool", "xwd"})
            ASSERT_EQ(RunCommand(std::string("command -v ") + tool).exitCode, 0) << tool << " is missing (scripts/deps.sh installs it)";
        // Xvfb picks a free display and writes its number to the descriptor given.
        xvfb = std::make_unique<ChildProcess>("/bin/sh", std::vector<std::string>{"-c",
            "exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>" + ShellQuote(dir.Sub("display"))}, dir.Sub("xvfb.log"));
        const std::string number = vela::test::WaitForFileContent(dir.Sub("display"), 10s);
        if (number.empty() || !xvfb->running())
            GTEST_SKIP() << "no X server can be started here: Xvfb did not start (" << xvfb->Output() << ")";
        display = ":" + number.substr(0, number.find('\n'));
    }

    void TearDown() override {
        player.reset();
        xvfb.reset();
    }

    // Starts the windowed player at scale 1 (window pixels are screen pixels).
    void StartPlayer(std::vector<std::string> extra = {}, std::vector<std::string> env = {}, const std::string& data = "data") {
        dataDir = dir.Sub(data);
        std::vector<std::string> args{"--package", Fixture() + "/package", "--data", dataDir + "/persistent", "--cache",
                                      dataDir + "/cache", "--offline", "--seconds", "120", "--window", "--scale", "1",
                                      "--screen", std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                      "--dump-ui", "change", "--dump-ui-to", dataDir + "/dumps"};
        args.insert(args.end(), extra.begin(), extra.end());
        env.push_back("DISPLAY=" + display);
        player = std::make_unique<ChildProcess>(vela::test::BuiltProgram("player"), args, dir.Sub("player.out"), env);
        WaitForLog("UIPanelMain: focus gained");
        window = X("xdotool search --sync --onlyvisible --name 'Vela player' | head -1");
        window.erase(window.find_last_not_of("\n") + 1);
        ASSERT_FALSE(window.empty());
    }

    std::string Log() const {
        const std::string path = dataDir + "/persistent/player.log";
        return engine::File::Exists(path) ? engine::File::ReadAllText(path) : std::string();
    }

    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    // Until `done` holds while the player runs, for a minute at most.
    void WaitFor(const std::function<bool()>& done, const std::string& what) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!done()) {
            ASSERT_TRUE(player->running()) << "the player ended before " << what << "\n" << player->Output() << Log();
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "still not " << what << "\n" << Log();
            std::this_thread::sleep_for(20ms);
        }
    }
    // Until the log holds `what` `times` times (the log is written at the end of each frame).
    void WaitForLog(const std::string& what, size_t times = 1) {
        WaitFor([&] { return Count(Log(), what) >= times; }, "\"" + what + "\" in the log");
    }
    std::string NewestDump() const {
        std::string newest;
        for (auto& e : std::filesystem::directory_iterator(dataDir + "/dumps")) newest = std::max(newest, e.path().string());
        return newest;
    }

    std::string X(const std::string& command) {
        auto r = RunCommand("export DISPLAY=" + display + "; " + command + " 2>&1");
        EXPECT_EQ(r.exitCode, 0) << command << ": " << r.output;
        return r.output;
    }

    // The newest UI dump's rectangle of the object whose path ends with `suffix`.
    struct Box {
        double x = 0, y = 0, w = 0, h = 0;
    };
    Box RectOf(const std::string& suffix) {
        const std::string newest = NewestDump();
        std::ifstream in(newest);
        std::regex line("^\\S*" + suffix + "  rect=([-0-9.]+),([-0-9.]+) ([0-9.]+)x([0-9.]+)");
        std::smatch m;
        for (std::string text; std::getline(in, text);)
            if (std::regex_search(text, m, line)) return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
        ADD_FAILURE() << "no " << suffix << " in " << newest;
        return {};
    }
    void Click(const Box& b) { X("xdotool mousemove --window " + window + " " + std::to_string(std::lround(b.x + b.w / 2)) + " " + std::to_string(std::lround(b.y + b.h / 2)) + " click 1"); }

    vela::test::TempDir dir;
    std::unique_ptr<ChildProcess> xvfb, player;
    std::string display, window, dataDir;
};

TEST_F(WindowE2ETest, ClicksKeysAndADragReachThePanels) {
    StartPlayer();
    EXPECT_NE(Log().find("player: window focus gained"), std::string::npos) << Log();
    Click(RectOf("UIPanelMain/BtnSettings"));
    WaitForLog("UIPanelSettings: focus gained");
    EXPECT_EQ(Count(Log(), "UIPanelMain: focus lost"), 1u);
    X("xdotool key --window " + window + " Escape");
    WaitForLog("UIPanelMain: focus gained", 2);
    X("sleep 1"); // the settings' closing animation
    Click(RectOf("UIPanelMain/BtnLevels"));
    WaitForLog("UIPanelLevels: ");
    // A fling up through the list, pressed, moved and released by the X server.
    std::string drag = "xdotool mousemove --window " + window + " 270 750 mousedown 1";
    for (int y = 700; y >= 250; y -= 50) drag += " mousemove --window " + window + " 270 " + std::to_string(y) + " sleep 0.02";
    X(drag + " mouseup 1");
    X("sleep 1; xdotool key --window " + window + " Escape");
    WaitForLog("UIPanelLevels: closed showing levels");
    std::smatch m;
    const std::string log = Log();
    ASSERT_TRUE(std::regex_search(log, m, std::regex("UIPanelLevels: closed showing levels (\\d+) to")));
    EXPECT_GT(std::stoi(m[1]), 1) << "the drag scrolled the list";
}

// XWD's pixels (ZPixmap, 32 bits, either byte order) as 0xRRGGBB.
std::vector<uint32_t> ReadXwd(const std::string& path, int& width, int& height) {
    engine::Bytes d = engine::File::ReadAllBytes(path);
    auto be = [&](size_t at) { return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3]; };
    if (d.size() < 100) return {};
    const uint32_t headerSize = be(0), format = be(8), w = be(16), h = be(20), byteOrder = be(28), bpp = be(44), bpl = be(48), colors = be(76);
    if (format != 2 || bpp != 32 || w > 16384 || h > 16384 || d.size() < headerSize + colors * 12 + size_t(bpl) * h) return {};
    width = int(w);
    height = int(h);
    std::vector<uint32_t> px(size_t(w) * h);
    const size_t base = headerSize + colors * 12;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const size_t at = base + size_t(y) * bpl + x * 4;
            const uint32_t v = byteOrder == 0 ? uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 : be(at);
            px[size_t(y) * w + x] = v & 0xFFFFFF;
        }
    return px;
}

TEST_F(WindowE2ETest, TheWindowShowsTheHeadlessRenderersPicture) {
    // The headless picture of the main screen, once the game is up and still.
    {
        auto r = RunCommand(ShellQuote(vela::test::BuiltProgram("player")) + " --package " + ShellQuote(Fixture() + "/package") +
                            " --data " + ShellQuote(dir.Sub("headless/persistent")) + " --cache " + ShellQuote(dir.Sub("headless/cache")) +
                            " --offline --frames 90 --screen 540x960 --screenshot " + ShellQuote(dir.Sub("shots")) + " 2>&1");
        ASSERT_EQ(r.exitCode, 0) << r.output;
    }
    StartPlayer();
    X("sleep 1; xwd -silent -id " + window + " -out " + ShellQuote(dir.Sub("window.xwd")));
    int w = 0, h = 0;
    const auto grabbed = ReadXwd(dir.Sub("window.xwd"), w, h);
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    std::string last;
    for (auto& e : std::filesystem::directory_iterator(dir.Sub("shots"))) last = std::max(last, e.path().string());
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> png(cairo_image_surface_create_from_png(last.c_str()),
                                                                          cairo_surface_destroy);
    ASSERT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS) << last;
    ASSERT_EQ(cairo_image_surface_get_width(png.get()), kWidth);
    const unsigned char* data = cairo_image_surface_get_data(png.get());
    const int stride = cairo_image_surface_get_stride(png.get());
    int differing = 0, worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t want = reinterpret_cast<const uint32_t*>(data + ptrdiff_t(y) * stride)[x] & 0xFFFFFF;
            const uint32_t got = grabbed[size_t(y) * w + x];
            int diff = 0;
            for (int shift : {0, 8, 16}) diff = std::max(diff, std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)));
            worst = std::max(worst, diff);
            if (diff > 2) ++differing;
        }
    EXPECT_EQ(differing, 0) << "pixels further than 2 apart (worst " << worst << ") from " << last;
}

TEST_F(WindowE2ETest, AResizeIsANewScreenWithTheSafeAreasInsets) {
    StartPlayer({"--safe-area", "0,60,0,40"});
    EXPECT_NE(Log().find("safeArea: (x:0.00, y:40.00, width:540.00, height:860.00)"), std::string::npos) << Log();
    X("xdotool windowsize " + window + " 600 800");
    WaitForLog("player: window 600x800, screen 600x800");
    WaitForLog("screenResolution: (600.00, 800.00)");
    WaitForLog("safeArea: (x:0.00, y:40.00, width:600.00, height:700.00)");
    // The UI is dumped again for the new screen.
    const std::string header = "screen 600x800  safe-area=0,60 600x700\n";
    WaitFor([&] { return engine::File::ReadAllText(NewestDump()).rfind(header, 0) == 0; }, "a dump that begins " + header);
}

TEST_F(WindowE2ETest, TheMixPlaysThroughTheAudioDeviceOrNotAtAll) {
    // SDL's disk driver is a device that writes what it plays to a file.
    StartPlayer({}, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + dir.Sub("played.raw")});
    EXPECT_NE(Log().find("player: sound through the audio driver disk"), std::string::npos) << Log();
    Click(RectOf("UIPanelMain/BtnSettings")); // a click sound
    WaitForLog("UIPanelSettings: focus gained");
    X("sleep 1");
    player->Kill(SIGTERM);
    EXPECT_EQ(player->Wait(30s), 143);
    const engine::Bytes played = engine::File::ReadAllBytes(dir.Sub("played.raw"));
    const size_t frames = played.size() / 8;
    EXPECT_GT(frames, 48000u / 2) << "half a second or more was played";
    size_t loud = 0;
    for (size_t i = 0; i + 4 <= played.size(); i += 4) {
        float v;
        std::memcpy(&v, played.data() + i, 4);
        if (std::fabs(v) > 0.01f) ++loud;
    }
    EXPECT_GT(loud, 100u) << "the music and the click are heard";
    player.reset();

    // No device: a warning, silence, and the game runs on.
    StartPlayer({}, {"SDL_AUDIODRIVER=none-such"}, "silent");
    EXPECT_NE(Log().find("[Warning] player: no audio device ("), std::string::npos) << Log();
    EXPECT_NE(player->Output().find("the game plays in silence"), std::string::npos) << player->Output();
}

#if VELA_TEST_XLIB
// What a window manager sends when its close button is pressed.
bool AskToClose(const std::string& display, unsigned long window) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(x, window, False, NoEventMask, &e) != 0;
    XCloseDisplay(x);
    return sent;
}

TEST_F(WindowE2ETest, ClosingTheWindowQuitsTheApp) {
    StartPlayer();
    ASSERT_TRUE(AskToClose(display, std::stoul(window)));
    EXPECT_EQ(player->Wait(30s), 0) << player->Output();
    EXPECT_NE(Log().find("player: the window was closed"), std::string::npos) << Log();
    EXPECT_NE(player->Output().find("(the app quit)"), std::string::npos) << player->Output();
}
#endif

} // namespace
