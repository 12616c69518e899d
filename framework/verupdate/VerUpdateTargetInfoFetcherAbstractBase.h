#pragma once
// The part of a target-info fetcher that every concrete fetcher shares: the
// download of the target version manifest into the temporary directory (with
// its CRC-32 check and one retry), of its detached signature
// (VersionedResManifestSignature.h), the check of that signature with the
// build's public key, and the reading of the manifest. The wait ends when no
// byte has come for kDownloadWaitTimeout seconds on the frame clock, when the
// manifest or its signature trickles: less than 1 KiB a second
// (engine::TransferRateWatch) over a window three times as long (a large
// manifest on a slow link still arrives), or, in all,
// more than kDownloadWaitTimeout seconds and the time their size caps take at
// that rate; a download that outlives the wait is left to finish on its own,
// and nothing reads what it writes. A failure's reason names the error type,
// its code and the cause ("HttpError 404 for the target manifest X: the
// server has no signature for this manifest").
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
    // The window of the minimum-rate rule for the manifest download (and its signature).
    static constexpr int32_t kDownloadWaitTimeout = 5;
    // A target manifest larger than this (about 200,000 entries) is refused as it arrives.
    static constexpr int64_t kMaxTargetManifestBytes = 16 * 1024 * 1024;
    // An Ed25519 signature has 64 bytes.
    static constexpr int64_t kMaxSignatureBytes = 64;

    engine::FrameTask DownloadTargetVersionedResManifestTxt(std::string targetManifestName,
                                                            int64_t targetManifestCrc32,
                                                            IResUpdateErrorAlerter* errorAlerter) override;
    std::shared_ptr<VersionedResManifestTxt> GetTargetVersionedResManifestTxt() override;
    void Fetch(OnFetched onSuccess, OnFetchFailure onFailure) override = 0;
    std::string DownloadFailureReason() const override { return m_DownloadFailureReason; }

protected:
    IResUpdateErrorAlerter* m_ErrorAlerter = nullptr;
    std::shared_ptr<VersionedResManifestTxt> m_TargetVersionedResManifestTxt;
    float m_DownloadStartTime = 0;
    std::string m_DownloadFailureReason;
};

} // namespace vela
