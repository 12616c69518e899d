#include "app/player/PlayerOptions.h"

#include "engine/core/Application.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"

#include <cstdlib>
#include <filesystem>

namespace vela::player {

const char* const kPlayerUsage =
    "usage: player [--package DIR] [--data DIR] [--cache DIR] [--platform Android|LinuxPlayer]\n"
    "              [--offline] [--verbose] [--frames N | --seconds S] [--answer-app-update update|ignore]\n"
    "              [--unpaced] [--audio-out FILE.wav]\n";

namespace {

std::string Value(int& i, int argc, char** argv) {
    std::string flag = argv[i];
    if (i + 1 >= argc) throw engine::ArgumentException(flag + " needs a value");
    return argv[++i];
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
        } else {
            throw engine::ArgumentException("unknown argument \"" + a + "\"");
        }
    }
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
    Application::SetInternetReachability(o.offline ? engine::NetworkReachability::NotReachable
                                                   : engine::NetworkReachability::ReachableViaLocalAreaNetwork);
}

} // namespace vela::player
