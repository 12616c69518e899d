#pragma once
// Reading a version folder that VersionBuilder made: its manifest and, for
// every entry, the stored file under its versioned name.
#include "framework/verupdate/VersionedResManifestTxt.h"

#include <memory>
#include <string>

namespace respack {

struct VersionFolder {
    std::string dir;
    std::string manifestPath;
    std::shared_ptr<vela::VersionedResManifestTxt> manifest;

    // The stored file of an entry.
    std::string FilePath(const vela::VersionedRes& entry) const { return dir + "/" + entry.versionedFileName(); }

    // Throws PackError for a missing or damaged manifest, or an entry whose file
    // is missing or has another size than the manifest says.
    static VersionFolder Open(const std::string& dir);
};

} // namespace respack
