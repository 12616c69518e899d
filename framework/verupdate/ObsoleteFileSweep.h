#pragma once
// Removes from the hot-update directory the files that no installed manifest
// names: obsolete files that a run stopped between installing its manifest
// and deleting them left behind, and files of abandoned updates. The version
// update sweeps before a resource update (so their room is free for it) and
// at the end of every run.
//
//   vela::ObsoleteFileSweep::Start(Config::hotUpdateResDir(), namesToKeep, [](int removed) { ... });
//
// Only regular files directly in the directory go, and never the manifest, a
// temporary sibling of a write in progress, or a name in `keep`. The listing
// and the deletions run on a file worker (BackgroundDeletes, which the exit
// waits for), so no frame waits for the disk.
#include <functional>
#include <string>
#include <unordered_set>

namespace vela {

class ObsoleteFileSweep {
public:
    // Starts the sweep of `dir`; `ended` (may be empty) gets the number of
    // files removed, on the main thread.
    static void Start(std::string dir, std::unordered_set<std::string> keep, std::function<void(int)> ended);
};

} // namespace vela
