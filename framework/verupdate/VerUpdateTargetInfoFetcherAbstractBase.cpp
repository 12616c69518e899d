/*
 * Downloads the target version manifest and then its signature in one coroutine, and publishes the
 * parsed manifest only after both arrived and the signature matched. The callbacks and the
 * coroutine talk through a shared WaitRecord: callbacks fill it in, and the coroutine polls it
 * until an answer or the time limit. After the wait the steps run in a fixed order: close the
 * record, read the file, check the signature, parse. A failure along the way leaves a text in
 * m_DownloadFailureReason.
 */
#include "framework/verupdate/VerUpdateTargetInfoFetcherAbstractBase.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/Format.h"
#include "engine/core/LogText.h"
#include "engine/core/Time.h"
#include "engine/core/File.h"
#include "framework/verupdate/FileDownloader.h"
#include "framework/verupdate/VerUpdatePathUtility.h"
#include "framework/verupdate/VersionedResManifestSignature.h"

namespace vela {

namespace {

// What the download reported; shared with its callbacks, which may still
// arrive after the wait has ended.
struct WaitRecord {
    // Set when the signature has arrived or when either download has failed; errorType tells the
    // two apart. The manifest's arrival alone does not set it.
    bool responsed = false;
    DownloadFileErrorType errorType = DownloadFileErrorType::None;
    int64_t errorCode = 0;
    bool waitTimeout = false;
    // Tells a manifest download that completes after the wait not to start a signature fetch.
    bool waitOver = false;
    engine::Bytes signature;
    std::shared_ptr<FileFetcher> signatureFetcher; // dropped when the wait ends
};

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

} // namespace

std::shared_ptr<VersionedResManifestTxt> VerUpdateTargetInfoFetcherAbstractBase::GetTargetVersionedResManifestTxt() {
    return m_TargetVersionedResManifestTxt;
}

// The name is taken by value because the coroutine still uses it after its first suspension, when
// a caller's temporary would be gone. The alerter is kept as a plain pointer and is not owned.
engine::FrameTask VerUpdateTargetInfoFetcherAbstractBase::DownloadTargetVersionedResManifestTxt(
    std::string targetManifestName, int64_t targetManifestCrc32, IResUpdateErrorAlerter* errorAlerter) {
    m_ErrorAlerter = errorAlerter;
    m_DownloadStartTime = static_cast<float>(engine::Time::time());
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
    downloader->SetMaxBodyBytes(kMaxTargetManifestBytes);
    auto fail = [record](DownloadFileErrorType type, int64_t code) {
        record->errorType = type;
        record->errorCode = code;
        record->responsed = true;
    };
    // The signature is requested only once the manifest is on disk, so a failed manifest download
    // costs no second request. Both failure paths end in the same fail callback, which lets the
    // wait watch a single flag.
    downloader->Download(FileDownloader::OnDownloaded([record, signatureUrl, fail] {
                             if (record->waitOver) return;
                             auto signatureFetcher = std::make_shared<FileFetcher>(signatureUrl, 0, kDownloadMaxRetryTimes);
                             // The record keeps the fetcher alive after this callback returns; the
                             // reset after the wait lets go of it.
                             record->signatureFetcher = signatureFetcher;
                             signatureFetcher->SetMaxBodyBytes(kMaxSignatureBytes);
                             signatureFetcher->Fetch(FileFetcher::OnBytes([record](const engine::Bytes& body) {
                                                         record->signature = body;
                                                         record->responsed = true;
                                                     }),
                                                     FileFetcher::OnFetchFailure([fail](FetchFileErrorType type, int64_t code) {
                                                         fail(ToDownloadFileErrorType(type), code);
                                                     }));
                         }),
                         FileDownloader::OnDownloadFailure(fail));

    // The wait counts the time since the last byte arrived (or the start).
    auto lastProgress = std::make_shared<std::pair<uint64_t, double>>(0, m_DownloadStartTime);
    // A named awaiter: g++ 12 destroys a braced temporary in a co_await twice.
    engine::WaitUntil answeredOrTimedOut{[record, lastProgress, downloader] {
        const double now = engine::Time::time();
        // Any change of the byte count restarts the clock. Only the manifest's bytes are counted,
        // so the signature gets what is left since the last of them: if that byte was seen at
        // 12.0, the wait is given up at the first check after 17.0.
        if (uint64_t bytes = downloader->progressBytes(); bytes != lastProgress->first) *lastProgress = {bytes, now};
        record->waitTimeout = now - lastProgress->second > kDownloadWaitTimeout;
        // Both flags can be true in the same check; the answer then wins, since the code below
        // tests responsed and not waitTimeout.
        return record->responsed || record->waitTimeout;
    }};
    co_await answeredOrTimedOut;
    // A signature fetch still running past the wait ends silently with its owner.
    record->waitOver = true;
    record->signatureFetcher.reset();

    // The file passed its CRC-32 check and came with a signature; both are checked before it is read.
    engine::Bytes manifestBytes;
    // The bytes are read from disk once, and the same buffer is verified and later parsed. Reading
    // the file again for parsing would allow unverified content in if it changed in between.
    if (record->responsed && record->errorType == DownloadFileErrorType::None) {
        try {
            manifestBytes = engine::File::ReadAllBytes(savePath);
        } catch (const engine::Exception& e) {
            engine::Debug::LogError(std::string("the target version manifest cannot be read: ") + e.what());
            record->errorType = DownloadFileErrorType::IOError;
        }
        if (record->errorType == DownloadFileErrorType::None &&
            !VerifyVersionedResManifestSignature(manifestBytes, record->signature)) {
            engine::Debug::LogError("the target version manifest is refused, its signature does not match: " + signatureUrl);
            // A refused signature is reported under the CRC error type, and errorCode stays 0. The
            // log line above is what tells it from a real CRC mismatch.
            record->errorType = DownloadFileErrorType::MultiCrc32Error;
        }
    }

    engine::Debug::Log(engine::Format("DownloadTargetVersionedResManifestTxt, responsed: {0}, errorType: {1}, waitTimeout: {2}",
                                      TrueFalse(record->responsed), DownloadFileErrorTypeName(record->errorType),
                                      TrueFalse(record->waitTimeout)));
    if (!record->responsed || record->errorType != DownloadFileErrorType::None) {
        // An answer yields the error's name and code, silence yields the time limit, as in "no
        // data came for 5 seconds for the target manifest ...".
        m_DownloadFailureReason =
            record->responsed ? engine::Format("{0} {1} for the target manifest {2}", DownloadFileErrorTypeName(record->errorType),
                                               record->errorCode, targetManifestName)
                              : engine::Format("no data came for {0} seconds for the target manifest {1}",
                                               kDownloadWaitTimeout, targetManifestName);
        engine::Debug::LogWarning("The target manifest was not downloaded: " + engine::QuoteForLog(m_DownloadFailureReason));
        co_return;
    }

    auto manifest = std::make_shared<VersionedResManifestTxt>();
    try {
        // Parsed into a new object that reaches the member only after the whole read succeeded, so
        // callers cannot see a half-filled manifest.
        manifest->ReadFromBytes(manifestBytes);
    } catch (const engine::Exception& e) {
        engine::Debug::LogError(std::string("the target version manifest cannot be read: ") + e.what());
        m_DownloadFailureReason = "the target manifest " + targetManifestName + " cannot be read";
        co_return;
    }
    m_TargetVersionedResManifestTxt = std::move(manifest);
}

} // namespace vela
