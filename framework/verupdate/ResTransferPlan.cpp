#include "framework/verupdate/ResTransferPlan.h"

namespace vela {

ResTransferPlanner::ResTransferPlanner(std::shared_ptr<const PatchIndex> index, HeldFiles held,
                                       std::unordered_set<std::string> reservedNames)
    : m_Index(std::move(index)), m_Held(std::move(held)), m_ReservedNames(std::move(reservedNames)) {}

std::optional<ResTransferPlan> ResTransferPlanner::PlanFor(const VersionedRes& target) const {
    if (!m_Index) return std::nullopt;
    std::optional<ResTransferPlan> best;
    for (const PatchIndexItem& item : m_Index->ItemsFor(target.filePath())) {
        if (item.targetMd5 != target.md5() || item.size >= target.size() || m_ReservedNames.count(item.fileName)) continue;
        ResTransferPlan plan{item, std::nullopt};
        if (item.kind == PatchIndexItem::Kind::Patch) {
            // The first held copy: an installed file before the package's.
            std::vector<HeldFiles::Source> held = m_Held.Find(item.baseMd5);
            if (held.empty()) continue;
            plan.base = held.front();
        }
        // A patch is preferred to a compressed copy of the same size: the index lists the patches first.
        if (!best || plan.frame.size < best->frame.size) best = std::move(plan);
    }
    return best;
}

} // namespace vela
