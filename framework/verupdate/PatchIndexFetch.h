#pragma once
// Fetches the patch index published beside a target manifest (PatchIndex:
// "<manifest name>.patches" and its detached signature "<...>.patches.sig")
// and takes it only when it is the build's signed index for that manifest.
// The index is an offer, never a condition: a server without one (404), an
// index with a bad or missing signature, one published for another manifest,
// a damaged or oversized one, or one that does not come within kWaitSeconds
// leaves the update on whole files, with one log line saying which.
//
//   std::shared_ptr<const vela::PatchIndex> index;
//   co_await vela::PatchIndexFetch::Fetch(manifestName, index);
//   updater->UsePatchIndex(index);   // null: whole files only
#include "engine/core/File.h"
#include "engine/core/FrameTask.h"
#include "framework/verupdate/PatchIndex.h"

#include <memory>
#include <optional>
#include <string>

namespace vela {

class PatchIndexFetch {
public:
    // The published index is one zstd frame of at most PatchIndex::kMaxBytes of
    // text; its file is refused beyond this (an honest one is far smaller).
    static constexpr int64_t kMaxFileBytes = 4 * 1024 * 1024;
    static constexpr int64_t kMaxSignatureBytes = 64;
    // How long the index and its signature may take together (engine time).
    static constexpr double kWaitSeconds = 20.0;

    // A frame task: sets `index` to the checked index, or to null.
    static engine::FrameTask Fetch(std::string manifestName, std::shared_ptr<const PatchIndex>& index);

    // The index in `file` when `signature` is the build's signature of it and
    // it is the index of `manifestName`; otherwise none, and `problem` says why.
    static std::optional<PatchIndex> Check(const engine::Bytes& file, const engine::Bytes& signature,
                                           const std::string& manifestName, std::string& problem);
};

} // namespace vela
