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
//
// The version-check service offers the manifest as md5_ver (its name) and
// md5_pro (its CRC-32 as decimal text). Files are immutable under their
// names: one already on the server is kept when its bytes are the same, and a
// different file of the same name is a name clash that stops the publish
// before anything is copied.
#include <cstdint>
#include <optional>
#include <string>

namespace respack {

struct PublishedVersion {
    std::string channel;
    std::string hotVersion; // the manifest's resource version
    std::string md5Ver;     // the manifest's name on the server
    int64_t md5Pro = 0;     // the manifest's CRC-32
    std::string offerPath;
    int copied = 0;         // files copied (the manifest included)
    int kept = 0;           // files that were already there
};

// Throws PackError for an incomplete version folder, a channel that is not a
// plain name, or a name clash on the server.
PublishedVersion PublishVersion(const std::string& versionDir, const std::string& serverRoot,
                                const std::optional<std::string>& channel);

} // namespace respack
