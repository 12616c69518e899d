#include "engine/assets/Texture2D.h"

#include "engine/core/Errors.h"

#include <zlib.h>

#include <cstring>

namespace engine {

namespace {

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace

// A PNG starts with its 8-byte signature and the IHDR chunk: length 13,
// "IHDR", width and height (big-endian, 1..2^31-1), five format bytes and the
// chunk's CRC-32 over type and data.
std::shared_ptr<Texture2D> Texture2D::FromPng(std::string name, Bytes png) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::string what = "texture \"" + name + "\": ";
    if (png.size() < 33 || std::memcmp(png.data(), kSignature, 8) != 0)
        throw InvalidDataException(what + "not a PNG image");
    const uint8_t* ihdr = png.data() + 8;
    if (BigEndian32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0)
        throw InvalidDataException(what + "PNG image without its IHDR header");
    uint32_t crc = static_cast<uint32_t>(crc32(0L, ihdr + 4, 17));
    if (crc != BigEndian32(ihdr + 21)) throw InvalidDataException(what + "PNG header fails its CRC check");
    uint32_t width = BigEndian32(ihdr + 8), height = BigEndian32(ihdr + 12);
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        throw InvalidDataException(what + "PNG image with an invalid size");
    auto texture = std::make_shared<Texture2D>(std::move(name), static_cast<int>(width), static_cast<int>(height));
    texture->m_encoded = std::move(png);
    return texture;
}

} // namespace engine
