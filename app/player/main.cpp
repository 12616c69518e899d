// The player executable: sets up the engine from the command line, loads the
// first scene from the app package (its entry component starts the shell) and
// runs headless (or, with --window, in a desktop window with real input and
// sound) until the app quits, a limit is reached, the boot fails or a signal
// stops it. The launch panels are shown on the terminal; the platform log goes
// to player.log in the data directory (and to stderr with --verbose).
// Exit codes: app/player/ExitCodes.h.
#include "app/TheApp.h"
#include "app/player/ExitCodes.h"
#include "app/player/FrameStats.h"
#include "app/player/LaunchScreen.h"
#include "app/player/PlayerLog.h"
#include "app/player/PlayerOptions.h"
#include "app/player/UICapture.h"

#include "engine/assets/ObjectTemplates.h"
#include "engine/assets/Resources.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/WavFileSink.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameHook.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/ThreadShutdown.h"
#include "engine/core/Time.h"
#include "engine/ui/InputScript.h"
#include "framework/core/AppConfig.h"
#include "framework/verupdate/BackgroundDeletes.h"
#include "framework/verupdate/VerUpdate.h"
#include "framework/verupdate/VerUpdateCurInfoFetcher.h"
#include "cli/CommandLine.h"
#if VELA_PLAYER_WINDOW
#include "app/player/window/PlayerWindow.h"
#include "app/player/window/SdlAudioSink.h"
#endif

#include <chrono>
#include <filesystem>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

constexpr const char* kFirstScene = "Prefabs/LaunchScene";

volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int signal) { g_stopSignal = signal; }

// SIGINT and SIGTERM ask for a stop at the end of the frame; a second one of
// the same kind ends the process at once (the default action is back).
void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

std::string JoinArguments(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

// The versions in place before the run, for the log's header ("?" when unknown).
std::pair<std::string, std::string> VersionsInPlace() {
    engine::LogCapture quiet; // what reading them logs belongs to no run yet
    try {
        vela::VerUpdateCurInfoFetcher fetcher;
        vela::CurVerInfo info = fetcher.Fetch();
        return {info.curAppVersion, info.curNonNullResVersion()};
    } catch (const std::exception&) {
        try {
            return {vela::AppConfig::Instance()->appVersion, "?"};
        } catch (const std::exception&) {
            return {"?", "?"};
        }
    }
}

// The mix to the speakers and to a file at once.
class BothSinks final : public engine::AudioSink {
public:
    BothSinks(std::shared_ptr<engine::AudioSink> a, std::shared_ptr<engine::AudioSink> b) : m_a(std::move(a)), m_b(std::move(b)) {}
    void Write(const float* interleaved, int64_t frames) override {
        m_a->Write(interleaved, frames);
        m_b->Write(interleaved, frames);
    }

private:
    std::shared_ptr<engine::AudioSink> m_a, m_b;
};

} // namespace

