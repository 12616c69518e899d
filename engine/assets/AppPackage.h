#pragma once
// The installed app package, read-only. The package is a directory or a zip
// file (like an installed Android package); its path is the setting
// Application::streamingAssetsPath(), and that path is also the root of the
// streaming assets, so "MyRes/..." lies directly under it. The package also
// carries the built-in resources under "Resources/" (Resources.h).
//
// Paths are relative to the package root and "/"-separated
// ("MyRes/VersionedResManifest.txt"); empty and "." parts are skipped. An
// absolute path or one with a ".." part never reaches outside the package:
// Exists answers false and Read throws ArgumentException.
//
// On Android the package's files are not reachable by ordinary file
// operations; code reads them through the Java bridge, which uses this reader.
#include "engine/core/File.h"

#include <string>
#include <vector>

namespace engine {

class AppPackage {
public:
    // True exactly when the package holds a file (not a folder) at relPath.
    static bool Exists(const std::string& relPath);
    // The whole file. Throws FileNotFoundException when the package has no
    // such file, IOError when it cannot be read, InvalidDataException when a
    // zip package is damaged.
    static Bytes Read(const std::string& relPath);
    // Names (not paths) of the files directly inside a package folder, sorted;
    // "" is the package root. Empty when there is no such folder.
    static std::vector<std::string> ListFiles(const std::string& relDir);
    // Whether the package is a zip file (false for a directory or no package).
    static bool IsZip();
};

} // namespace engine
