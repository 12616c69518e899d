#pragma once
// A texture: its pixel size (read from the PNG header it was loaded from) and
// the encoded image. The headless engine never decodes pixels.
#include "engine/assets/Asset.h"
#include "engine/core/File.h"

namespace engine {

class Texture2D final : public Asset {
public:
    // A texture of the given size with no image data (made at run time).
    Texture2D(std::string name, int width, int height) : Asset(std::move(name)), m_width(width), m_height(height) {}
    // A texture from PNG bytes; throws InvalidDataException when the header is not a valid PNG header.
    static std::shared_ptr<Texture2D> FromPng(std::string name, Bytes png);

    const char* typeName() const override { return "Texture2D"; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const Bytes& encodedBytes() const { return m_encoded; }

private:
    int m_width;
    int m_height;
    Bytes m_encoded;
};

} // namespace engine
