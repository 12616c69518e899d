/*
 * Brings one resource file into the cache, by a patch or compressed copy when there is a plan for
 * one, otherwise by downloading the whole file. With a plan, the frame is downloaded or found in
 * the cache, then rebuilt on a file worker; a failure at either step falls back to the whole-file
 * download, whose failure is final. Callbacks hold a weak pointer and check the ended flag, so the
 * object must be owned by a shared_ptr, and a late report does nothing. The flag is set before the
 * owner is told, which keeps the outcome to one report. Byte counts carry over from an abandoned
 * frame download to the next one.
 */
#include "framework/verupdate/ResItemTransfer.h"

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/FileWorkers.h"
#include "engine/core/Format.h"
#include "engine/core/LogText.h"
#include "framework/core/Config.h"
#include "framework/verupdate/ResFrameApply.h"
#include "framework/verupdate/VerUpdatePathUtility.h"

namespace vela {

namespace {

const char* WayName(const ResTransferPlan& plan) { return plan.isPatch() ? "patch" : "compressed copy"; }

// The text starts with its own space so that it can follow the way's name directly; a compressed
// copy has no base and adds nothing.
std::string BaseText(const ResTransferPlan& plan) {
    if (!plan.base) return std::string();
    return " from " + HeldFiles::Describe(*plan.base);
}

} // namespace

ResItemTransfer::ResItemTransfer(VersionedRes entry, std::optional<ResTransferPlan> plan, MakeDownloader makeDownloader,
                                 std::string cacheDir)
    : m_Entry(std::move(entry)), m_Plan(std::move(plan)), m_MakeDownloader(std::move(makeDownloader)),
      m_CacheDir(std::move(cacheDir)) {}

// The owner's callbacks are not called from here: the weak pointers in the downloader's callbacks
// can no longer be locked.
ResItemTransfer::~ResItemTransfer() {
    m_Ended = true;
    if (m_Downloader) m_Downloader->Cancel();
}

// Needs a plan; callers reach it on the planned path alone.
std::string ResItemTransfer::FramePath() const { return engine::Path::Combine(m_CacheDir, m_Plan->frame.fileName); }

// The total this item is expected to transfer. After a fallback it is what was already spent plus
// the whole file: a 100-byte frame that stopped at 40 bytes for a 1000-byte file changes it from
// 100 to 1040.
int64_t ResItemTransfer::plannedBytes() const {
    if (!m_Plan) return m_Entry.size();
    return m_WholeFile ? static_cast<int64_t>(m_EndedBytes) + m_Entry.size() : m_Plan->frame.size;
}

// The bytes of a finished or failed frame download stay counted, so progress does not drop back
// when the whole-file download starts.
uint64_t ResItemTransfer::progressBytes() const { return m_EndedBytes + (m_Downloader ? m_Downloader->progressBytes() : 0); }

// While a downloader exists its own text is current; after EndDownloader the copy kept there is
// used.
const std::string& ResItemTransfer::failureDetail() const {
    return m_Downloader ? m_Downloader->failureDetail() : m_FailureDetail;
}

void ResItemTransfer::Start(OnDone onSuccess, FileDownloader::OnDownloadFailure onFailure) {
    m_OnSuccess = std::move(onSuccess);
    m_OnFailure = std::move(onFailure);
    if (!m_Plan) {
        DownloadWhole();
        return;
    }
    // A frame an earlier run brought whole is rebuilt from at once (its checks decide).
    bool whole = false;
    // Only existence and length are looked at here; Run checks the CRC-32. If the file cannot be
    // examined, it counts as not there and the frame is downloaded.
    try {
        whole = engine::File::Exists(FramePath()) && engine::File::Length(FramePath()) == m_Plan->frame.size;
    } catch (const engine::Exception&) {
    }
    if (whole) {
        engine::Debug::Log("The " + std::string(WayName(*m_Plan)) + " " + m_Plan->frame.fileName + " for \"" +
                           engine::QuoteForLog(m_Entry.filePath()) + "\" is in the cache already");
        Rebuild();
    } else {
        DownloadFrame();
    }
}

// Reports the cancellation itself, at once, and a second call does nothing. The flag is set first
// so that a report the downloader makes from inside its Cancel is dropped and the owner hears of
// it once.
void ResItemTransfer::Cancel() {
    if (m_Ended) return;
    m_Ended = true; // a rebuild still running on its worker is ignored when it ends
    if (m_Downloader) {
        // A second reference keeps the downloader alive for the whole call, even if the member is
        // reset meanwhile.
        auto downloader = m_Downloader;
        downloader->Cancel(); // its report is ignored: this one is the transfer's
    }
    if (m_OnFailure) m_OnFailure(DownloadFileErrorType::Cancel, 0);
}

// Takes over the downloader's byte count and failure text before dropping it. It has to run before
// FallBack, which works out the new total from the bytes spent so far.
void ResItemTransfer::EndDownloader() {
    if (!m_Downloader) return;
    m_EndedBytes += m_Downloader->progressBytes();
    m_FailureDetail = m_Downloader->failureDetail();
    m_Downloader.reset();
}

void ResItemTransfer::DownloadFrame() {
    const std::string url = VerUpdatePathUtility::GetResDownloadURL(m_Plan->frame.fileName);
    engine::Debug::Log("【↓↓↓】Downloading item... : " + url + " => " + FramePath() + " (the " + WayName(*m_Plan) +
                       BaseText(*m_Plan) + " for \"" + engine::QuoteForLog(m_Entry.filePath()) + "\")");
    // CRC-32 and size are the frame's own, from the index, not those of the resource file; no
    // entry is passed, since the frame is not the entry's file.
    m_Downloader = m_MakeDownloader(m_Plan->frame.fileName, FramePath(), m_Plan->frame.crc32, m_Plan->frame.size, nullptr);
    std::weak_ptr<ResItemTransfer> weak = weak_from_this();
    m_Downloader->Download(FileDownloader::OnDownloaded([weak] {
                               auto self = weak.lock();
                               if (!self || self->m_Ended) return;
                               self->EndDownloader();
                               self->Rebuild();
                           }),
                           FileDownloader::OnDownloadFailure([weak](DownloadFileErrorType type, int64_t code) {
                               auto self = weak.lock();
                               // A cancelled frame download must not fall back, or cancelling
                               // would start the whole-file download.
                               if (!self || self->m_Ended || type == DownloadFileErrorType::Cancel) return;
                               self->EndDownloader();
                               std::string why = engine::Format("its download failed: {0} {1}",
                                                                DownloadFileErrorTypeName(type), code);
                               if (!self->m_FailureDetail.empty()) why += " (" + self->m_FailureDetail + ")";
                               self->FallBack(why);
                           }));
}

void ResItemTransfer::Rebuild() {
    m_Rebuilding = true;
    // The job holds copies of the plan, the entry and the cipher settings, so the worker does not
    // touch this object, which may be destroyed while the rebuild runs. The values follow the
    // order of ResFrameJob's fields.
    ResFrameJob job{*m_Plan, FramePath(), m_Entry, engine::Path::Combine(m_CacheDir, m_Entry.versionedFileName()),
                    Config::aesKey(), Config::aesIV(), std::nullopt};
    // A file of the package on Android is read through the Java bridge, which is the main thread's.
    if (m_Plan->base && m_Plan->base->place == HeldFiles::Place::BuiltIn &&
        engine::Application::platform() == engine::RuntimePlatform::Android) {
        try {
            // These bytes are not checked here; Run verifies their size and MD5 like those it
            // reads itself.
            job.baseBytes = HeldFiles::ReadBytes(*m_Plan->base);
        } catch (const engine::Exception& e) {
            m_Rebuilding = false;
            FallBack("the base " + HeldFiles::Describe(*m_Plan->base) + " cannot be read: " + e.what());
            return;
        }
    }
    std::weak_ptr<ResItemTransfer> weak = weak_from_this();
    engine::FileWorkers::Run(
        [job = std::move(job)]() -> std::optional<std::string> {
            std::optional<std::string> problem = ResFrameApply::Run(job);
            // A frame that rebuilt nothing is not tried again by a later run.
            if (problem) {
                // Start accepts a cached frame by its length, so a bad one of the right length
                // would be picked up again if it stayed. If the deletion fails, the next run
                // merely tries the frame once more and falls back again.
                try {
                    engine::File::Delete(job.framePath);
                } catch (const engine::IOError&) {
                }
            }
            return problem;
        },
        [weak](std::optional<std::string> problem) {
            auto self = weak.lock();
            // A transfer cancelled during the rebuild ends here without a report, though the
            // worker may already have written the rebuilt file to the cache.
            if (!self || self->m_Ended) return;
            self->m_Rebuilding = false;
            if (problem) {
                self->FallBack(*problem);
                return;
            }
            self->m_Rebuilt = true;
            // Set before the success callback, so that a Cancel called from within it does not
            // report a second time.
            self->m_Ended = true;
            engine::Debug::Log(engine::Format("【√√√】Rebuilt from its {0}{1}: \"{2}\", {3} bytes transferred for its {4}",
                                              WayName(*self->m_Plan), BaseText(*self->m_Plan),
                                              engine::QuoteForLog(self->m_Entry.filePath()), self->m_Plan->frame.size,
                                              self->m_Entry.size()));
            if (self->m_OnSuccess) self->m_OnSuccess();
        });
}

// Used for a failed frame download, an unreadable base and a failed rebuild. There is one fallback
// at most, since the whole-file download does not come back here.
void ResItemTransfer::FallBack(const std::string& why) {
    engine::Debug::LogWarning("The " + std::string(WayName(*m_Plan)) + " " + m_Plan->frame.fileName + " for \"" +
                              engine::QuoteForLog(m_Entry.filePath()) + "\" is not used, the whole file is downloaded: " +
                              engine::QuoteForLog(why));
    // Taken before the flag changes, because plannedBytes depends on it. The callback gets the
    // difference: for a 100-byte frame fully downloaded but unusable and a 1000-byte file, the
    // total goes from 100 to 1100 and the callback gets 1000.
    const int64_t planned = plannedBytes();
    m_WholeFile = true;
    if (m_OnFallback) m_OnFallback(plannedBytes() - planned);
    DownloadWhole();
}

void ResItemTransfer::DownloadWhole() {
    const std::string name = m_Entry.versionedFileName();
    const std::string url = VerUpdatePathUtility::GetResDownloadURL(name);
    const std::string savePath = engine::Path::Combine(m_CacheDir, name);
    engine::Debug::Log("【↓↓↓】Downloading item... : " + url + " => " + savePath);
    // Here the entry goes along with its CRC-32 and size, as the download is the resource file
    // itself, saved under its versioned name where a rebuild would have put it.
    m_Downloader = m_MakeDownloader(name, savePath, m_Entry.crc32(), m_Entry.size(), &m_Entry);
    std::weak_ptr<ResItemTransfer> weak = weak_from_this();
    m_Downloader->Download(FileDownloader::OnDownloaded([weak] {
                               auto self = weak.lock();
                               if (!self || self->m_Ended) return;
                               self->m_Ended = true;
                               if (self->m_OnSuccess) self->m_OnSuccess();
                           }),
                           FileDownloader::OnDownloadFailure([weak](DownloadFileErrorType type, int64_t code) {
                               auto self = weak.lock();
                               // Cancel has already reported to the owner, so a cancellation
                               // coming from the downloader is not passed on as a failure.
                               if (!self || self->m_Ended || type == DownloadFileErrorType::Cancel) return;
                               self->m_Ended = true;
                               if (self->m_OnFailure) self->m_OnFailure(type, code);
                           }));
}

} // namespace vela
