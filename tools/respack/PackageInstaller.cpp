#include "tools/respack/PackageInstaller.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/core/Config.h"
#include "tools/respack/PackError.h"
#include "tools/respack/VersionFolder.h"

#include <set>

namespace respack {

InstalledVersion InstallIntoPackage(const std::string& versionDir, const std::string& packageDir) {
    VersionFolder folder = VersionFolder::Open(versionDir);
    if (!engine::Directory::Exists(packageDir)) throw PackError("the package folder does not exist: " + packageDir);
    InstalledVersion out;
    out.resDir = packageDir + "/" + vela::Config::kResRootDirName;
    try {
        if (engine::Directory::Exists(out.resDir)) engine::Directory::Delete(out.resDir, true);
        engine::Directory::CreateDirectory(out.resDir);
        std::set<std::string> copied;
        for (const auto& entry : *folder.manifest->GetResList()) {
            if (!copied.insert(entry->versionedFileName()).second) continue;
            engine::File::Copy(folder.FilePath(*entry), out.resDir + "/" + entry->versionedFileName(), true);
            ++out.files;
        }
        engine::File::Copy(folder.manifestPath, out.resDir + "/" + vela::Config::kVersionedResManifestTxtName, true);
        ++out.files;
    } catch (const engine::IOError& e) {
        throw PackError(std::string("cannot install into the package: ") + e.what());
    }
    return out;
}

} // namespace respack
