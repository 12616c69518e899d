#pragma once
// VerUpdate runs one version update from start to end as a frame task: it
// learns the current version, asks for the target version, offers an app
// update when the target information asks for one, and, when the resources
// are older than the target, downloads the target manifest and runs a
// ResUpdater. Only after a successful run is the target manifest installed as
// the persistent one. The phases go to the state displayer in order, always
// ending with Finish; the listener hears when a resource update starts and
// how it ended. Failures end as values: DoStart ends normally whatever
// happened, and the app goes on with the resources in place.
//
//   auto& update = vela::VerUpdate::GetInstance();
//   update.Init(curInfoFetcher, targetInfoFetcher, &theApp, &theApp, launchPanel, listener);
//   co_await update.DoStart();
//
// A current or target resource version that is not a version text cannot be
// compared: the resource update is skipped with a log line.
//
// Every run also tidies what earlier processes left: cache directories a
// Clear moved aside (at its start), the whole cache once the offered version
// is the installed one, and the files of the hot-update directory that no
// installed manifest names (ObsoleteFileSweep: before a resource update, and
// at the end). Those deletions run on the file workers (BackgroundDeletes).
#include "engine/core/FrameTask.h"
#include "framework/core/Singleton.h"
#include "framework/verupdate/CurVerInfo.h"
#include "framework/verupdate/IResUpdateErrorAlerter.h"
#include "framework/verupdate/IVerUpdateCurInfoFetcher.h"
#include "framework/verupdate/IVerUpdateStateDisplayer.h"
#include "framework/verupdate/IVerUpdateStateListener.h"
#include "framework/verupdate/IVerUpdateTargetInfoFetcher.h"
#include "framework/verupdate/IVerUpdateTiper.h"
#include "framework/verupdate/PatchIndex.h"
#include "framework/verupdate/TargetVerInfo.h"
#include "framework/verupdate/VersionedResManifestTxt.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

namespace vela {

class ResUpdater;

class VerUpdate : public Singleton<VerUpdate> {
    friend class Singleton<VerUpdate>;

public:
    // Stores the six collaborators; nothing else. The tiper and the alerter are
    // the shell's process-wide objects and must outlive every run.
    void Init(std::shared_ptr<IVerUpdateCurInfoFetcher> verUpdateCurInfoFetcher,
              std::shared_ptr<IVerUpdateTargetInfoFetcher> verUpdateTargetInfoFetcher, IVerUpdateTiper* verUpdateTiper,
              IResUpdateErrorAlerter* resUpdateErrorAlerter,
              std::shared_ptr<IVerUpdateStateDisplayer> verUpdateStateDisplayer,
              std::shared_ptr<IVerUpdateStateListener> verUpdateStateListener);
    // The frame task of one version update; the caller runs it to its end.
    engine::FrameTask DoStart();

    // What the last run found; kept after it.
    const CurVerInfo& curVerInfo() const { return m_CurVerInfo; }
    const std::shared_ptr<VersionedResManifestTxt::ResList>& curVersionedResList() const { return m_CurVersionedResList; }
    const std::optional<TargetVerInfo>& targetVerInfo() const { return m_TargetVerInfo; }
    const std::shared_ptr<VersionedResManifestTxt>& targetVersionedResManifestTxt() const {
        return m_TargetVersionedResManifestTxt;
    }

    // Why the version check of the last run failed ("HTTP status 500"); none
    // when the service answered. The update is then skipped.
    const std::optional<std::string>& versionCheckFailureReason() const { return m_VersionCheckFailureReason; }

    // Why the resource update of the last run failed ("HttpError 404 for
    // 1a2b....bytes"); none when it succeeded or did not start.
    const std::optional<std::string>& resUpdateFailureReason() const { return m_ResUpdateFailureReason; }

    // The transfer phase of the running resource update (DownloadFileList or
    // CopyFileList); none outside them.
    std::optional<VerUpdatePhase> resUpdateTransferPhase() const;

    // Saves the work lists of a resource update in progress (none: nothing
    // happens), for a host that stops the process mid-update.
    void SaveResUpdateProgress();

private:
    VerUpdate() = default;

    engine::FrameTask FetchCurVerInfo();
    engine::FrameTask FetchTargetVerInfo();
    engine::FrameTask CheckAppUpdate();
    engine::FrameTask CheckResUpdate();
    // Runs the resource updater and installs the target manifest; true when both succeeded.
    engine::FrameTask RunResUpdater(bool& succeeded);
    void EndResUpdateAsFailed(std::string reason);
    // The versioned names a sweep of the hot-update directory keeps; none when
    // no installed manifest can be read (then nothing is swept).
    std::optional<std::unordered_set<std::string>> NamesToKeep() const;
    // Starts removing the files of the hot-update directory that no manifest
    // of NamesToKeep names; false when it does not start. `ended` runs when
    // the sweep has ended.
    bool SweepObsoleteFiles(std::function<void()> ended = {});
    // Why a downloaded, correctly signed target manifest is still not taken
    // (another channel, platform or a newer app; entries that cannot be
    // installed together); none when it may be.
    std::optional<std::string> TargetManifestProblem(const VersionedResManifestTxt& manifest) const;
    void RefreshPhase(VerUpdatePhase phase);

    std::shared_ptr<IVerUpdateCurInfoFetcher> m_VerUpdateCurInfoFetcher;
    std::shared_ptr<IVerUpdateTargetInfoFetcher> m_VerUpdateTargetInfoFetcher;
    IVerUpdateTiper* m_VerUpdateTiper = nullptr;
    IResUpdateErrorAlerter* m_ResUpdateErrorAlerter = nullptr;
    std::shared_ptr<IVerUpdateStateDisplayer> m_VerUpdateStateDisplayer;
    std::shared_ptr<IVerUpdateStateListener> m_VerUpdateStateListener;
    CurVerInfo m_CurVerInfo;
    std::shared_ptr<VersionedResManifestTxt::ResList> m_CurVersionedResList;
    std::optional<TargetVerInfo> m_TargetVerInfo;
    std::shared_ptr<VersionedResManifestTxt> m_TargetVersionedResManifestTxt;
    // The target's signed patch index; null: whole files only.
    std::shared_ptr<const PatchIndex> m_PatchIndex;
    std::optional<std::string> m_VersionCheckFailureReason;
    // The resources are at or above the target the service offers.
    bool m_ResUpToDate = false;
    std::optional<std::string> m_ResUpdateFailureReason;
    std::weak_ptr<ResUpdater> m_RunningResUpdater;
};

} // namespace vela
