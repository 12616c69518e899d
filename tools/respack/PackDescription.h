#pragma once
// The description of one resource version, a small JSON file beside the
// authoring tree:
//
//   {
//     "channel": "dev",            the distribution channel (a plain name)
//     "appVersion": "1.0.0",       the app version the resources are built for
//     "resVersion": "1.0.1",       the resource version (a version text)
//     "branch": "main",            carried into the manifest summary
//     "vcsHash": "3f2a9c1",        carried
//     "platform": "Android",       carried
//     "buildTime": 1767225600,     optional, seconds since 1970; default: now
//     "bundles": [                 optional; the bundles to build
//       {"name": "UI/Common",                 bundle name without extension
//        "dir": "Assets/UI/Common",           optional; default "Assets/<name>"
//        "dependencies": ["Shaders/AllShader"]}  optional; names of other bundles
//     ]
//   }
//
// The shader bundle "Shaders/AllShader" and the font-material bundle
// "TMPAssets/Materials" are always built: when the description does not list
// them they take the files of their default folder, or are empty.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace respack {

struct BundleSource {
    std::string name;                      // as written, without extension
    std::string dir;                       // relative to the authoring tree
    std::vector<std::string> dependencies; // bundle names as written
};

struct PackDescription {
    std::string channel;
    std::string appVersion;
    std::string resVersion;
    std::string branch;
    std::string vcsHash;
    std::string platform;
    std::optional<int32_t> buildTime;
    std::vector<BundleSource> bundles;
    // Keys the format does not know (a misspelt "bundels"), named for the user; they are ignored.
    std::vector<std::string> warnings;

    // Throws PackError, naming `source`, for text that is not a valid description
    // (for text that is not JSON, with the line and column of the fault).
    static PackDescription Parse(const std::string& json, const std::string& source);
    // Throws PackError for a missing or unreadable file, or one that does not parse.
    static PackDescription LoadFromFile(const std::string& path);
};

} // namespace respack
