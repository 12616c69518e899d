#pragma once
// The checks a resource update makes before it trusts a file: that a stored
// file has its manifest entry's size and CRC-32 (for files cached or copied by
// an earlier run, and for every file before the target manifest is installed),
// that a hot module among the new files carries a good signature from the
// build's key, and that a new asset bundle's archive index is one the engine
// will open. None of them throws.
#include "framework/verupdate/VersionedRes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace vela {

class ResFileCheck {
public:
    // True when the file at `path` has the entry's size and (when the entry has
    // one) its CRC-32. Reads the file in pieces.
    static bool Matches(const std::string& path, const VersionedRes& entry);

    // Why the new hot module `module`, stored in `dir`, must not be installed;
    // none when it may. `newByPath` holds the run's new entries by manifest path:
    // the module's signature file must be among them (a changed module always
    // comes with a new signature).
    static std::optional<std::string> HotModuleProblem(
        const VersionedRes& module, const std::string& dir,
        const std::unordered_map<std::string, std::shared_ptr<VersionedRes>>& newByPath);

    // Why the new asset bundle at `path` must not be installed (the engine would
    // refuse its archive at load, for good); none when it may.
    static std::optional<std::string> BundleProblem(const std::string& path);
};

} // namespace vela
