#include "game/Game/ui/GameAudio.h"

#include "framework/audio/AudioManager.h"

#include <cstdint>

namespace game {

namespace {

constexpr const char* kMusicPath = "Audio/Theme.ogg";
constexpr const char* kClickPath = "Audio/Click.ogg";
constexpr float kMusicVolume = 0.6f;
constexpr float kClickVolume = 1.0f;
constexpr int32_t kClicksPerFrame = 2; // a burst of clicks in one frame is heard as one or two

vela::AudioManager& Audio() {
    static vela::AudioManager& audio = [] () -> vela::AudioManager& {
        vela::AudioManager::GetInstance().OnInit();
        return vela::AudioManager::GetInstance();
    }();
    return audio;
}

} // namespace

void GameAudio::PlayMainMusic() { Audio().PlayBGM(kMusicPath, kMusicVolume); }

void GameAudio::PlayClick() { Audio().PlaySFX(kClickPath, kClickVolume, kClicksPerFrame); }

} // namespace game