int main(int argc, char** argv) {
    using namespace vela::player;
    PlayerOptions options;
    if (auto exit = ParsePlayerOptions(argc, argv, options)) return *exit;
    // Before any folder is made: a player started in the wrong place says where it looked.
    const std::string packageDir = std::filesystem::absolute(options.packageDir).lexically_normal().string();
    std::error_code missing;
    if (!std::filesystem::exists(packageDir, missing)) {
        std::fprintf(stderr, "player: no app package in %s (give the package folder or zip file with --package)\n", packageDir.c_str());
        return kExitFatal;
    }
    try {
        ApplyPlayerOptions(options);
        auto [appVersion, resVersion] = VersionsInPlace();
        PlayerLog log(engine::Application::persistentDataPath() + "/player.log", options.verbose, options.logMaxBytes);
        log.WriteHeader(appVersion, resVersion, JoinArguments(argc, argv));
        engine::Debug::Log("player: package " + engine::Application::streamingAssetsPath());

        auto scene = engine::Resources::Load<engine::ObjectTemplate>(kFirstScene);
        if (!scene) throw engine::FileNotFoundException(std::string("the app package ") + packageDir + " has no first scene \"" + kFirstScene + "\"", 2);
        engine::SceneManager::RegisterScene("Launch", [scene] { engine::Instantiate(scene); });

        std::shared_ptr<engine::WavFileSink> audioOut;
        if (!options.audioOut.empty()) {
            audioOut = std::make_shared<engine::WavFileSink>(options.audioOut, engine::AudioMixer::kFrequency,
                                                             engine::AudioMixer::kChannels);
            engine::AudioMixer::Instance().SetSink(audioOut);
        }
#if VELA_PLAYER_WINDOW
        std::unique_ptr<vela::player::PlayerWindow> window;
        std::shared_ptr<vela::player::SdlAudioSink> speakers;
        if (options.window) {
            std::string reason;
            window = vela::player::PlayerWindow::Open(options, &reason);
            if (!window) {
                std::fprintf(stderr, "player: cannot open a window: %s\n", vela::cli::Printable(reason).c_str());
                return kExitFatal;
            }
            speakers = vela::player::SdlAudioSink::Open(&reason);
            if (!speakers) {
                const std::string warning = "player: no audio device (" + vela::cli::Printable(reason) + "): the game plays in silence";
                std::fprintf(stderr, "%s\n", warning.c_str());
                engine::Debug::LogWarning(warning);
            } else {
                engine::Debug::Log("player: sound through the audio driver " + vela::cli::Printable(speakers->driver()));
                if (audioOut) engine::AudioMixer::Instance().SetSink(std::make_shared<BothSinks>(speakers, audioOut));
                else engine::AudioMixer::Instance().SetSink(speakers);
            }
        }
#else
        if (options.window) {
            std::fprintf(stderr, "player: this player was built without SDL2, so it has no --window (install libsdl2-dev and build again)\n");
            return kExitFatal;
        }
#endif
        std::optional<engine::InputScript> input;
        engine::FrameHook inputHook;
        bool quitAfterInput = false;
        if (!options.inputScript.empty()) {
            input = engine::InputScript::Load(options.inputScript);
            // A scripted run plays its whole script: a quit that the app asks for
            // before the end waits until the frame after the last step.
            inputHook = engine::FrameHook(engine::FramePhase::Layout, [&input, &quitAfterInput] {
                if (quitAfterInput && input->finished()) {
                    engine::Application::Quit();
                    return;
                }
                const bool playing = !input->finished();
                input->QueueDue();
                if (playing && engine::Application::quitRequested()) {
                    quitAfterInput = true;
                    engine::Application::ClearQuit();
                }
            });
            input->QueueDue();
        }
        vela::player::CapturePlan dumps;
        dumps.frames.insert(options.dumpUiFrames.begin(), options.dumpUiFrames.end());
        dumps.atExit = options.dumpUiAtExit;
        dumps.onChange = options.dumpUiOnChange;
        vela::player::CapturePlan shots;
        shots.frames.insert(options.shotFrames.begin(), options.shotFrames.end());
        shots.every = options.shotEvery;
        // A screenshot directory alone: a shot whenever the UI changes.
        shots.onChange = options.shotOnChange || (!options.screenshotDir.empty() && shots.frames.empty() && shots.every == 0);
        shots.atExit = !options.screenshotDir.empty(); // the last frame, unless it was just taken
        const bool dumpToStdout = options.dumpUiTo == "-";
        vela::player::UICapture capture(dumps, options.dumpUiTo.empty() ? engine::Application::persistentDataPath() : options.dumpUiTo,
                                        shots, options.screenshotDir, stdout);

        // Dumps on stdout come between whole status lines.
        vela::player::LaunchScreen screen(stdout, !dumpToStdout && ::isatty(::fileno(stdout)) == 1);
        screen.SetAppUpdateAnswer(options.answerAppUpdate);

        // Checked at the end of every frame: a boot that failed or a stop signal ends the run.
        int exitCode = kExitOk;
        InstallStopSignals();
        engine::FrameHook watch(engine::FramePhase::Layout, [&] {
            if (exitCode != kExitOk) return;
            if (const auto& failure = vela::TheApp::GetInstance().bootFailure()) {
                screen.Finish();
                std::fprintf(stderr, "player: the boot failed in %s: %s\n", failure->stage.c_str(), failure->reason.c_str());
                exitCode = kExitBootFailed;
                engine::Application::Quit();
            } else if (g_stopSignal != 0) {
                exitCode = kExitSignalBase + g_stopSignal;
                engine::Application::Quit();
            }
        });

        engine::SceneManager::LoadScene("Launch");
        FrameStats frameStats;
        const auto runStart = std::chrono::steady_clock::now();
        engine::Engine::Instance().Run({options.frames, options.seconds, options.unpaced});
        const double runMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - runStart).count();
        watch.Reset();
        inputHook.Reset();
        screen.Finish();
        capture.AtExit();
#if VELA_PLAYER_WINDOW
        // The audio thread stops before the window goes.
        engine::AudioMixer::Instance().SetSink(audioOut);
        speakers.reset();
        window.reset();
#endif
        // A deletion the update started (its emptied cache, obsolete files)
        // ends before the process does, for a bounded time.
        if (!vela::BackgroundDeletes::WaitUntilIdle(std::chrono::seconds(10)))
            engine::Debug::LogWarning("player: old update files are still being deleted at the exit; the next start goes on");
        if (audioOut) {
            engine::AudioMixer::Instance().SetSink(nullptr);
            audioOut->Close();
            std::printf("player: audio mix written to %s (%.1f s)\n", options.audioOut.c_str(),
                        static_cast<double>(audioOut->framesWritten()) / engine::AudioMixer::kFrequency);
        }
        // The engine's threads end here, in their order, while the log still
        // takes what they write.
        engine::ShutdownThreads();
        if (exitCode >= kExitSignalBase) {
            vela::VerUpdate::GetInstance().SaveResUpdateProgress();
            engine::Debug::LogWarning("player: stopped by signal " + std::to_string(exitCode - kExitSignalBase));
            std::printf("interrupted; the update continues at the next start\n");
            return exitCode;
        }
        if (exitCode != kExitOk) return exitCode;
        const auto frames = engine::Time::frameCount();
        if (capture.shotsWritten() > 0)
            std::printf("player: %d screenshots in %s\n", capture.shotsWritten(), options.screenshotDir.c_str());
        const int errors = log.errorCount();
        const std::string errorNote = errors == 0 ? "" : "; " + std::to_string(errors) + (errors == 1 ? " error" : " errors") + " logged";
        std::printf("player: ended after %lld frames in %.0f ms%s, longest frame %.1f ms%s; log: %s\n",
                    static_cast<long long>(frames), runMs, engine::Application::quitRequested() ? " (the app quit)" : "",
                    engine::Engine::Instance().longestFrameSeconds() * 1000, errorNote.c_str(),
                    log.opened() ? log.path().c_str() : "none (it could not be opened)");
        frameStats.Print(stdout);
        if (!options.frameStatsCsv.empty()) frameStats.WriteCsv(options.frameStatsCsv);
        return kExitOk;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "player: fatal: %s\n", e.what());
        return kExitFatal;
    }
}
