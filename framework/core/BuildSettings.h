#pragma once
// The settings a build is made with, kept out of the source: the resource
// cipher's key and vector (Base64), the install-attribution SDK's key and the
// public key that signs hot code. They come from one JSON file, named when the
// program is built (CMake cache variable VELA_BUILD_SETTINGS_FILE, by default
// config/build-settings.json with development values): the build embeds its
// four fields (cmake/EmbedBuildSettings.cmake), and Instance() reads them from
// the program itself, never from a file at run time. The resource tools read
// the same file with LoadFromFile. A private key never enters a build.
//
// These values are secrets of the build: never log them. Error messages name
// the field, never its value.
#include <string>
#include <string_view>

namespace vela {

class BuildSettings {
public:
    static constexpr std::string_view kAesKeyField = "aesKey";
    static constexpr std::string_view kAesIVField = "aesIV";
    static constexpr std::string_view kAttributionApiKeyField = "attributionApiKey";
    static constexpr std::string_view kHotCodeSigningPublicKeyField = "hotCodeSigningPublicKey";

    // The settings this program was built with. Throws like Parse.
    static const BuildSettings& Instance();
    // The file the build embedded (the resource tools' default).
    static std::string DefaultPath();

    // Throws engine::IOError when the file cannot be read and
    // engine::FormatException when it is not valid settings.
    static BuildSettings LoadFromFile(const std::string& path);
    // Throws engine::FormatException: not JSON, a field missing or not text,
    // a key that is not Base64 of 32 bytes, a vector not Base64 of 16 bytes.
    static BuildSettings Parse(std::string_view json);

    // 44 Base64 characters, 32 bytes.
    const std::string& aesKey() const { return m_aesKey; }
    // 24 Base64 characters, 16 bytes.
    const std::string& aesIV() const { return m_aesIV; }
    const std::string& attributionApiKey() const { return m_attributionApiKey; }
    // Hex of the raw 32-byte Ed25519 key (CodeSignature::FromHex); empty until
    // hot code is signed.
    const std::string& hotCodeSigningPublicKey() const { return m_hotCodeSigningPublicKey; }

private:
    BuildSettings() = default;

    std::string m_aesKey;
    std::string m_aesIV;
    std::string m_attributionApiKey;
    std::string m_hotCodeSigningPublicKey;
};

} // namespace vela
