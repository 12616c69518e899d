#pragma once
// Makes what a server offers besides whole files for a version being
// published: for every file, patches from the file at the same path in the
// last K versions already published on the channel (those below the new one,
// highest first) and in the built-in version, and a compressed copy; and the
// patch index that lists them (framework/verupdate/PatchIndex.h).
//
// Encrypted raw files are patched and compressed as their decrypted content
// (in CBC one changed block changes every block after it); the player
// decrypts its base, applies and encrypts the result again, which gives the
// published bytes because the cipher's key and vector are fixed. Bundles are
// patched as stored. A patch is kept only when under half the file, a
// compressed copy only when it saves at least 10 %. A file that every base
// holds as it is gets neither: the index, which every update fetches, lists
// only what some player can use.
//
// Patches and copies are named by content, so one already on the server is
// kept after it is checked to rebuild its target; one that does not is a name
// clash. A base whose bytes do not have the MD5 of their name is skipped with
// a warning: a player holding the real file would have no use for the patch.
#include "framework/assets/ZstdDelta.h"
#include "framework/verupdate/PatchIndex.h"
#include "tools/respack/VersionFolder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace respack {

struct PatchOptions {
    int lastVersions = 3;                   // K: published versions to patch from
    std::optional<std::string> builtInDir;  // the version folder of the package's built-in resources
    std::string aesKey;                     // Base64, the build's cipher; never printed
    std::string aesIV;
    int level = vela::ZstdDelta::kDefaultLevel;
};

struct MadePatches {
    explicit MadePatches(std::string manifestName) : index(std::move(manifestName)) {}

    vela::PatchIndex index;
    std::vector<std::string> bases; // the versions patched from ("1.0.1", "built-in 1.0.0")
    int patches = 0;
    int compressed = 0;
    int64_t patchBytes = 0;
    int64_t compressedBytes = 0;
    int written = 0;                // patch and copy files written
    int kept = 0;                   // already on the server
    std::vector<std::string> warnings;
};

// Writes the patches and copies of `target`, published as `version` under
// `manifestName`, into `channelDir` and returns the index (not written: the
// publisher signs and writes it). Throws PackError for a name clash, a
// built-in folder that is not a version, or a file that cannot be read or written.
MadePatches MakePatches(const VersionFolder& target, const std::string& version, const std::string& manifestName,
                        const std::string& channelDir, const PatchOptions& options);

} // namespace respack
