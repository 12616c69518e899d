/*
 * Runs music on one dedicated channel and sound effects on a pool that grows when no channel is
 * free. OnInit builds the scene objects and hooks OnUpdate to the host's update callback. That
 * hook lets ended effects free their channels and empties the per-path start counts that PlaySFX
 * checks. The optional holding those counts also marks the manager as initialised, which the
 * playback calls test first.
 */
#include "framework/audio/AudioManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Delegate.h"
#include "engine/core/Errors.h"
#include "engine/core/Transform.h"

namespace vela {

namespace {

// A new scene object `name` with an audio source, under `parent`.
std::shared_ptr<engine::AudioSource> MakeSourceObject(const std::string& name, const std::shared_ptr<engine::GameObject>& parent) {
    auto object = engine::GameObject::Create(name);
    object->transform()->SetParent(parent->transform(), false);
    auto source = object->AddComponent<engine::AudioSource>();
    source->SetPlayOnAwake(false);
    return source;
}

} // namespace

void AudioManager::Initialised() const {
    if (!curSFXNumDict) throw engine::InvalidOperationException("AudioManager: OnInit has not been called");
}

const AudioChannel& AudioManager::BGMChannel() const {
    Initialised();
    return *bgmAudioSource;
}

void AudioManager::OnInit() {
    if (curSFXNumDict) return;
    curSFXNumDict.emplace();
    behavior = UpdateBehaviour::Create<AudioManagerUpdater>("AudioManagerUpdater", true);
    const auto& hostObject = behavior->gameObject();
    bgmAudioSource.emplace(MakeSourceObject("BGM", hostObject));
    SFXRoot = engine::GameObject::Create("SFXRoot");
    SFXRoot->transform()->SetParent(hostObject->transform(), false);
    behavior->onUpdate.Add(engine::Action<>::Bind<&AudioManager::OnUpdate>(this));
}

void AudioManager::PlayBGM(const std::string& path, float volume) {
    Initialised();
    bgmAudioSource->Play(path, true);
    SetBGMVolume(volume);
}

void AudioManager::PauseBGM() {
    Initialised();
    bgmAudioSource->Pause();
}

void AudioManager::ResumeBGM() {
    Initialised();
    bgmAudioSource->Resume();
}

void AudioManager::StopBGM() {
    Initialised();
    bgmAudioSource->Clear();
}

void AudioManager::SetBGMVolume(float volume) {
    Initialised();
    bgmAudioSource->SetVolume(volume);
}

void AudioManager::PlaySFX(const std::string& path, float volume, int32_t maxNum) {
    Initialised();
    auto& counts = *curSFXNumDict;
    auto counted = counts.find(path);
    if (counted != counts.end()) {
        // Zero means no limit. With maxNum 3, the first three starts of a path bring its count to
        // 3 and the fourth returns here, uncounted.
        if (maxNum != 0 && counted->second >= maxNum) return;
        ++counted->second;
    } else {
        counts.emplace(path, 1);
    }

    AudioChannel* channel = nullptr;
    for (auto& c : SFXChannelList) {
        if (c.isFree()) {
            channel = &c;
            break;
        }
    }
    if (!channel) {
        // The pointer is taken after emplace_back, which may move the existing channels, and is
        // not kept beyond this call.
        channel = &SFXChannelList.emplace_back(MakeSourceObject("Free", SFXRoot));
        channel->SetVolume(volume);
    }
    channel->Play(path, false);
}

void AudioManager::StopSFX(const std::string& path) {
    Initialised();
    // A channel whose clip failed to load is free but still labelled with the path, so the label
    // alone does not show that it is busy.
    for (auto& c : SFXChannelList)
        if (!c.isFree() && c.path() == path) c.Clear();
}

void AudioManager::SetSFXVolume(int32_t volume) {
    Initialised();
    for (auto& c : SFXChannelList) c.SetVolume(static_cast<float>(volume));
}

// The music channel is left out, so that paused music stays paused.
void AudioManager::OnUpdate() {
    for (auto& c : SFXChannelList) c.Update();
    // Emptying the counts here makes the maxNum limit cover the starts between two updates.
    curSFXNumDict->clear();
}

} // namespace vela
