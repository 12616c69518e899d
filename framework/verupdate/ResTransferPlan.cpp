#include "framework/verupdate/ResTransferPlan.h"

namespace vela {

ResTransferPlanner::ResTransferPlanner(std::shared_ptr<const PatchIndex> index, const VersionedResManifestTxt::ResList* held,
                                       std::unordered_set<std::string> reservedNames)
    : m_Index(std::move(index)), m_ReservedNames(std::move(reservedNames)) {
    if (!m_Index || !held) return;
    for (const auto& entry : *held) {
        if (!entry) continue;
        HeldBase base{entry->versionedFileName(), entry->isBuiltIn(), entry->size(), entry->md5()};
        auto [at, added] = m_HeldByMd5.emplace(entry->md5(), base);
        // The hot-update directory's copy is read without the package's reader.
        if (!added && at->second.inPackage && !base.inPackage) at->second = base;
    }
}

std::optional<ResTransferPlan> ResTransferPlanner::PlanFor(const VersionedRes& target) const {
    if (!m_Index) return std::nullopt;
    std::optional<ResTransferPlan> best;
    for (const PatchIndexItem& item : m_Index->ItemsFor(target.filePath())) {
        if (item.targetMd5 != target.md5() || item.size >= target.size() || m_ReservedNames.count(item.fileName)) continue;
        ResTransferPlan plan{item, std::nullopt};
        if (item.kind == PatchIndexItem::Kind::Patch) {
            auto held = m_HeldByMd5.find(item.baseMd5);
            if (held == m_HeldByMd5.end()) continue;
            plan.base = held->second;
        }
        // A patch is preferred to a compressed copy of the same size: the index lists the patches first.
        if (!best || plan.frame.size < best->frame.size) best = std::move(plan);
    }
    return best;
}

} // namespace vela
