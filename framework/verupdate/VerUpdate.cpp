#include "framework/verupdate/VerUpdate.h"

#include "engine/core/Application.h"
#include "engine/core/Completion.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/FileWorkers.h"
#include "engine/core/LogText.h"
#include "framework/core/AppConfig.h"
#include "framework/core/Config.h"
#include "framework/verupdate/ObsoleteFileSweep.h"
#include "framework/verupdate/PatchIndexFetch.h"
#include "framework/verupdate/ResUpdater.h"
#include "framework/verupdate/TargetManifestCheck.h"
#include "framework/verupdate/VerUpdatePathUtility.h"
#include "framework/verupdate/VersionText.h"

#include <memory>
#include <optional>

namespace vela {

// The displayer and the listener may be null and are tested before each call made here; the two
// fetchers and the tiper are called without a test, so they must be set before DoStart.
void VerUpdate::Init(std::shared_ptr<IVerUpdateCurInfoFetcher> verUpdateCurInfoFetcher,
                     std::shared_ptr<IVerUpdateTargetInfoFetcher> verUpdateTargetInfoFetcher,
                     IVerUpdateTiper* verUpdateTiper, IResUpdateErrorAlerter* resUpdateErrorAlerter,
                     std::shared_ptr<IVerUpdateStateDisplayer> verUpdateStateDisplayer,
                     std::shared_ptr<IVerUpdateStateListener> verUpdateStateListener) {
    m_VerUpdateCurInfoFetcher = std::move(verUpdateCurInfoFetcher);
    m_VerUpdateTargetInfoFetcher = std::move(verUpdateTargetInfoFetcher);
    m_VerUpdateTiper = verUpdateTiper;
    m_ResUpdateErrorAlerter = resUpdateErrorAlerter;
    m_VerUpdateStateDisplayer = std::move(verUpdateStateDisplayer);
    m_VerUpdateStateListener = std::move(verUpdateStateListener);
}

void VerUpdate::RefreshPhase(VerUpdatePhase phase) {
    if (m_VerUpdateStateDisplayer) m_VerUpdateStateDisplayer->RefreshVerUpdatePhase(phase);
}

namespace {

// Writes the manifest's text into place durably (on a file worker: the
// flushes wait for the disk): its data is flushed before it is renamed over
// the installed one, and the directory after, so a power cut leaves the old
// manifest or the whole new one, never an empty one. What went wrong, or "".
std::string InstallManifest(const std::string& path, const std::string& text) {
    try {
        const std::string dir = engine::Path::GetDirectoryName(path);
        if (!dir.empty() && !engine::Directory::Exists(dir)) engine::Directory::CreateDirectory(dir);
        engine::File::WriteAllBytes(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                    engine::Durability::Flushed);
        return std::string();
    } catch (const std::exception& e) {
        return e.what();
    }
}

} // namespace

engine::FrameTask VerUpdate::DoStart() {
    m_TargetVersionedResManifestTxt.reset(); // nothing of an earlier run is taken for this one's
    m_PatchIndex.reset();
    m_ResUpdateFailureReason.reset();
    m_VersionCheckFailureReason.reset();
    m_ResUpToDate = false;
    // What an earlier process left to delete goes now, whatever this run does.
    ResUpdater::RemoveClearedCaches();
    RefreshPhase(VerUpdatePhase::Start);
    co_await FetchCurVerInfo();
    co_await FetchTargetVerInfo();
    co_await CheckAppUpdate();
    co_await CheckResUpdate();
    if (m_ResUpToDate && engine::Directory::Exists(Config::tempCacheResDir())) {
        // The service's target is in place: nothing in the cache can be needed
        // (a run stopped after installing its manifest left it).
        engine::Debug::Log("The resources are up to date, the temporary cache is deleted");
        ResUpdater::DeleteCacheDirectory();
    }
    SweepObsoleteFiles(); // not waited for: the exit waits for it
    RefreshPhase(VerUpdatePhase::Finish);
}

std::optional<std::unordered_set<std::string>> VerUpdate::NamesToKeep() const {
    // Every file the installed manifest names, and those of a target manifest
    // (the copies of an update that has not completed, kept for its resumption).
    const std::string path = VerUpdatePathUtility::persistentVersionedResManifestPath();
    if (!engine::File::Exists(path)) return std::nullopt; // nothing tells an obsolete file from a kept one
    std::unordered_set<std::string> names;
    try {
        VersionedResManifestTxt installed;
        installed.ReadFromPath(path);
        for (const auto& entry : *installed.GetResList())
            if (entry) names.insert(entry->versionedFileName());
    } catch (const engine::Exception& e) {
        engine::Debug::LogWarning("The installed manifest cannot be read, no obsolete file is removed: " +
                                  engine::QuoteForLog(e.what()));
        return std::nullopt;
    }
    if (m_TargetVersionedResManifestTxt)
        for (const auto& entry : *m_TargetVersionedResManifestTxt->GetResList())
            if (entry) names.insert(entry->versionedFileName());
    return names;
}

bool VerUpdate::SweepObsoleteFiles(std::function<void()> ended) {
    auto keep = NamesToKeep();
    if (!keep || AppConfig::Instance()->resUseMode != ResUseMode::AllowHotUpdate) return false;
    ObsoleteFileSweep::Start(Config::hotUpdateResDir(), std::move(*keep), [ended = std::move(ended)](int) {
        if (ended) ended();
    });
    return true;
}

engine::FrameTask VerUpdate::FetchCurVerInfo() {
    RefreshPhase(VerUpdatePhase::FetchCurVerInfo);
    // Fetch comes first because it chooses the manifest from which GetCurVersionedResList then
    // takes the list. That list can be null when no manifest was found.
    m_CurVerInfo = m_VerUpdateCurInfoFetcher->Fetch();
    m_CurVersionedResList = m_VerUpdateCurInfoFetcher->GetCurVersionedResList();
    if (m_VerUpdateStateDisplayer) {
        m_VerUpdateStateDisplayer->RefreshCurAppVersion(m_CurVerInfo.curAppVersion);
        m_VerUpdateStateDisplayer->RefreshCurResVersion(m_CurVerInfo.curNonNullResVersion());
    }
    co_await engine::NextFrame{};
}

engine::FrameTask VerUpdate::FetchTargetVerInfo() {
    RefreshPhase(VerUpdatePhase::FetchTargetVerInfo);
    // The first answer counts; the callbacks hold the completion, so a
    // misbehaving fetcher that calls one late finds nobody waiting.
    struct Answer {
        std::optional<TargetVerInfo> info;
        std::optional<int64_t> failureCode;
    };
    engine::Completion<Answer> answered;
    m_VerUpdateTargetInfoFetcher->Fetch(
        IVerUpdateTargetInfoFetcher::OnFetched([answered](const TargetVerInfo& info) { answered.Set(Answer{info, std::nullopt}); }),
        IVerUpdateTargetInfoFetcher::OnFetchFailure([answered](int64_t code) { answered.Set(Answer{std::nullopt, code}); }));
    const Answer& answer = co_await answered;
    m_TargetVerInfo = answer.info;
    if (answer.failureCode) {
        std::string reason = m_VerUpdateTargetInfoFetcher->FetchFailureReason();
        if (reason.empty()) reason = *answer.failureCode == 0 ? "no answer" : "HTTP status " + std::to_string(*answer.failureCode);
        m_VersionCheckFailureReason = reason;
        // Without an answer nothing is updated: the app starts on what it has.
        engine::Debug::LogWarning("The version check failed: " + engine::QuoteForLog(reason) + "; starting on " +
                                  engine::QuoteForLog(m_CurVerInfo.curNonNullResVersion()));
    }
}

engine::FrameTask VerUpdate::CheckAppUpdate() {
    RefreshPhase(VerUpdatePhase::CheckAppUpdate);
    auto appConfig = AppConfig::Instance();
    if (!appConfig->allowAppUpdate || !m_TargetVerInfo || m_TargetVerInfo->appUpdateType == VerUpdateType::None) co_return;

    engine::Completion<bool> chosen; // the first choice counts
    m_VerUpdateTiper->TipAppUpdate(m_TargetVerInfo->appUpdateNotice, m_TargetVerInfo->appUpdateRewardDict,
                                   m_TargetVerInfo->appUpdateType == VerUpdateType::Optional,
                                   engine::Action<bool>([chosen](bool update) { chosen.Set(update); }));
    if (co_await chosen) engine::Application::OpenURL(AppConfig::Instance()->appDownloadURL);
}

engine::FrameTask VerUpdate::CheckResUpdate() {
    if (AppConfig::Instance()->resUseMode != ResUseMode::AllowHotUpdate || !m_TargetVerInfo ||
        m_TargetVerInfo->resUpdateType == VerUpdateType::None || !m_TargetVerInfo->targetResVersion ||
        m_TargetVerInfo->targetResVersion->empty())
        co_return;

    const std::string current = m_CurVerInfo.curNonNullResVersion();
    const std::string target = *m_TargetVerInfo->targetResVersion;
    engine::Debug::Log("m_CurVerInfo.curNonNullResVersion: " + current + ", m_TargetVerInfo.targetResVersion: " + target);
    for (const std::string* version : {&current, &target}) {
        if (!VersionText::IsValid(*version)) {
            engine::Debug::LogWarning("The resource update is skipped: \"" + *version +
                                      "\" is not a version text and cannot be compared");
            co_return;
        }
    }
    if (VersionText::Compare(current, target) >= 0) {
        m_ResUpToDate = true;
        co_return;
    }

    engine::Completion<bool> chosen; // the first choice counts
    m_VerUpdateTiper->TipResUpdate(m_TargetVerInfo->resUpdateNotice,
                                   m_TargetVerInfo->resUpdateType == VerUpdateType::Optional,
                                   engine::Action<bool>([chosen](bool update) { chosen.Set(update); }));
    if (!co_await chosen) co_return;

    if (m_VerUpdateStateListener) m_VerUpdateStateListener->OnResUpdateStart();
    RefreshPhase(VerUpdatePhase::DownloadTargetManifestTxt);
    const std::string manifestName = m_TargetVerInfo->targetManifestName.value_or("");
    if (!ResUpdater::IsSafeVersionedFileName(manifestName)) {
        // The name becomes part of an address on the resource server: nothing but a plain file name.
        engine::Debug::LogError("The target manifest is refused: its name \"" + engine::QuoteForLog(manifestName) +
                                "\" is not a plain file name");
        EndResUpdateAsFailed("the target manifest's name is not a plain file name");
        co_return;
    }
    co_await m_VerUpdateTargetInfoFetcher->DownloadTargetVersionedResManifestTxt(
        m_TargetVerInfo->targetManifestName.value_or(""), m_TargetVerInfo->targetMenifestCrc32, m_ResUpdateErrorAlerter);
    m_TargetVersionedResManifestTxt = m_VerUpdateTargetInfoFetcher->GetTargetVersionedResManifestTxt();
    if (m_TargetVersionedResManifestTxt && m_TargetVersionedResManifestTxt->GetSummary()->resVersion() != target) {
        // A correctly signed manifest of another version (an older one replayed) is no update to this one.
        engine::Debug::LogError("The target manifest is refused: it is of resource version \"" +
                                engine::QuoteForLog(m_TargetVersionedResManifestTxt->GetSummary()->resVersion()) +
                                "\", the offered version is \"" + engine::QuoteForLog(target) + "\"");
        m_TargetVersionedResManifestTxt.reset();
        EndResUpdateAsFailed("the target manifest is not of the offered version");
        co_return;
    }
    if (m_TargetVersionedResManifestTxt) {
        if (auto problem = TargetManifestProblem(*m_TargetVersionedResManifestTxt)) {
            engine::Debug::LogError("The target manifest is refused: " + *problem);
            m_TargetVersionedResManifestTxt.reset();
            EndResUpdateAsFailed("the target manifest is refused: " + *problem);
            co_return;
        }
    }
    if (!m_TargetVersionedResManifestTxt) {
        std::string reason = m_VerUpdateTargetInfoFetcher->DownloadFailureReason();
        EndResUpdateAsFailed(reason.empty() ? "the target manifest was not downloaded" : reason);
        co_return;
    }
    if (m_VerUpdateStateDisplayer) m_VerUpdateStateDisplayer->RefreshTargetResVersion(target);
    // What the server offers besides whole files; the update never depends on it.
    co_await PatchIndexFetch::Fetch(manifestName, m_PatchIndex);

    // Obsolete files left by an earlier run go first: their room may be needed.
    engine::Completion<> swept;
    if (SweepObsoleteFiles([swept] { swept.Set(); })) co_await swept;

    bool succeeded = false;
    co_await RunResUpdater(succeeded);
    if (succeeded) {
        if (m_VerUpdateStateDisplayer) m_VerUpdateStateDisplayer->RefreshCurResVersion(target);
        if (m_VerUpdateStateListener) m_VerUpdateStateListener->OnResUpdateEnd(1);
        co_await engine::NextFrame{};
    }
}

std::optional<std::string> VerUpdate::TargetManifestProblem(const VersionedResManifestTxt& manifest) const {
    TargetManifestCheck::RunningApp app;
    app.channel = AppConfig::Instance()->channel;
    app.appVersion = AppConfig::Instance()->appVersion;
    if (auto current = m_VerUpdateCurInfoFetcher->GetCurVersionedResSummary(); current && !current->platform().empty())
        app.platform = current->platform();
    if (auto problem = TargetManifestCheck::BindingProblem(*manifest.GetSummary(), app)) return problem;
    return TargetManifestCheck::StructureProblem(*manifest.GetResList());
}

std::optional<VerUpdatePhase> VerUpdate::resUpdateTransferPhase() const {
    // The pointer is weak, so it yields nothing once the updater's last owner has gone; lock()
    // keeps the updater alive for the length of the call.
    if (auto updater = m_RunningResUpdater.lock()) return updater->transferPhase();
    return std::nullopt;
}

void VerUpdate::SaveResUpdateProgress() {
    if (auto updater = m_RunningResUpdater.lock()) updater->SaveWorkLists();
}

void VerUpdate::EndResUpdateAsFailed(std::string reason) {
    // Stored before the listener is told, so that the listener can already read
    // resUpdateFailureReason() inside its callback.
    m_ResUpdateFailureReason = std::move(reason);
    if (m_VerUpdateStateListener) m_VerUpdateStateListener->OnResUpdateEnd(0);
}

engine::FrameTask VerUpdate::RunResUpdater(bool& succeeded) {
    succeeded = false;
    auto updater = std::make_shared<ResUpdater>();
    updater->Init(m_CurVersionedResList, m_TargetVersionedResManifestTxt->GetResList(), m_ResUpdateErrorAlerter,
                  m_VerUpdateStateDisplayer);
    updater->SetBuiltInVersionedResList(m_VerUpdateCurInfoFetcher->GetBuiltInVersionedResList());
    updater->UsePatchIndex(m_PatchIndex);
    m_RunningResUpdater = updater;
    // Failures travel as values: an error escaping the updater ends this update
    // as failed, never the boot.
    std::optional<std::string> escaped;
    try {
        co_await updater->DoStart();
    } catch (const std::exception& e) {
        escaped = e.what();
    }
    if (escaped) {
        engine::Debug::LogError("The resource update failed: " + *escaped);
        EndResUpdateAsFailed(*escaped);
        co_return;
    }
    if (!updater->IsFinalSuccess()) {
        EndResUpdateAsFailed(updater->failureReason().empty() ? "the resource update did not complete"
                                                              : updater->failureReason());
        co_return;
    }
    engine::Completion<std::string> installed; // why it could not be installed; "" once it is
    try {
        const std::string path = VerUpdatePathUtility::persistentVersionedResManifestPath();
        engine::FileWorkers::Run([path, text = m_TargetVersionedResManifestTxt->ComposeText(path)] { return InstallManifest(path, text); },
                                 [installed](std::string error) { installed.Set(std::move(error)); });
    } catch (const engine::Exception& e) {
        installed.Set(e.what());
    }
    if (const std::string& installError = co_await installed; !installError.empty()) {
        // Without its manifest the update is not installed; the next run resumes from the work lists.
        engine::Debug::LogError("The target manifest cannot be installed: " + installError);
        EndResUpdateAsFailed("the target manifest cannot be installed");
        co_return;
    }
    succeeded = true;
    // Only now may the files that the installed manifest no longer names go.
    try {
        co_await updater->DoDeleteUnused();
    } catch (const std::exception& e) {
        escaped = e.what();
    }
    if (escaped) engine::Debug::LogWarning("The obsolete files cannot all be deleted: " + *escaped);
    // The installed version needs nothing of the cache: the downloads are copied, the lists done.
    updater->Clear();
}

} // namespace vela
