/*
 * Reads the build settings from JSON, either the copy embedded in the program or a file given by
 * path. Both routes go through Parse, which requires four text fields and checks the decoded sizes
 * of the AES key and IV, so a returned object has passed those checks. Failures of the content
 * surface as engine::FormatException.
 */
#include "framework/core/BuildSettings.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/core/Base64.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#ifndef VELA_BUILD_SETTINGS_FILE
#error "VELA_BUILD_SETTINGS_FILE must name the build settings file (set by framework/CMakeLists.txt)"
#endif

namespace vela {

namespace detail {
// The settings' public fields as JSON, generated from the settings file at build time.
extern const char* const kEmbeddedBuildSettings;
} // namespace detail

namespace {

std::string TextField(const nlohmann::json& root, std::string_view name) {
    auto it = root.find(name);
    if (it == root.end()) throw engine::FormatException(fmt::format("build settings: \"{}\" is missing", name));
    if (!it->is_string()) throw engine::FormatException(fmt::format("build settings: \"{}\" is not text", name));
    return it->get<std::string>();
}

void RequireBase64Bytes(const std::string& value, std::string_view name, size_t bytes) {
    size_t decoded = 0;
    try {
        decoded = Base64Decode(value).size();
    } catch (const engine::FormatException&) {
        // The messages here give the field's name and at most its decoded size, not its value.
        throw engine::FormatException(fmt::format("build settings: \"{}\" is not valid Base64", name));
    }
    if (decoded != bytes) {
        throw engine::FormatException(
            fmt::format("build settings: \"{}\" must decode to {} bytes, not {}", name, bytes, decoded));
    }
}

} // namespace

const BuildSettings& BuildSettings::Instance() {
    // Parsed on the first call and shared afterwards. If Parse throws, the static stays
    // uninitialised and the next call parses again.
    static const BuildSettings settings = Parse(detail::kEmbeddedBuildSettings);
    return settings;
}

std::string BuildSettings::DefaultPath() { return VELA_BUILD_SETTINGS_FILE; }

BuildSettings BuildSettings::LoadFromFile(const std::string& path) {
    // Read outside the try block, so a read error passes through as thrown; only format errors get
    // the path put in front.
    std::string text = engine::File::ReadAllText(path);
    try {
        return Parse(text);
    } catch (const engine::FormatException& e) {
        throw engine::FormatException(fmt::format("{}: {}", path, e.what()));
    }
}

BuildSettings BuildSettings::Parse(std::string_view json) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // check turns into the engine's own exception type.
    nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        throw engine::FormatException("build settings: not a JSON object");
    }
    BuildSettings s;
    s.m_aesKey = TextField(root, kAesKeyField);
    s.m_aesIV = TextField(root, kAesIVField);
    s.m_attributionApiKey = TextField(root, kAttributionApiKeyField);
    s.m_hotCodeSigningPublicKey = TextField(root, kHotCodeSigningPublicKeyField);
    // The decoded bytes serve only for the size check; the members keep the Base64 text. An empty
    // key decodes to 0 bytes and is refused.
    RequireBase64Bytes(s.m_aesKey, kAesKeyField, 32);
    RequireBase64Bytes(s.m_aesIV, kAesIVField, 16);
    return s;
}

} // namespace vela
