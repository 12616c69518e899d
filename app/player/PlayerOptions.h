#pragma once
// The player's command line: where the app package and the data directories
// are, which platform to act as, offline mode, and how long to run.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vela::player {

struct PlayerOptions {
    std::string packageDir = "package";
    std::string dataDir = "data/persistent";
    std::string cacheDir = "data/cache";
    std::string platform = "Android";
    bool offline = false;
    bool verbose = false;
    bool unpaced = false; // run frames back to back (benchmarks)
    // How the headless player answers an app-update tip: "" waits (as a person
    // who does nothing would), "update" presses download, "ignore" presses close.
    std::string answerAppUpdate;
    // player.log moves to player.log.1 when it passes this size.
    int64_t logMaxBytes = 4 * 1024 * 1024;
    // A WAV file that receives the audio mix; none when empty.
    std::string audioOut;
    std::optional<int64_t> frames;
    std::optional<double> seconds;
    int screenWidth = 1080;
    int screenHeight = 1920;
    // The parts of the screen a notch, rounded corners or bars cover, in
    // pixels from each edge; the safe area is the rest. None: the whole screen.
    struct Insets {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    std::optional<Insets> safeAreaInsets;
    // A desktop window instead of headless: it shows the UI, takes the mouse
    // and keys and plays the sound. `windowScale` is window pixels per screen
    // pixel; none fits the window to the desktop.
    bool window = false;
    std::optional<double> windowScale;
    // The UI tree dump: at these frames, at the exit, and at each frame whose
    // dump differs from the last one written; to dumpUiTo ("" = the data
    // directory, "-" = stdout).
    std::vector<int64_t> dumpUiFrames;
    bool dumpUiAtExit = false;
    bool dumpUiOnChange = false;
    std::string dumpUiTo;
    // Screenshots as DIR/frame-000123.png: every N-th frame, at these frames,
    // and at each frame whose UI tree differs from the last shot's.
    std::string screenshotDir;
    int64_t shotEvery = 0;
    std::vector<int64_t> shotFrames;
    bool shotOnChange = false;
    // A script of clicks, keys and drags (engine/ui/InputScript.h).
    std::string inputScript;
    // A PEM file of the certificate authorities that https servers are
    // checked against instead of the system's; "" keeps the system's.
    std::string caFile;
    // Every frame's main-thread time as CSV ("frame,ms,phase"); "" writes none.
    std::string frameStatsCsv;
};

// Reads the command line into `options`. An empty result means: go on;
// otherwise it is the exit code, after the help or version (0) or one line on
// what is wrong (2) was printed.
std::optional<int> ParsePlayerOptions(int argc, char** argv, PlayerOptions& options);
// Sets the engine's Application from the options (directories are created).
void ApplyPlayerOptions(const PlayerOptions& options);
// Sets the screen's safe area from insets for the screen's current size; the
// area never goes below nothing when the screen is smaller than the insets.
void ApplySafeAreaInsets(const PlayerOptions::Insets& insets);

} // namespace vela::player
