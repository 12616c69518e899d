#pragma once
// How the version update learns what the player should have, and gets the
// target version manifest from the resource server.
#include "engine/core/Delegate.h"
#include "engine/core/FrameTask.h"
#include "framework/verupdate/IResUpdateErrorAlerter.h"
#include "framework/verupdate/TargetVerInfo.h"
#include "framework/verupdate/VersionedResManifestTxt.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vela {

class IVerUpdateTargetInfoFetcher {
public:
    using OnFetched = engine::Action<const TargetVerInfo&>;
    using OnFetchFailure = engine::Action<int64_t>;

    virtual ~IVerUpdateTargetInfoFetcher() = default;

    // Calls exactly one of the two callbacks, once.
    virtual void Fetch(OnFetched onSuccess, OnFetchFailure onFailure) = 0;
    // Why the last Fetch failed, in a few words ("HTTP status 500"); empty
    // when it did not fail or the fetcher does not say.
    virtual std::string FetchFailureReason() const { return {}; }
    // Downloads and reads the target manifest. `errorAlerter` (the shell's
    // process-wide alerter; may be null) is kept, not called.
    virtual engine::FrameTask DownloadTargetVersionedResManifestTxt(std::string targetManifestName,
                                                                    int64_t targetManifestCrc32,
                                                                    IResUpdateErrorAlerter* errorAlerter) = 0;
    // The manifest read by the last download; null when there is none.
    virtual std::shared_ptr<VersionedResManifestTxt> GetTargetVersionedResManifestTxt() = 0;
    // Why the last download gave no manifest, in a few words; empty when it
    // gave one or the fetcher does not say.
    virtual std::string DownloadFailureReason() const { return {}; }
};

} // namespace vela
