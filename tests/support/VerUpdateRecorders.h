/*
 * Test doubles that stand in for the parties the version update talks to. The displayer, tiper and
 * listener append to public vectors that a test reads afterwards, while the alerter only counts.
 * Two of them can also steer the run: the displayer through onPhase, the tiper through its preset
 * choices or the stored callback. None of them locks, so calls and reads must not overlap across
 * threads.
 */
#pragma once
// Recording collaborators of the version update for tests: a state displayer,
// a tiper (answering with a preset choice), a state listener and an error
// alerter, each keeping every call in order.
#include "framework/verupdate/IResUpdateErrorAlerter.h"
#include "framework/verupdate/IVerUpdateStateDisplayer.h"
#include "framework/verupdate/IVerUpdateStateListener.h"
#include "framework/verupdate/IVerUpdateTiper.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vela::test {

// One progress report as the displayer received it. Comparison covers the four fields, so a test
// can compare a whole vector with the expected reports.
struct Progress {
    int32_t totalCount = 0;
    int32_t completedIndex = 0;
    int32_t totalSize = 0;
    int32_t completedSize = 0;
    bool operator==(const Progress&) const = default;
};
// Lets a failed comparison print readable numbers, for example {1/3 files, 10/60 bytes}.
std::ostream& operator<<(std::ostream& out, const Progress& p);

class RecordingDisplayer : public IVerUpdateStateDisplayer {
public:
    std::vector<VerUpdatePhase> phases;
    std::vector<std::string> curAppVersions;
    std::vector<std::string> curResVersions;
    std::vector<std::string> targetResVersions;
    std::vector<Progress> downloadProgress;
    std::vector<Progress> copyProgress;
    // Called after a phase is recorded (to act at a phase's start).
    std::function<void(VerUpdatePhase)> onPhase;

    void RefreshVerUpdatePhase(VerUpdatePhase phase) override;
    void RefreshCurAppVersion(const std::string& v) override { curAppVersions.push_back(v); }
    void RefreshCurResVersion(const std::string& v) override { curResVersions.push_back(v); }
    void RefreshTargetResVersion(const std::string& v) override { targetResVersions.push_back(v); }
    void RefreshResUpdateDownloadFilesProgress(int32_t totalCount, int32_t completedIndex, int32_t totalSize,
                                               int32_t completedSize) override {
        downloadProgress.push_back({totalCount, completedIndex, totalSize, completedSize});
    }
    void RefreshResUpdateCopyFilesProgress(int32_t totalCount, int32_t completedIndex, int32_t totalSize,
                                           int32_t completedSize) override {
        copyProgress.push_back({totalCount, completedIndex, totalSize, completedSize});
    }

    // Takes the index of the latest report, not the number of reports, and gives 0 before the
    // first one.
    int32_t downloadsCompleted() const { return downloadProgress.empty() ? 0 : downloadProgress.back().completedIndex; }
    int32_t copiesCompleted() const { return copyProgress.empty() ? 0 : copyProgress.back().completedIndex; }
};

class RecordingTiper : public IVerUpdateTiper {
public:
    struct Tip {
        std::string kind; // "app" or "res"
        std::optional<std::string> content;
        // Stays empty for a "res" tip, which has no rewards.
        AppUpdateRewardDict rewardDict;
        bool allowIgnore = false;
    };
    std::vector<Tip> tips;
    // The choices given at once; none leaves the tip waiting (answer with pending).
    std::optional<bool> appChoice = true;
    // Like appChoice, this accepts unless the test says otherwise: false declines, and nullopt
    // holds the answer back.
    std::optional<bool> resChoice = true;
    // Shared by both kinds of tip, so it holds the callback of the last unanswered one. Answering
    // does not clear it.
    engine::Action<bool> pending;

    void TipAppUpdate(const std::optional<std::string>& content, const AppUpdateRewardDict& rewardDict, bool allowIgnore,
                      engine::Action<bool> onSelect) override;
    void TipResUpdate(const std::optional<std::string>& conent, bool allowIgnore, engine::Action<bool> onSelect) override;
};

class RecordingListener : public IVerUpdateStateListener {
public:
    std::vector<std::string> events; // "start", "end 1", "end 0"
    void OnResUpdateStart() override { events.push_back("start"); }
    // The number is written as it comes, so a result of 1 gives "end 1".
    void OnResUpdateEnd(int32_t result) override { events.push_back("end " + std::to_string(result)); }
};

class RecordingAlerter : public IResUpdateErrorAlerter {
public:
    // Download and copy errors share this count.
    int alerts = 0;
    // The action is dropped without being called, so whatever the caller left to it does not
    // happen in these tests.
    void AlertResUpdateDownloadError(DownloadFileErrorType, int64_t, engine::Action<>) override { ++alerts; }
    void AlertResUpdateCopyError(CopyFileErrorType, int64_t, engine::Action<>) override { ++alerts; }
};

} // namespace vela::test
