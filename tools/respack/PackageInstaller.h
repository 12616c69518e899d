#pragma once
// Lays a version folder into an app package (a directory) as its built-in
// resources: <package>/MyRes/ is replaced by the version's manifest and files,
// which is what the player reads as the package's versioned resources. When
// the package carries its configuration record (Resources/AppConfig.asset),
// its builtInResType is set to Versioned (1); other fields stay as they are.
// Its channel must be the version's: players fetch resource files from the
// folder of the AppConfig's channel but ask the version check in lower case,
// so "gp" against a version published as "GP" finds an offer and then 404s.
#include <string>
#include <vector>

namespace respack {

struct InstalledVersion {
    std::string resDir;
    int files = 0; // the manifest included
    bool appConfigUpdated = false;
    std::vector<std::string> warnings;
};

// Throws PackError for an incomplete version folder, a package that is not a
// directory, a configuration record that is not one, or one whose channel
// differs from the version's only in case.
InstalledVersion InstallIntoPackage(const std::string& versionDir, const std::string& packageDir);

} // namespace respack
