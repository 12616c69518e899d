#pragma once
// VerUpdateCurInfoFetcher decides which resource version the app holds now: it
// reads the version manifest inside the app package and the one an earlier
// update stored in the hot-update directory, takes the newer (a tie goes to
// the stored one), and marks each entry of the current list as shipped in the
// package or not. Fetch may be called again (after an update) and reads both
// anew.
//
// A stored manifest that cannot be read, or whose summary resVersion is not a
// version text, is treated as absent with a warning naming the file, so a
// damaged file falls back to the package's manifest instead of stopping the
// boot. Missing files are not failures. On Android the package's manifest is
// read through AndroidUtil; the desktop player reads the same package
// directly.
#include "framework/verupdate/IVerUpdateCurInfoFetcher.h"

#include <memory>

namespace vela {

class VerUpdateCurInfoFetcher : public IVerUpdateCurInfoFetcher {
public:
    // Raises engine::NotSupportedException for a resource-use mode or package
    // kind outside their members.
    CurVerInfo Fetch() override;
    std::shared_ptr<VersionedResSummary> GetCurVersionedResSummary() override;
    std::shared_ptr<VersionedResManifestTxt::ResList> GetCurVersionedResList() override;
    std::shared_ptr<VersionedResManifestTxt::ResList> GetBuiltInVersionedResList() override;

private:
    void TryLoadBuiltInVersionedResManifest();
    void TryLoadPersistentVersionedResManifest();

    std::shared_ptr<VersionedResManifestTxt> m_BuiltInVersionedResManifestTxt;
    std::shared_ptr<VersionedResManifestTxt> m_PersistentVersionedResManifestTxt;
    std::shared_ptr<VersionedResManifestTxt> m_CurVersionedResManifestTxt;
};

} // namespace vela
