#pragma once
// HeldFileReuse copies the new files of a resource update that the player
// already holds (HeldFiles: an installed file under another versioned name,
// or a built-in one) into the hot-update directory under their own versioned
// names, before anything is downloaded, so that a file an update brings back
// costs no transfer.
//
//   vela::HeldFileReuse reuse(held);
//   co_await reuse.Run(newEntries);
//   for (const auto& r : reuse.reused()) ... r.entry is in place, checked ...
//
// Each copy is checked like a download before it counts (ResFileCheck: size,
// CRC-32 and the MD5 its name gives); one that fails, or cannot be made, is
// deleted again and left to the download, with one log line naming why. An
// installed source becomes a second name of the same file (FileCopier's link)
// where the file system allows it; a file of a directory package is copied
// (FileCopier); one inside a zip package or on Android is read whole and
// written, one at a time, so memory stays bounded by the largest such file.
// Copies are written beside their destination and renamed into place (a run
// stopped midway leaves only a temporary sibling), with their writeback
// started but not flushed: making them durable is the caller's, in one pass.
// Main thread; at most kParallelLimit copies run at once.
#include "engine/core/FrameTask.h"
#include "framework/verupdate/FileCopier.h"
#include "framework/verupdate/HeldFiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vela {

class HeldFileReuse {
public:
    static constexpr int32_t kParallelLimit = 20;

    struct Reused {
        std::shared_ptr<VersionedRes> entry;
        bool linked; // a second name of the installed file (its data durable already)
    };

    explicit HeldFileReuse(HeldFiles held);
    // Copies still running are cancelled; their outcome is dropped.
    ~HeldFileReuse();
    HeldFileReuse(const HeldFileReuse&) = delete;
    HeldFileReuse& operator=(const HeldFileReuse&) = delete;

    // Copies every entry of `wanted` that has a held source (other than its
    // own file in the hot-update directory) and checks the copy. Ends when
    // every copy has ended.
    engine::FrameTask Run(std::vector<std::shared_ptr<VersionedRes>> wanted);

    // The entries copied and checked by the last Run, in the order they ended.
    const std::vector<Reused>& reused() const;
    // How many copies of the last Run failed (and were left to the download).
    int failed() const;

    // What the copies in flight share (their reports may outlive the object).
    struct State;

private:
    HeldFiles m_Held;
    std::shared_ptr<State> m_State;
};

} // namespace vela
