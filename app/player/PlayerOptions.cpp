#include "app/player/PlayerOptions.h"

#include "engine/core/Application.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/ui/Screen.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace vela::player {

const char* const kPlayerUsage =
    "usage: player [--package DIR] [--data DIR] [--cache DIR] [--platform Android|LinuxPlayer]\n"
    "              [--offline] [--verbose] [--frames N | --seconds S] [--answer-app-update update|ignore]\n"
    "              [--unpaced] [--screen WxH] [--input FILE] [--frame-stats FILE]\n"
    "              [--dump-ui FRAME,...|exit|change] [--dump-ui-to DIR|-] [--log-max-bytes N]\n"
    "              [--screenshot DIR [--shot-every N] [--shot-at FRAME,...] [--shot-on change]]\n"
    "              [--audio-out FILE.wav]\n"
    "exit status: 0 the app quit or the limit was reached, 1 the player could not start,\n"
    "             2 a wrong command line, 3 the boot ended with an error (stage and reason on stderr),\n"
    "             130 / 143 stopped by SIGINT / SIGTERM at the end of a frame (the update resumes next start)\n";

namespace {

std::string Value(int& i, int argc, char** argv) {
    std::string flag = argv[i];
    if (i + 1 >= argc) throw engine::ArgumentException(flag + " needs a value");
    return argv[++i];
}

int64_t WholeNumber(const std::string& flag, const std::string& v, int64_t min) {
    char* end = nullptr;
    errno = 0;
    long long n = std::strtoll(v.c_str(), &end, 10);
    if (v.empty() || *end || errno == ERANGE || n < min)
        throw engine::ArgumentException(flag + " needs a whole number of at least " + std::to_string(min) + ", not \"" + v + "\"");
    return n;
}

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

void ParseDumpUi(const std::string& v, PlayerOptions& o) {
    for (auto& item : CommaList(v)) {
        if (item == "exit") o.dumpUiAtExit = true;
        else if (item == "change") o.dumpUiOnChange = true;
        else o.dumpUiFrames.push_back(WholeNumber("--dump-ui", item, 1));
    }
}

void ParseScreen(const std::string& v, PlayerOptions& o) {
    auto x = v.find('x');
    if (x == std::string::npos) throw engine::ArgumentException("--screen takes WIDTHxHEIGHT, not \"" + v + "\"");
    constexpr int64_t kMaxSide = 16384;
    int64_t w = WholeNumber("--screen", v.substr(0, x), 1), h = WholeNumber("--screen", v.substr(x + 1), 1);
    if (w > kMaxSide || h > kMaxSide) throw engine::ArgumentException("--screen sides are at most 16384 pixels, not \"" + v + "\"");
    o.screenWidth = static_cast<int>(w);
    o.screenHeight = static_cast<int>(h);
}

} // namespace

PlayerOptions ParsePlayerOptions(int argc, char** argv) {
    PlayerOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--package") o.packageDir = Value(i, argc, argv);
        else if (a == "--data") o.dataDir = Value(i, argc, argv);
        else if (a == "--cache") o.cacheDir = Value(i, argc, argv);
        else if (a == "--platform") {
            o.platform = Value(i, argc, argv);
            if (o.platform != "Android" && o.platform != "LinuxPlayer")
                throw engine::ArgumentException("unknown platform \"" + o.platform + "\"");
        } else if (a == "--offline") o.offline = true;
        else if (a == "--verbose") o.verbose = true;
        else if (a == "--unpaced") o.unpaced = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--answer-app-update") {
            o.answerAppUpdate = Value(i, argc, argv);
            if (o.answerAppUpdate != "update" && o.answerAppUpdate != "ignore")
                throw engine::ArgumentException("--answer-app-update takes update or ignore, not \"" + o.answerAppUpdate + "\"");
        }
        else if (a == "--audio-out") {
            o.audioOut = Value(i, argc, argv);
            if (o.audioOut.empty()) throw engine::ArgumentException("--audio-out needs a file name");
        }
        else if (a == "--log-max-bytes") {
            std::string v = Value(i, argc, argv);
            char* end = nullptr;
            long long n = std::strtoll(v.c_str(), &end, 10);
            if (v.empty() || *end || n <= 0) throw engine::ArgumentException("--log-max-bytes needs a positive whole number, not \"" + v + "\"");
            o.logMaxBytes = n;
        }
        else if (a == "--frames") {
            std::string v = Value(i, argc, argv);
            char* end = nullptr;
            long long n = std::strtoll(v.c_str(), &end, 10);
            if (v.empty() || *end || n < 0) throw engine::ArgumentException("--frames needs a whole number, not \"" + v + "\"");
            o.frames = n;
        } else if (a == "--seconds") {
            std::string v = Value(i, argc, argv);
            char* end = nullptr;
            double s = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || s < 0) throw engine::ArgumentException("--seconds needs a number, not \"" + v + "\"");
            o.seconds = s;
        } else if (a == "--screen") {
            ParseScreen(Value(i, argc, argv), o);
        } else if (a == "--dump-ui") {
            ParseDumpUi(Value(i, argc, argv), o);
        } else if (a == "--dump-ui-to") {
            o.dumpUiTo = Value(i, argc, argv);
        } else if (a == "--screenshot") {
            o.screenshotDir = Value(i, argc, argv);
        } else if (a == "--shot-every") {
            o.shotEvery = WholeNumber(a, Value(i, argc, argv), 1);
        } else if (a == "--shot-at") {
            for (auto& f : CommaList(Value(i, argc, argv))) o.shotFrames.push_back(WholeNumber(a, f, 1));
        } else if (a == "--shot-on") {
            std::string v = Value(i, argc, argv);
            if (v != "change") throw engine::ArgumentException("--shot-on takes change, not \"" + v + "\"");
            o.shotOnChange = true;
        } else if (a == "--input") {
            o.inputScript = Value(i, argc, argv);
        } else if (a == "--frame-stats") {
            o.frameStatsCsv = Value(i, argc, argv);
        } else {
            throw engine::ArgumentException("unknown argument \"" + a + "\"");
        }
    }
    const bool shotsAsked = o.shotEvery > 0 || !o.shotFrames.empty() || o.shotOnChange;
    if (shotsAsked && o.screenshotDir.empty())
        throw engine::ArgumentException("--shot-every, --shot-at and --shot-on need --screenshot DIR");
    return o;
}

void ApplyPlayerOptions(const PlayerOptions& o) {
    using engine::Application;
    auto absolute = [](const std::string& p) { return std::filesystem::absolute(p).lexically_normal().string(); };
    Application::SetPlatform(o.platform == "Android" ? engine::RuntimePlatform::Android : engine::RuntimePlatform::LinuxPlayer);
    engine::Directory::CreateDirectory(o.dataDir);
    engine::Directory::CreateDirectory(o.cacheDir);
    Application::SetPersistentDataPath(absolute(o.dataDir));
    Application::SetTemporaryCachePath(absolute(o.cacheDir));
    Application::SetStreamingAssetsPath(absolute(o.packageDir));
    engine::Screen::SetResolution(o.screenWidth, o.screenHeight);
    Application::SetInternetReachability(o.offline ? engine::NetworkReachability::NotReachable
                                                   : engine::NetworkReachability::ReachableViaLocalAreaNetwork);
}

} // namespace vela::player
