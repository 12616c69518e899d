/*
 * Stores what the version update reports and answers its tips, either at once or later through
 * pending.
 */
#include "tests/support/VerUpdateRecorders.h"

namespace vela::test {

std::ostream& operator<<(std::ostream& out, const Progress& p) {
    return out << "{" << p.completedIndex << "/" << p.totalCount << " files, " << p.completedSize << "/" << p.totalSize
               << " bytes}";
}

void RecordingDisplayer::RefreshVerUpdatePhase(VerUpdatePhase phase) {
    // Recorded before the callback, which therefore finds this phase last in the list.
    phases.push_back(phase);
    if (onPhase) onPhase(phase);
}

void RecordingTiper::TipAppUpdate(const std::optional<std::string>& content, const AppUpdateRewardDict& rewardDict,
                                  bool allowIgnore, engine::Action<bool> onSelect) {
    tips.push_back({"app", content, rewardDict, allowIgnore});
    // A preset choice calls onSelect before TipAppUpdate returns; otherwise a later waiting tip
    // replaces the one in pending.
    if (appChoice) onSelect(*appChoice);
    else pending = onSelect;
}

void RecordingTiper::TipResUpdate(const std::optional<std::string>& conent, bool allowIgnore, engine::Action<bool> onSelect) {
    tips.push_back({"res", conent, {}, allowIgnore});
    if (resChoice) onSelect(*resChoice);
    else pending = onSelect;
}

} // namespace vela::test
