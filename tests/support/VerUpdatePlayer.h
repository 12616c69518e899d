#pragma once
// The player's directories and configuration record for version-update tests:
// an app package directory holding "Resources/AppConfig.asset", and the
// persistent and cache directories. Config fixes its directories at its first
// read, so there is one player directory per process; Reset() empties its
// resource directories and sets AppConfig's fields back to the defaults.
#include <string>

namespace vela::test {

class VerUpdatePlayer {
public:
    // Points the application at the player directory, empties the three "MyRes"
    // directories and sets the record: channel "GP", app version "1.0.0",
    // AllowHotUpdate with a versioned package, app updates allowed, the two
    // service addresses as given. The platform is Android.
    static void Reset(const std::string& fetchUpdateURL, const std::string& resUpdateURL);

    static void WriteBuiltInManifest(const std::string& text);
    static void WritePersistentManifest(const std::string& text);
    // "branch;vcsHash;platform;buildTime;channel;appVersion;resVersion;makeTime"
    // and then the entries, one "filePath;size;md5;crc32" per line.
    static std::string ManifestText(const std::string& resVersion, const std::string& entries);
};

} // namespace vela::test
