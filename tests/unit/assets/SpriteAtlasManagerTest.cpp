/*
 * Follows a request for a sprite atlas by tag: an unregistered tag goes to the request listeners,
 * one of which may hand back an atlas through the answer callback. An answered atlas is
 * registered, announced once, and returned directly by later requests until it is destroyed.
 */
#include "engine/assets/SpriteAtlasManager.h"

#include <gtest/gtest.h>

namespace {

using engine::SpriteAtlas;
using engine::SpriteAtlasManager;

std::shared_ptr<SpriteAtlas> MakeAtlas(const std::string& tag) {
    auto texture = std::make_shared<engine::Texture2D>("t", 4, 4);
    return std::make_shared<SpriteAtlas>(tag, tag, std::vector{std::make_shared<engine::Sprite>("s", texture)});
}

TEST(SpriteAtlasManager, ARequestIsAnsweredByAListenerAndRegistersTheAtlas) {
    auto common = MakeAtlas("Common");
    std::vector<std::string> requested, registered;
    SpriteAtlasManager::atlasRequested().Add(
        engine::Action<std::string, SpriteAtlasManager::Answer>([&](std::string tag, SpriteAtlasManager::Answer answer) {
            requested.push_back(tag);
            // The answer is given inside the listener call, so RequestAtlas can already return the
            // atlas. Leaving it uncalled, as for "Rare", makes the request return null.
            if (tag == "Common") answer(common);
        }));
    SpriteAtlasManager::atlasRegistered().Add(
        engine::Action<std::shared_ptr<SpriteAtlas>>([&](std::shared_ptr<SpriteAtlas> a) { registered.push_back(a->ToString()); }));

    EXPECT_EQ(SpriteAtlasManager::RequestAtlas("Common"), common);
    EXPECT_EQ(SpriteAtlasManager::RequestAtlas("Common"), common) << "a registered atlas is not requested again";
    EXPECT_EQ(SpriteAtlasManager::RequestAtlas("Rare"), nullptr) << "nobody answered";
    EXPECT_EQ(requested, (std::vector<std::string>{"Common", "Rare"}));
    EXPECT_EQ(registered, (std::vector<std::string>{"Common (SpriteAtlas)"}));

    engine::Object::DestroyImmediate(common);
    EXPECT_EQ(SpriteAtlasManager::FindRegistered("Common"), nullptr);
    // The list of requests is now Common, Rare, Common, hence three.
    SpriteAtlasManager::RequestAtlas("Common");
    EXPECT_EQ(requested.size(), 3u) << "an unloaded atlas is asked for again";
}

} // namespace
