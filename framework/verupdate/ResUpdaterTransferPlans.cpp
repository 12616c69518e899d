#include "framework/verupdate/ResUpdater.h"

#include "engine/core/Debug.h"
#include "engine/core/Format.h"

// How each new file is fetched: the patch index's offers for it, against the
// files the player holds.

namespace vela {

void ResUpdater::PlanTransfers() {
    m_TransferPlans.clear();
    if (!m_PatchIndex) return;
    // No patch or copy is fetched under a name that a resource of either
    // version is stored under in the cache or the hot-update directory.
    std::unordered_set<std::string> reserved;
    for (const auto* list : {m_TargetVersionedResList.get(), m_CurVersionedResList.get()})
        if (list)
            for (const auto& entry : *list)
                if (entry) reserved.insert(entry->versionedFileName());
    ResTransferPlanner planner(m_PatchIndex, HeldFiles(m_CurVersionedResList.get(), m_BuiltInVersionedResList.get()),
                               std::move(reserved));
    int64_t wholeBytes = 0, plannedBytes = 0;
    std::unordered_set<std::string> frames; // two files of one content would share a compressed copy's name
    for (const auto& entry : m_NewList) {
        if (m_KeptInPlace.count(entry->versionedFileName())) continue; // reused from a held file: nothing to fetch
        if (auto plan = planner.PlanFor(*entry); plan && frames.insert(plan->frame.fileName).second) {
            wholeBytes += entry->size();
            plannedBytes += plan->frame.size;
            m_TransferPlans.emplace(entry->versionedFileName(), std::move(*plan));
        }
    }
    engine::Debug::Log(engine::Format("New files to fetch as patches or compressed copies: {0} of {1} ({2} bytes for {3})",
                                      m_TransferPlans.size(), m_NewList.size(), plannedBytes, wholeBytes));
}

int64_t ResUpdater::PlannedTransferBytes(const std::string& versionedFileName) const {
    auto plan = m_TransferPlans.find(versionedFileName);
    return plan != m_TransferPlans.end() ? plan->second.frame.size : NewEntry(versionedFileName)->size();
}

} // namespace vela
