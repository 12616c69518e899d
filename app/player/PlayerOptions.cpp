/*
 * Turns the command line into PlayerOptions and then applies them to the engine's global state.
 * Values with their own syntax are parsed twice: during CLI11's pass a validator runs the parser
 * on a scratch PlayerOptions, and once the whole line is accepted the same parser fills the real
 * one. The parsers report a bad value by throwing ArgumentException, which the validator turns
 * into CLI11's error text. Rules that span two options, such as insets against the screen size,
 * are checked last, when both values are known. Applying is a separate step that creates
 * directories and sets paths, screen and network state.
 */
#include "app/player/PlayerOptions.h"

#include "engine/core/Application.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/net/TlsTrust.h"
#include "engine/ui/Screen.h"
#include "cli/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <functional>

namespace vela::player {

const char* const kPlayerExitCodes =
    "exit codes: 0 the app quit or the limit was reached, 1 the player could not start,\n"
    "            2 a wrong command line, 3 the boot ended with an error (stage and reason on stderr),\n"
    "            130 / 143 stopped by SIGINT / SIGTERM at the end of a frame (the update resumes next start)";

namespace {

int64_t WholeNumber(const std::string& flag, const std::string& v, int64_t min) {
    char* end = nullptr;
    // strtoll leaves errno alone on success, so an ERANGE left by an earlier call would reject a
    // good number.
    errno = 0;
    long long n = std::strtoll(v.c_str(), &end, 10);
    // An empty string would otherwise read as 0, and *end is non-zero when characters remain:
    // "12x" stops at the x and is refused. The strtoll result is clamped on overflow, hence the
    // ERANGE test.
    if (v.empty() || *end || errno == ERANGE || n < min)
        throw engine::ArgumentException(flag + " needs a whole number of at least " + std::to_string(min) + ", not \"" + v + "\"");
    return n;
}

// Keeps empty fields: "3,,5" gives three items and "" gives one. The number parsers then reject
// the empty item, so a stray comma is an error and not silently skipped.
std::vector<std::string> CommaList(const std::string& v) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t at = v.find(',', start);
        out.push_back(v.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

// "1,30,exit" adds frames 1 and 30 and sets the exit flag. A word that is neither exit nor change
// falls through to the number check and is reported there. Frames are appended, so a second run on
// the same options would list them twice.
void ParseDumpUi(const std::string& v, PlayerOptions& o) {
    for (auto& item : CommaList(v)) {
        if (item == "exit") o.dumpUiAtExit = true;
        else if (item == "change") o.dumpUiOnChange = true;
        else o.dumpUiFrames.push_back(WholeNumber("--dump-ui", item, 1));
    }
}

void ParseScreen(const std::string& v, PlayerOptions& o) {
    // Splits at the first x: "1280x720" gives 1280 and 720, while in "1x2x3" the height is "2x3"
    // and fails as a number.
    auto x = v.find('x');
    if (x == std::string::npos) throw engine::ArgumentException("--screen takes WIDTHxHEIGHT, not \"" + v + "\"");
    constexpr int64_t kMaxSide = 16384;
    int64_t w = WholeNumber("--screen", v.substr(0, x), 1), h = WholeNumber("--screen", v.substr(x + 1), 1);
    // The cap also makes the casts to int below lossless.
    if (w > kMaxSide || h > kMaxSide) throw engine::ArgumentException("--screen sides are at most 16384 pixels, not \"" + v + "\"");
    o.screenWidth = static_cast<int>(w);
    o.screenHeight = static_cast<int>(h);
}

void ParseSafeArea(const std::string& v, PlayerOptions& o) {
    auto parts = CommaList(v);
    // The order is that of the Insets fields: "0,96,0,48" means 96 pixels at the top and 48 at the
    // bottom. All four are required, zeros included.
    if (parts.size() != 4) throw engine::ArgumentException("--safe-area takes LEFT,TOP,RIGHT,BOTTOM in pixels, not \"" + v + "\"");
    int64_t n[4];
    for (size_t i = 0; i < 4; ++i) {
        n[i] = WholeNumber("--safe-area", parts[i], 0);
        if (n[i] > 16384) throw engine::ArgumentException("--safe-area insets are at most 16384 pixels, not \"" + v + "\"");
    }
    o.safeAreaInsets = PlayerOptions::Insets{int(n[0]), int(n[1]), int(n[2]), int(n[3])};
}

double Scale(const std::string& v) {
    char* end = nullptr;
    double s = std::strtod(v.c_str(), &end);
    // The range is tested as a negated condition so that NaN, which strtod accepts and which fails
    // every comparison, is refused too.
    if (v.empty() || *end || !(s >= 0.05 && s <= 8)) throw engine::ArgumentException("--scale needs a number from 0.05 to 8, not \"" + v + "\"");
    return s;
}

double Seconds(const std::string& v) {
    char* end = nullptr;
    double s = std::strtod(v.c_str(), &end);
    // Zero is allowed; negative numbers and NaN fail the negated comparison.
    if (v.empty() || *end || !(s >= 0)) throw engine::ArgumentException("--seconds needs a number, not \"" + v + "\"");
    return s;
}

void ParseShotAt(const std::string& v, PlayerOptions& o) {
    for (auto& f : CommaList(v)) o.shotFrames.push_back(WholeNumber("--shot-at", f, 1));
}

} // namespace

// Options bound straight to a field of o are written by CLI11 during the parse, so after a
// non-empty result o can be partly filled and should not be used.
std::optional<int> ParsePlayerOptions(int argc, char** argv, PlayerOptions& o) {
    CLI::App app("Runs the app package headless: boots the shell, updates it from the servers its AppConfig\n"
                 "names and enters the game; the launch panels are shown on the terminal, the platform log\n"
                 "goes to player.log in the data directory.",
                 "player");
    vela::cli::Prepare(app, kPlayerExitCodes);
    // Values with their own syntax are checked by the same code that reads them afterwards.
    auto readBy = [](std::function<void(const std::string&, PlayerOptions&)> read) {
        // CLI11 takes an empty string from a validator as accepted and anything else as the error
        // message.
        return CLI::Validator(
            [read](std::string& v) -> std::string {
                // The parsed result is thrown away here; writing to o instead would add the frame
                // lists twice, once now and once after the parse.
                PlayerOptions scratch;
                try {
                    read(v, scratch);
                } catch (const std::exception& e) {
                    // CLI11 names the option itself.
                    std::string what = e.what();
                    // Cuts the leading flag from the message: "--screen takes WIDTHxHEIGHT, ..."
                    // becomes "takes WIDTHxHEIGHT, ...".
                    if (what.rfind("--", 0) == 0 && what.find(' ') != std::string::npos) what.erase(0, what.find(' ') + 1);
                    return what;
                }
                return {};
            },
            "");
    };
    // Raw texts of the options that are read after the parse. One that stays empty was not given,
    // and the default in o is then kept.
    std::string frames, seconds, screen, dumpUi, shotAt, shotOn, safeArea, scale;
    app.add_option("--package", o.packageDir, "the app package: a folder or a zip file")->type_name("PATH");
    app.add_option("--data", o.dataDir, "the persistent data folder (player.log, downloads); made when missing")->type_name("DIR");
    app.add_option("--cache", o.cacheDir, "the temporary cache folder; made when missing")->type_name("DIR");
    app.add_option("--platform", o.platform, "the platform to act as")->check(CLI::IsMember({"Android", "LinuxPlayer"}));
    app.add_option("--ca-file", o.caFile, "check https servers against the authorities in this PEM file, not the system's")
        ->type_name("FILE")
        ->check(CLI::ExistingFile)
        ->default_str("the system's");
    app.add_flag("--offline", o.offline, "start without a network");
    app.add_flag("--verbose", o.verbose, "the platform log to stderr as well");
    app.add_flag("--unpaced", o.unpaced, "run frames back to back, not at the frame rate (benchmarks)");
    auto* framesOption = app.add_option("--frames", frames, "stop after N frames")
                             ->type_name("N")
                             ->check(readBy([](const std::string& v, PlayerOptions&) { WholeNumber("--frames", v, 0); }))
                             ->default_str("no limit");
    auto* secondsOption = app.add_option("--seconds", seconds, "stop after S seconds (a decimal number)")
                              ->type_name("S")
                              ->check(readBy([](const std::string& v, PlayerOptions&) { Seconds(v); }))
                              ->default_str("no limit");
    // Only one of the two run limits can be given.
    framesOption->excludes(secondsOption);
    app.add_option("--answer-app-update", o.answerAppUpdate,
                   "how to answer an app-update tip: update presses download, ignore presses close")
        ->check(CLI::IsMember({"update", "ignore"}))
        ->default_str("wait, as a person who does nothing");
    app.add_option("--log-max-bytes", o.logMaxBytes, "player.log moves to player.log.1 past this size")
        ->check(vela::cli::Number(1, INT64_MAX));
    app.add_option("--audio-out", o.audioOut, "a WAV file that receives the audio mix")->type_name("FILE.wav")->default_str("none");
    // The default shown in the help is built from o before parsing, so it follows the values in
    // PlayerOptions.
    app.add_option("--screen", screen, "the screen size in pixels, sides at most 16384")
        ->type_name("WxH")
        ->check(readBy(ParseScreen))
        ->default_str(std::to_string(o.screenWidth) + "x" + std::to_string(o.screenHeight));
    app.add_option("--safe-area", safeArea, "the safe area as insets from the screen's edges, in pixels (a notch)")
        ->type_name("L,T,R,B")
        ->check(readBy(ParseSafeArea))
        ->default_str("the whole screen");
    auto* window = app.add_flag("--window", o.window, "show the UI in a desktop window with mouse, keys and sound (SDL2)");
    app.add_option("--scale", scale, "window pixels per screen pixel")
        ->type_name("F")
        ->check(readBy([](const std::string& v, PlayerOptions&) { Scale(v); }))
        ->needs(window)
        ->default_str("fit the desktop");
    app.add_option("--input", o.inputScript, "a script of clicks, keys and drags to play")->type_name("FILE")->check(CLI::ExistingFile);
    app.add_option("--frame-stats", o.frameStatsCsv, "every frame's main-thread time as CSV (frame,ms,phase)")
        ->type_name("FILE")
        ->default_str("none");
    app.add_option("--dump-ui", dumpUi, "dump the UI tree at these frames, at the exit and/or at each change")
        ->type_name("FRAME,...|exit|change")
        ->check(readBy(ParseDumpUi))
        ->default_str("none");
    app.add_option("--dump-ui-to", o.dumpUiTo, "where the dumps go; - for stdout")->type_name("DIR|-")->default_str("the data folder");
    auto* screenshot = app.add_option("--screenshot", o.screenshotDir, "write screenshots DIR/frame-N.png (at each UI change unless told)")
                           ->type_name("DIR")
                           ->default_str("none");
    app.add_option("--shot-every", o.shotEvery, "a screenshot every N-th frame")
        ->check(vela::cli::Number(1, INT64_MAX))
        ->needs(screenshot)
        ->default_str("off");
    app.add_option("--shot-at", shotAt, "screenshots at these frames")
        ->type_name("FRAME,...")
        ->check(readBy([](const std::string& v, PlayerOptions& s) { ParseShotAt(v, s); }))
        ->needs(screenshot)
        ->default_str("none");
    app.add_option("--shot-on", shotOn, "a screenshot at each frame whose UI tree changed")
        ->check(CLI::IsMember({"change"}))
        ->needs(screenshot)
        ->default_str("change with --screenshot alone, else off");
    if (auto exit = vela::cli::Parse(app, argc, argv)) return exit;

    // From here on the strings have passed their validators, so reading them again with the same
    // functions does not throw.
    if (!frames.empty()) o.frames = WholeNumber("--frames", frames, 0);
    if (!seconds.empty()) o.seconds = Seconds(seconds);
    // Must come before the safe-area check, which compares the insets with the final screen size.
    if (!screen.empty()) ParseScreen(screen, o);
    if (!scale.empty()) o.windowScale = Scale(scale);
    if (!safeArea.empty()) {
        ParseSafeArea(safeArea, o);
        const auto& in = *o.safeAreaInsets;
        // At least one pixel must remain each way: on a width of 1080, insets of 600 and 480 are
        // refused, 600 and 479 pass. Each inset is at most 16384, so the sums fit an int.
        if (in.left + in.right >= o.screenWidth || in.top + in.bottom >= o.screenHeight) {
            std::fprintf(stderr, "player: --safe-area %s leaves nothing of the %dx%d screen\nrun 'player --help' for the options\n",
                         vela::cli::Printable(safeArea).c_str(), o.screenWidth, o.screenHeight);
            return vela::cli::kExitUsage;
        }
    }
    if (!dumpUi.empty()) ParseDumpUi(dumpUi, o);
    if (!shotAt.empty()) ParseShotAt(shotAt, o);
    // The validator admits no word but "change", so being given at all is enough.
    o.shotOnChange = !shotOn.empty();
    return std::nullopt;
}

void ApplyPlayerOptions(const PlayerOptions& o) {
    using engine::Application;
    // Resolves against the working directory of this moment, so a later change of directory does
    // not move the paths. The normalising is purely textual: "." and ".." are folded without
    // looking at the disk.
    auto absolute = [](const std::string& p) { return std::filesystem::absolute(p).lexically_normal().string(); };
    // Everything but "Android" maps to LinuxPlayer; the option's check keeps other names out.
    Application::SetPlatform(o.platform == "Android" ? engine::RuntimePlatform::Android : engine::RuntimePlatform::LinuxPlayer);
    engine::Directory::CreateDirectory(o.dataDir);
    engine::Directory::CreateDirectory(o.cacheDir);
    Application::SetPersistentDataPath(absolute(o.dataDir));
    Application::SetTemporaryCachePath(absolute(o.cacheDir));
    Application::SetStreamingAssetsPath(absolute(o.packageDir));
    if (!o.caFile.empty()) engine::TlsTrust::SetCaFile(absolute(o.caFile));
    // The resolution has to be set before the insets, because ApplySafeAreaInsets reads the
    // current screen size.
    engine::Screen::SetResolution(o.screenWidth, o.screenHeight);
    if (o.safeAreaInsets) ApplySafeAreaInsets(*o.safeAreaInsets);
    Application::SetInternetReachability(o.offline ? engine::NetworkReachability::NotReachable
                                                   : engine::NetworkReachability::ReachableViaLocalAreaNetwork);
}

// The rectangle starts at the left and bottom insets, with y counted from the bottom edge. On a
// 1080x1920 screen, 96 at the top and 48 at the bottom give x 0, y 48, width 1080, height 1776.
void ApplySafeAreaInsets(const PlayerOptions::Insets& in) {
    const int w = engine::Screen::width(), h = engine::Screen::height();
    // Keeps the corner on the screen when it is smaller than the insets: at width 100, a left
    // inset of 150 becomes 100, and the width below stops at 0 instead of going negative.
    const int left = std::min(in.left, w), bottom = std::min(in.bottom, h);
    engine::Screen::SetSafeArea(engine::Rect(static_cast<float>(left), static_cast<float>(bottom),
                                             static_cast<float>(std::max(0, w - left - in.right)),
                                             static_cast<float>(std::max(0, h - bottom - in.top))));
}

} // namespace vela::player
