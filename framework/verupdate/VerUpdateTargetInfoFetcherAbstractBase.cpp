/*
 * One frame task downloads the target manifest and then its signature, waits for both, verifies
 * the signature over the manifest's bytes and parses those same bytes. The download callbacks and
 * the task meet in a shared WaitRecord: callbacks write the answer, the wait condition polls it
 * together with the time limits, and the task evaluates it once the wait is over. The manifest
 * member is set as the very last step, and each failing path before it stores a reason text and
 * ends the task normally.
 */
#include "framework/verupdate/VerUpdateTargetInfoFetcherAbstractBase.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/Format.h"
#include "engine/core/LogText.h"
#include "engine/core/Time.h"
#include "engine/core/File.h"
#include "engine/net/StallWatch.h"
#include "framework/verupdate/FileDownloader.h"
#include "framework/verupdate/VerUpdatePathUtility.h"
#include "framework/verupdate/VersionedResManifestSignature.h"

namespace vela {

namespace {

// What the download reported; shared with its callbacks, which may still
// arrive after the wait has ended.
struct WaitRecord {
    // True once there is a final answer, good or bad; errorType tells the two apart. It stays
    // false when the wait ended on a time limit.
    bool responsed = false;
    DownloadFileErrorType errorType = DownloadFileErrorType::None;
    int64_t errorCode = 0;
    std::string errorDetail; // the cause, in words, when there is one to add
    bool waitTimeout = false;
    // Tells a late manifest callback that nobody waits any more, so it must not start the
    // signature fetch.
    bool waitOver = false;
    engine::Bytes signature;
    std::shared_ptr<FileFetcher> signatureFetcher; // dropped when the wait ends
};

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

} // namespace

std::shared_ptr<VersionedResManifestTxt> VerUpdateTargetInfoFetcherAbstractBase::GetTargetVersionedResManifestTxt() {
    return m_TargetVersionedResManifestTxt;
}

// Runs as a coroutine, so the manifest name is taken by value and stays valid across the wait.
// Callers read the outcome from GetTargetVersionedResManifestTxt and DownloadFailureReason after
// the task has ended.
engine::FrameTask VerUpdateTargetInfoFetcherAbstractBase::DownloadTargetVersionedResManifestTxt(
    std::string targetManifestName, int64_t targetManifestCrc32, IResUpdateErrorAlerter* errorAlerter) {
    m_ErrorAlerter = errorAlerter;
    m_DownloadStartTime = static_cast<float>(engine::Time::time());
    // Cleared so that a reason from an earlier download is not reported for this one.
    m_DownloadFailureReason.clear();

    const std::string url = VerUpdatePathUtility::GetTargetVersionedResManifestTxtURL(targetManifestName);
    const std::string savePath = VerUpdatePathUtility::targetVersionedResManifestTxtPath();
    engine::Debug::Log("【↓↓↓】targetVersionedResManifestTxtURL => targetVersionedResManifestTxtPath: " + url + " => " +
                       savePath);

    // The manifest, then its detached signature, within the same wait: a
    // missing or wrong signature fails the download like a CRC mismatch.
    auto record = std::make_shared<WaitRecord>();
    const std::string signatureUrl =
        VerUpdatePathUtility::GetTargetVersionedResManifestTxtURL(VersionedResManifestSignatureName(targetManifestName));
    auto downloader = std::make_shared<FileDownloader>(url, savePath, targetManifestCrc32, kDownloadMaxRetryTimes);
    // The size cap has to be set before Download starts; the overall time bound below is computed
    // from the same constant.
    downloader->SetMaxBodyBytes(kMaxTargetManifestBytes);
    // Shared by the manifest and signature failures. It sets responsed as well, because a failure
    // is also an answer and must end the wait at once instead of running into the time limit.
    auto fail = [record](DownloadFileErrorType type, int64_t code, std::string detail) {
        record->errorType = type;
        record->errorCode = code;
        record->errorDetail = std::move(detail);
        record->responsed = true;
    };
    // Weak, because the failure callback is handed to this same downloader: a strong pointer held
    // there would make it own itself.
    std::weak_ptr<FileDownloader> manifestFetch = downloader;
    downloader->Download(
        FileDownloader::OnDownloaded([record, signatureUrl, fail] {
            if (record->waitOver) return;
            auto signatureFetcher = std::make_shared<FileFetcher>(signatureUrl, 0, kDownloadMaxRetryTimes);
            // Kept in the record so that the fetch outlives this callback and the wait condition
            // can count its bytes.
            record->signatureFetcher = signatureFetcher;
            signatureFetcher->SetMaxBodyBytes(kMaxSignatureBytes);
            std::weak_ptr<FileFetcher> signatureFetch = signatureFetcher;
            signatureFetcher->Fetch(FileFetcher::OnBytes([record](const engine::Bytes& body) {
                                        record->signature = body;
                                        // On the good path the wait is answered here, not when the
                                        // manifest arrives: the manifest alone is not enough.
                                        record->responsed = true;
                                    }),
                                    FileFetcher::OnFetchFailure([fail, signatureFetch](FetchFileErrorType type, int64_t code) {
                                        std::string detail;
                                        // A 404 here means that the manifest exists but its
                                        // signature does not, which the plain fetch detail would
                                        // not make clear in the reason.
                                        if (type == FetchFileErrorType::HttpError && code == 404) {
                                            detail = "the server has no signature for this manifest";
                                        } else if (auto fetcher = signatureFetch.lock()) {
                                            detail = "its signature: " + fetcher->failureDetail();
                                        }
                                        // The fetcher's error type is translated so that the
                                        // record holds one kind of error for both transfers.
                                        fail(ToDownloadFileErrorType(type), code, std::move(detail));
                                    }));
        }),
        FileDownloader::OnDownloadFailure([fail, manifestFetch](DownloadFileErrorType type, int64_t code) {
            auto fetcher = manifestFetch.lock();
            fail(type, code, fetcher ? fetcher->failureDetail() : std::string());
        }));

    // The wait ends when the manifest and its signature have come, when no
    // byte has come for kDownloadWaitTimeout seconds, when they trickle (less
    // than the minimum rate over a window three times as long; it starts again
    // with the signature), or when the whole wait passes the bound that their
    // size caps give at that rate.
    // The watch and the wait's findings are locals of this task, which the
    // check reads and writes only while the task waits on it.
    engine::StallWatch stall(kDownloadWaitTimeout, engine::TransferRateWatch::kMinBytesPerSecond);
    stall.Start(m_DownloadStartTime);
    bool signatureSeen = false;
    uint64_t stallBytes = 0;
    // With 1024 bytes a second this is 5 + (16777216 + 64) / 1024, about 16389 seconds: the time
    // that the largest accepted manifest and signature take at the slowest accepted rate.
    const double overallBound = kDownloadWaitTimeout + static_cast<double>(kMaxTargetManifestBytes + kMaxSignatureBytes) /
                                                           engine::TransferRateWatch::kMinBytesPerSecond;
    bool overTime = false;
    engine::WaitUntil answeredOrTimedOut{[&stall, &signatureSeen, &stallBytes, &overTime, record, downloader, overallBound,
                                          start = m_DownloadStartTime] {
        const double now = engine::Time::time();
        uint64_t bytes = downloader->progressBytes();
        if (record->signatureFetcher) {
            // Done once, on the first poll that sees the signature fetch, and before its bytes are
            // added, so the new window starts from the manifest's count alone.
            if (!signatureSeen) stall.RestartRateWindow(now, bytes);
            signatureSeen = true;
            bytes += record->signatureFetcher->progressBytes();
        }
        const engine::StallWatch::Verdict verdict = stall.Check(now, bytes);
        overTime = now - start > overallBound;
        record->waitTimeout = verdict != engine::StallWatch::Verdict::Moving || overTime;
        // Zero stands for a full stop and a window count for a trickle; the failure text below
        // picks its wording by this value.
        if (record->waitTimeout) stallBytes = verdict == engine::StallWatch::Verdict::Stopped ? 0 : stall.windowBytes();
        return record->responsed || record->waitTimeout;
    }};
    co_await answeredOrTimedOut;
    // A signature fetch still running past the wait ends silently with its owner.
    record->waitOver = true;
    // The record holds the fetcher and the fetcher's callbacks hold the record; dropping the
    // fetcher here breaks that ring, which would otherwise keep both alive.
    record->signatureFetcher.reset();

    // The file passed its CRC-32 check and came with a signature; both are checked before it is read.
    engine::Bytes manifestBytes;
    // Tests responsed rather than waitTimeout: when an answer and a time limit fall into the same
    // poll, the answer counts.
    if (record->responsed && record->errorType == DownloadFileErrorType::None) {
        try {
            // The file is read once. The signature check and the parsing below both use this
            // buffer, so a later change of the file on disk cannot put unverified content into the
            // manifest.
            manifestBytes = engine::File::ReadAllBytes(savePath);
        } catch (const engine::Exception& e) {
            engine::Debug::LogError(std::string("the target version manifest cannot be read: ") + e.what());
            record->errorType = DownloadFileErrorType::IOError;
        }
        // Asked again because the read just above may have set IOError, and then there are no
        // bytes to verify.
        if (record->errorType == DownloadFileErrorType::None &&
            !VerifyVersionedResManifestSignature(manifestBytes, record->signature)) {
            engine::Debug::LogError("the target version manifest is refused, its signature does not match: " + signatureUrl);
            // A wrong signature shares the error type of a checksum mismatch; errorDetail is what
            // tells them apart in the reason text.
            record->errorType = DownloadFileErrorType::MultiCrc32Error;
            record->errorDetail = "the signature does not match";
        }
    }

    engine::Debug::Log(engine::Format("DownloadTargetVersionedResManifestTxt, responsed: {0}, errorType: {1}, waitTimeout: {2}",
                                      TrueFalse(record->responsed), DownloadFileErrorTypeName(record->errorType),
                                      TrueFalse(record->waitTimeout)));
    if (!record->responsed || record->errorType != DownloadFileErrorType::None) {
        if (record->responsed) {
            m_DownloadFailureReason = engine::Format("{0} {1} for the target manifest {2}", DownloadFileErrorTypeName(record->errorType),
                                                     record->errorCode, targetManifestName);
            if (!record->errorDetail.empty()) m_DownloadFailureReason += ": " + record->errorDetail;
        } else if (overTime) {
            m_DownloadFailureReason = engine::Format("the target manifest {0} did not come within {1} seconds", targetManifestName,
                                                     static_cast<int64_t>(overallBound));
        } else if (stallBytes == 0) {
            m_DownloadFailureReason = engine::Format("no data came for {0} seconds for the target manifest {1}",
                                                     kDownloadWaitTimeout, targetManifestName);
        } else {
            // The window is 5 * 3 = 15 seconds, so at 1024 bytes a second a trickle means fewer
            // than 15360 bytes within it.
            m_DownloadFailureReason = engine::Format(
                "the target manifest {0} trickled: {1} bytes came in the last {2} seconds, less than {3} bytes a second",
                targetManifestName, stallBytes, kDownloadWaitTimeout * engine::TransferRateWatch::kWindowsPerRateWindow,
                engine::TransferRateWatch::kMinBytesPerSecond);
        }
        engine::Debug::LogWarning("The target manifest was not downloaded: " + engine::QuoteForLog(m_DownloadFailureReason));
        co_return;
    }

    auto manifest = std::make_shared<VersionedResManifestTxt>();
    // A matching signature proves who made the bytes, not that they parse, so a read error is
    // turned into a failure reason here instead of leaving the task as an exception.
    try {
        manifest->ReadFromBytes(manifestBytes);
    } catch (const engine::Exception& e) {
        engine::Debug::LogError(std::string("the target version manifest cannot be read: ") + e.what());
        m_DownloadFailureReason = "the target manifest " + targetManifestName + " cannot be read";
        co_return;
    }
    // Reached only after download, signature check and parsing have all succeeded, so a
    // half-checked manifest is not handed out.
    m_TargetVersionedResManifestTxt = std::move(manifest);
}

} // namespace vela
