/*
 * Maps tags to atlases and asks listeners for those it lacks. RequestAtlas looks in the map,
 * raises the request with a callback that ends in Register, and looks again. An answer that comes
 * after that second look does not reach the caller, but is still registered and announced.
 */
#include "engine/assets/SpriteAtlasManager.h"

#include <map>

namespace engine {

namespace {

struct State {
    ListenerList<std::string, SpriteAtlasManager::Answer> requested;
    ListenerList<std::shared_ptr<SpriteAtlas>> registered;
    std::map<std::string, std::weak_ptr<SpriteAtlas>> byTag; // the atlas stays owned by its loader
};

State& S() {
    static auto* s = new State();
    return *s;
}

} // namespace

ListenerList<std::string, SpriteAtlasManager::Answer>& SpriteAtlasManager::atlasRequested() { return S().requested; }
ListenerList<std::shared_ptr<SpriteAtlas>>& SpriteAtlasManager::atlasRegistered() { return S().registered; }

std::shared_ptr<SpriteAtlas> SpriteAtlasManager::FindRegistered(const std::string& tag) {
    auto it = S().byTag.find(tag);
    if (it == S().byTag.end()) return nullptr;
    auto atlas = it->second.lock();
    // An atlas that was destroyed but is still held can be locked, so its liveness is checked
    // separately.
    return IsAlive(atlas) ? atlas : nullptr;
}

void SpriteAtlasManager::Register(const std::shared_ptr<SpriteAtlas>& atlas) {
    if (!IsAlive(atlas)) return;
    // Stored before the event is raised, so listeners can already find the atlas by tag. A later
    // atlas with the same tag replaces the earlier one.
    S().byTag[atlas->tag()] = atlas;
    S().registered.Raise(atlas);
}

std::shared_ptr<SpriteAtlas> SpriteAtlasManager::RequestAtlas(const std::string& tag) {
    if (auto atlas = FindRegistered(tag)) return atlas;
    S().requested.Raise(tag, Answer([](const std::shared_ptr<SpriteAtlas>& atlas) { Register(atlas); }));
    return FindRegistered(tag);
}

} // namespace engine
