#pragma once
// How a new file of a resource update is fetched: whole, as a patch from a
// file the player holds (by MD5: HeldFiles, the hot-update directory before
// the app package), or as a compressed copy; chosen from the signed patch
// index. The smallest patch whose base is held wins, then the compressed
// copy; either must be smaller than the file itself, and its name must not be
// one the update stores a resource under. Whatever is chosen, the file is
// accepted only when its bytes have the MD5 of its entry, and any failure on
// the way falls back to the whole file (ResItemTransfer).
//
//   vela::ResTransferPlanner planner(index, heldFiles, reservedNames);
//   if (auto plan = planner.PlanFor(*entry)) ... fetch plan->frame instead ...
#include "framework/verupdate/HeldFiles.h"
#include "framework/verupdate/PatchIndex.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

namespace vela {

struct ResTransferPlan {
    PatchIndexItem frame;                 // the patch or compressed copy to fetch
    std::optional<HeldFiles::Source> base; // a patch's base
    bool isPatch() const { return frame.kind == PatchIndexItem::Kind::Patch; }
};

class ResTransferPlanner {
public:
    // `index` may be null (whole files only); no frame is fetched under a
    // name in `reservedNames` (the versioned file names of both versions,
    // which the cache and the hot-update directory hold).
    ResTransferPlanner(std::shared_ptr<const PatchIndex> index, HeldFiles held, std::unordered_set<std::string> reservedNames);

    // None: the whole file.
    std::optional<ResTransferPlan> PlanFor(const VersionedRes& target) const;

private:
    std::shared_ptr<const PatchIndex> m_Index;
    HeldFiles m_Held;
    std::unordered_set<std::string> m_ReservedNames;
};

} // namespace vela
