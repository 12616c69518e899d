#pragma once
// Builds one resource version from an authoring tree into a version folder:
//
//   <out>/VersionedResManifest.txt   the manifest: summary line, then one line
//                                    per file (filePath;size;md5;crc32), by path
//   <out>/<versioned file name>      every file under its versioned name (the
//                                    MD5 of its stored bytes + its extension)
//
// The folder is laid out as the resource root of a package and the channel
// folder of a server hold it, so installing and publishing only copy files.
// Stored files: raw files encrypted with the build's cipher key (AES-256-CBC),
// hot modules signed before encryption (signature beside them, encrypted as
// well), the generated asset-to-bundle table (encrypted), every bundle, and
// the bundle-manifest bundle "AssetBundles". Output is deterministic for a
// given tree, description and time.
#include "framework/assets/CodeSignature.h"
#include "tools/respack/PackDescription.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace respack {

struct BuildOptions {
    std::string treeDir;
    std::string outDir;
    std::string aesKey; // Base64, from the build settings; never printed
    std::string aesIV;
    std::optional<vela::Bytes> signingKey; // needed when the tree has hot modules
    int32_t now = 0;   // seconds since 1970: the manifest's make time (and default build time)
    bool clean = false; // empty an existing output folder first
};

struct BuiltFile {
    std::string filePath; // the manifest path
    std::string versionedFileName;
    int64_t size = 0;
};

struct BuiltVersion {
    std::string manifestPath;
    std::vector<BuiltFile> files;
    std::vector<std::string> warnings;
    int64_t totalBytes = 0;
};

// Throws PackError for every input problem (see PlanTree) and for an output
// folder that is not empty (without `clean`).
BuiltVersion BuildVersion(const PackDescription& description, const BuildOptions& options);

} // namespace respack
