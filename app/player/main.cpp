// The player executable: sets up the engine from the command line and runs
// the first scene headless until the app quits or a limit is reached.
#include "app/player/PlayerOptions.h"

#include "engine/core/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

#include <cstdio>
#include <exception>

namespace {

// The built-in scene until the shell has one of its own: one behaviour that
// reports its lifecycle and a frame task that waits half a second.
class DemoProbe : public engine::Behaviour {
protected:
    void Start() override {
        engine::Debug::Log("demo: Start on \"" + gameObject()->name() + "\"");
        StartFrameTask(Wait());
    }
    void Update() override { ++m_updates; }
    void OnDestroy() override { engine::Debug::Log("demo: " + std::to_string(m_updates) + " updates ran"); }

private:
    engine::FrameTask Wait() {
        co_await engine::WaitForSeconds{0.5};
        engine::Debug::Log("demo: a frame task resumed after 0.5 s at frame " + std::to_string(engine::Time::frameCount()));
    }
    int m_updates = 0;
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
        engine::SceneManager::RegisterScene("Demo", [] {
            engine::GameObject::Create("DemoProbe")->AddComponent<DemoProbe>();
        });
        engine::SceneManager::LoadScene("Demo");
        engine::Application::SetTargetFrameRate(60);
        engine::Engine::Instance().Run({options.frames, options.seconds});
        const auto frames = engine::Time::frameCount();
        engine::Engine::Instance().Reset();
        engine::Debug::Log("player: ended after " + std::to_string(frames) + " frames");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "player: fatal: %s\n", e.what());
        return 1;
    }
}
