#pragma once
// The part of a target-info fetcher that every concrete fetcher shares: the
// download of the target version manifest into the temporary directory (with
// its CRC-32 check and one retry) and its reading. The download waits at most
// kDownloadWaitTimeout seconds on the frame clock; a download that takes
// longer is left to finish on its own, and nothing reads what it writes.
// Every failure (any download error, the time limit, a manifest that cannot
// be read) leaves GetTargetVersionedResManifestTxt() null; nothing is raised.
#include "framework/verupdate/IVerUpdateTargetInfoFetcher.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vela {

class VerUpdateTargetInfoFetcherAbstractBase : public IVerUpdateTargetInfoFetcher {
public:
    // The retry bound handed to the downloader: one retry.
    static constexpr int32_t kDownloadMaxRetryTimes = 0;
    // Seconds to wait for the manifest download.
    static constexpr int32_t kDownloadWaitTimeout = 5;

    engine::FrameTask DownloadTargetVersionedResManifestTxt(std::string targetManifestName,
                                                            int64_t targetManifestCrc32,
                                                            IResUpdateErrorAlerter* errorAlerter) override;
    std::shared_ptr<VersionedResManifestTxt> GetTargetVersionedResManifestTxt() override;
    void Fetch(OnFetched onSuccess, OnFetchFailure onFailure) override = 0;

protected:
    IResUpdateErrorAlerter* m_ErrorAlerter = nullptr;
    std::shared_ptr<VersionedResManifestTxt> m_TargetVersionedResManifestTxt;
    float m_DownloadStartTime = 0;
};

} // namespace vela
