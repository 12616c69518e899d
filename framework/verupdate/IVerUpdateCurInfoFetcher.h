#pragma once
// How the version update learns which version the app holds now.
#include "framework/verupdate/CurVerInfo.h"
#include "framework/verupdate/VersionedResManifestTxt.h"
#include "framework/verupdate/VersionedResSummary.h"

#include <memory>

namespace vela {

class IVerUpdateCurInfoFetcher {
public:
    virtual ~IVerUpdateCurInfoFetcher() = default;

    // Reads the manifests and chooses the current one.
    virtual CurVerInfo Fetch() = 0;
    // The current manifest's summary; null when there is no current manifest.
    virtual std::shared_ptr<VersionedResSummary> GetCurVersionedResSummary() = 0;
    // The current manifest's own entry list with isBuiltIn set on every entry;
    // null when there is no current manifest.
    virtual std::shared_ptr<VersionedResManifestTxt::ResList> GetCurVersionedResList() = 0;
    // The entries of the manifest read from the app package, whether or not
    // it is the current one; null when none was read. (The update copies a
    // file it brings back from the package rather than downloading it.)
    virtual std::shared_ptr<VersionedResManifestTxt::ResList> GetBuiltInVersionedResList() { return nullptr; }
};

} // namespace vela
