#pragma once
// The checks a resource update makes before it trusts a file: that a stored
// file is the one its manifest entry names, by size, CRC-32 and the MD5 that
// its versioned file name starts with (for every file downloaded, copied or
// kept, before the target manifest is installed; the signed manifest thereby
// binds every file's content, not only the modules'),
// that a hot module among the new files carries a good signature from the
// build's key, and that a new asset bundle's archive index is one the engine
// will open. None of them throws.
#include "framework/assets/IntegrityUtility.h"
#include "framework/verupdate/VersionedRes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vela {

class ResFileCheck {
public:
    // True when the file at `path` is the one the entry's versioned file name
    // names: its bytes have the entry's MD5 and size, and (when the entry
    // gives one above 0) its CRC-32. An entry without a CRC-32 is still bound
    // by its MD5. Reads the file once, in pieces: for the file workers.
    static bool Matches(const std::string& path, const VersionedRes& entry);
    // Why the file at `path` is not the entry's ("its MD5 is ..., not ..."); none when it is.
    static std::optional<std::string> ContentProblem(const std::string& path, const VersionedRes& entry);
    // The same for what a read of the file found (none: it could not be read).
    static std::optional<std::string> ContentProblem(const std::optional<IntegrityUtility::FileHashes>& found,
                                                     const VersionedRes& entry);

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

    // Why a version cannot load its bundles: its bundle manifest or its
    // asset-to-bundle table names a bundle (or a dependency) that its entries
    // lack; none when every one is there. `readFile` gives an entry's stored
    // bytes (throwing when they cannot be read).
    static std::optional<std::string> MissingBundleProblem(
        const std::vector<std::shared_ptr<VersionedRes>>& entries,
        const std::function<std::vector<uint8_t>(const VersionedRes&)>& readFile);
};

} // namespace vela
