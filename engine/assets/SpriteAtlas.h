#pragma once
// A sprite atlas: a tag (by which the engine asks for it) and its sprites.
#include "engine/assets/Sprite.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class SpriteAtlas final : public Asset {
public:
    SpriteAtlas(std::string name, std::string tag, std::vector<std::shared_ptr<Sprite>> sprites)
        : Asset(std::move(name)), m_tag(std::move(tag)), m_sprites(std::move(sprites)) {}

    const char* typeName() const override { return "SpriteAtlas"; }
    const std::string& tag() const { return m_tag; }
    int spriteCount() const { return static_cast<int>(m_sprites.size()); }
    const std::vector<std::shared_ptr<Sprite>>& GetSprites() const { return m_sprites; }
    // The first sprite of that name; null when none.
    std::shared_ptr<Sprite> GetSprite(const std::string& name) const {
        for (auto& s : m_sprites)
            if (s->name() == name) return s;
        return nullptr;
    }

private:
    std::string m_tag;
    std::vector<std::shared_ptr<Sprite>> m_sprites;
};

} // namespace engine
