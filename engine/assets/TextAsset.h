#pragma once
// Bytes stored as an asset: text tables, data files, metadata images.
#include "engine/assets/Asset.h"
#include "engine/core/File.h"

#include <string>

namespace engine {

class TextAsset final : public Asset {
public:
    TextAsset(std::string name, Bytes bytes) : Asset(std::move(name)), m_bytes(std::move(bytes)) {}
    const char* typeName() const override { return "TextAsset"; }

    const Bytes& bytes() const { return m_bytes; }
    // The bytes as text (taken as UTF-8, unchanged).
    std::string text() const { return std::string(m_bytes.begin(), m_bytes.end()); }

private:
    Bytes m_bytes;
};

} // namespace engine
