#pragma once
// Lays a version folder into an app package (a directory) as its built-in
// resources: <package>/MyRes/ is replaced by the version's manifest and files,
// which is what the player reads as the package's versioned resources. When
// the package carries its configuration record (Resources/AppConfig.asset),
// its builtInResType is set to Versioned (1); other fields stay as they are.
#include <string>

namespace respack {

struct InstalledVersion {
    std::string resDir;
    int files = 0; // the manifest included
    bool appConfigUpdated = false;
};

// Throws PackError for an incomplete version folder, a package that is not a
// directory, or a configuration record that is not one.
InstalledVersion InstallIntoPackage(const std::string& versionDir, const std::string& packageDir);

} // namespace respack
