#pragma once
// Lays a version folder into an app package (a directory) as its built-in
// resources: <package>/MyRes/ is replaced by the version's manifest and files,
// which is what the player reads as the package's versioned resources.
#include <string>

namespace respack {

struct InstalledVersion {
    std::string resDir;
    int files = 0; // the manifest included
};

// Throws PackError for an incomplete version folder or a package that is not a
// directory.
InstalledVersion InstallIntoPackage(const std::string& versionDir, const std::string& packageDir);

} // namespace respack
