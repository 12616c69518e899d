#pragma once
// Late binding of sprite atlases. When the engine needs an atlas that is not
// registered (a sprite packed into it is shown), it raises atlasRequested with
// the atlas's tag and a callback; whoever can load the atlas answers through
// the callback, which registers it and raises atlasRegistered.
//
//   SpriteAtlasManager::atlasRequested().Add(Action<...>([](const std::string& tag, auto answer) {
//       answer(LoadAtlasSomehow(tag));
//   }));
#include "engine/assets/SpriteAtlas.h"
#include "engine/core/ListenerList.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {

class SpriteAtlasManager {
public:
    using Answer = std::function<void(const std::shared_ptr<SpriteAtlas>& atlas)>;

    static ListenerList<std::string, Answer>& atlasRequested();
    static ListenerList<std::shared_ptr<SpriteAtlas>>& atlasRegistered();

    // The engine asks for the atlas of `tag`: a registered live atlas is
    // returned at once; otherwise the request is raised and whatever an
    // answer registered is returned (null when nobody answered).
    static std::shared_ptr<SpriteAtlas> RequestAtlas(const std::string& tag);
    // Registers an atlas under its tag (a null atlas registers nothing) and
    // raises atlasRegistered.
    static void Register(const std::shared_ptr<SpriteAtlas>& atlas);
    // The registered live atlas of `tag`, or null.
    static std::shared_ptr<SpriteAtlas> FindRegistered(const std::string& tag);
};

} // namespace engine
