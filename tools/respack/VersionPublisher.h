#pragma once
// Publishes a version folder to a static server's root:
//
//   <root>/<channel>/<versioned file name>   every file of the version
//   <root>/<channel>/<manifest name>         the manifest, named by its own
//                                            content: MD5 of its bytes + ".txt"
//   <root>/_offers/<channel>.json            the development version-check
//                                            service's offer (the channel in
//                                            lower case, as the app sends it):
//                                            its "hot" key is set, other keys
//                                            are kept
//   <root>/_answers/<channel>.json           the version-check answer for that
//                                            offer, as the development service
//                                            sends it, for a static server to
//                                            answer POST /<channel>/ver/update
//                                            (config/nginx/resource-server.conf)
//
// The version-check service offers the manifest as md5_ver (its name) and
// md5_pro (its CRC-32 as decimal text). Files are immutable under their
// names: one already on the server is kept when its bytes are the same, and a
// different file of the same name is a name clash that stops the publish
// before anything is copied.
//
// Rolling back: players take only a higher resource version, so offering an
// older version again changes nothing for those already past it. With
// `asVersion` the folder's content is published under that new version: the
// manifest's summary names it (so the manifest, and its name, are new), the
// files are the old ones (already on the server under their content names).
// The new version must be higher than the folder's and than the one the
// channel's offer names now.
//
// Publishing for another channel than the version's rewrites the manifest's
// channel to it (players refuse a signed manifest made for another channel),
// so it is signed again too.
#include "framework/assets/CodeSignature.h"
#include "tools/respack/PatchMaker.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace respack {

struct PublishedVersion {
    std::string channel;
    std::string hotVersion; // the manifest's resource version
    std::string md5Ver;     // the manifest's name on the server
    int64_t md5Pro = 0;     // the manifest's CRC-32
    std::string offerPath;
    std::string answerPath;
    int copied = 0;         // files copied (the manifest included)
    int kept = 0;           // files that were already there
    // The patch index published beside the manifest (empty when none), and what it lists.
    std::string patchIndexName;
    bool patchIndexKept = false; // it was there already, and is kept as it is
    std::vector<std::string> patchBases;
    int patches = 0;
    int compressed = 0;
    int64_t patchBytes = 0;
    int64_t compressedBytes = 0;
    int patchFilesWritten = 0; // patches and copies (not counted in copied and kept)
    int patchFilesKept = 0;
    std::vector<std::string> warnings;
};

// The version-check answer (compact JSON) that offers what `offer` holds:
// its "force" and "hot" keys, false where absent.
std::string VersionCheckAnswer(const nlohmann::ordered_json& offer);

// Throws PackError for an incomplete version folder, a channel that is not a
// plain name, a name clash on the server, or an `asVersion` that is not a
// version text higher than the folder's and the offered one. The manifest's
// signature is published beside it ("<md5_ver>.sig"): the folder's own, or with
// `asVersion` or another channel (which rewrite the manifest) a new one made
// with `signingKey`, which is then required; a folder without a signature is refused. A version
// lower than the offered one is refused unless `allowLower`: it would reach
// new players only, an older game than the one everybody else runs.
//
// With `patches` (and `signingKey`, which signs the index), the patches and
// compressed copies of the version (PatchMaker.h) go to the channel before
// the manifest, and the patch index "<md5_ver>.patches" with its signature
// "<md5_ver>.patches.sig" beside it; an index already there is kept (a CDN may
// hold it). Old players never ask for it.
PublishedVersion PublishVersion(const std::string& versionDir, const std::string& serverRoot,
                                const std::optional<std::string>& channel,
                                const std::optional<std::string>& asVersion = std::nullopt,
                                const std::optional<vela::Bytes>& signingKey = std::nullopt, bool allowLower = false,
                                const std::optional<PatchOptions>& patches = std::nullopt);

} // namespace respack
