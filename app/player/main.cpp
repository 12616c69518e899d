// The player executable: sets up the engine from the command line, loads the
// first scene from the app package (its entry component starts the shell) and
// runs headless until the app quits or a limit is reached. The launch panels
// are shown on the terminal; the platform log goes to player.log in the data
// directory (and to stderr with --verbose).
#include "app/player/LaunchScreen.h"
#include "app/player/PlayerOptions.h"
#include "app/player/UICapture.h"

#include "engine/assets/ObjectTemplates.h"
#include "engine/assets/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/InputScript.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <mutex>
#include <unistd.h>

namespace {

constexpr const char* kFirstScene = "Prefabs/LaunchScene";

// Writes every platform log line to the log file, and to stderr when verbose.
class LogFile {
public:
    LogFile(const std::string& path, bool verbose) : m_out(path, std::ios::app), m_verbose(verbose) {
        engine::Debug::SetSink([this](engine::LogType type, const std::string& message) {
            std::lock_guard lock(m_mutex);
            m_out << "[" << engine::LogTypeName(type) << "] " << message << "\n";
            m_out.flush();
            if (m_verbose || type == engine::LogType::Error || type == engine::LogType::Exception)
                engine::Debug::StderrSink(type, message);
        });
    }
    ~LogFile() { engine::Debug::SetSink(nullptr); }

private:
    std::mutex m_mutex;
    std::ofstream m_out;
    bool m_verbose;
};

} // namespace

int main(int argc, char** argv) {
    vela::player::PlayerOptions options;
    try {
        options = vela::player::ParsePlayerOptions(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "player: %s\n%s", e.what(), vela::player::kPlayerUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(vela::player::kPlayerUsage, stdout);
        return 0;
    }
    try {
        vela::player::ApplyPlayerOptions(options);
        std::string logPath = engine::Application::persistentDataPath() + "/player.log";
        LogFile log(logPath, options.verbose);
        engine::Debug::Log("player: package " + engine::Application::streamingAssetsPath());

        auto scene = engine::Resources::Load<engine::ObjectTemplate>(kFirstScene);
        if (!scene) throw engine::FileNotFoundException(std::string("the app package has no first scene \"") + kFirstScene + "\"", 2);
        engine::SceneManager::RegisterScene("Launch", [scene] { engine::Instantiate(scene); });

        std::optional<engine::InputScript> input;
        int inputHook = 0;
        if (!options.inputScript.empty()) {
            input = engine::InputScript::Load(options.inputScript);
            inputHook = engine::Engine::Instance().AddFrameHook(engine::FramePhase::Layout, [&input] { input->QueueDue(); });
            input->QueueDue();
        }
        vela::player::CapturePlan dumps;
        dumps.frames.insert(options.dumpUiFrames.begin(), options.dumpUiFrames.end());
        dumps.atExit = options.dumpUiAtExit;
        dumps.onChange = options.dumpUiOnChange;
        const bool dumpToStdout = options.dumpUiTo == "-";
        vela::player::UICapture capture(dumps, options.dumpUiTo.empty() ? engine::Application::persistentDataPath() : options.dumpUiTo,
                                        stdout);

        // Dumps on stdout come between whole status lines.
        vela::player::LaunchScreen screen(stdout, !dumpToStdout && ::isatty(::fileno(stdout)) == 1);
        screen.SetAppUpdateAnswer(options.answerAppUpdate);
        engine::SceneManager::LoadScene("Launch");
        const auto runStart = std::chrono::steady_clock::now();
        engine::Engine::Instance().Run({options.frames, options.seconds, options.unpaced});
        const double runMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - runStart).count();
        if (inputHook != 0) engine::Engine::Instance().RemoveFrameHook(inputHook);
        screen.Finish();
        capture.AtExit();
        const auto frames = engine::Time::frameCount();
        std::printf("player: ended after %lld frames in %.0f ms%s, longest frame %.1f ms; log: %s\n",
                    static_cast<long long>(frames), runMs, engine::Application::quitRequested() ? " (the app quit)" : "",
                    engine::Engine::Instance().longestFrameSeconds() * 1000, logPath.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "player: fatal: %s\n", e.what());
        return 1;
    }
}
