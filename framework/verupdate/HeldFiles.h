#pragma once
// HeldFiles answers where the player already holds a file with a given MD5:
// an installed file in the hot-update directory (any versioned name: the same
// content may come back at another path, with another extension) or a file
// of the app package's built-in resources. An update copies such a file from
// there instead of downloading it, and a patch needs its base from there.
//
//   vela::HeldFiles held(curVersionedResList.get(), builtInVersionedResList.get());
//   for (const vela::HeldFiles::Source& source : held.Find(entry->md5())) ...
//
// The index comes from the manifests alone: a source is a candidate, not a
// promise. Whoever takes bytes from it checks them against the entry they
// are meant to be (ResFileCheck) before trusting them.
#include "engine/core/File.h"
#include "framework/verupdate/VersionedResManifestTxt.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vela {

class HeldFiles {
public:
    using ResList = VersionedResManifestTxt::ResList;

    enum class Place {
        HotUpdate, // Config::hotUpdateResDir(), under the entry's versioned file name
        BuiltIn,   // the app package's resources, under the entry's versioned file name
    };
    struct Source {
        Place place;
        std::shared_ptr<VersionedRes> entry; // the held file's own manifest entry
    };

    HeldFiles() = default;
    // `installed`: the entries of the manifest in force, with their built-in
    // marks (an entry marked built-in is read from the package); `builtIn`:
    // the package's own manifest entries. Either may be null.
    HeldFiles(const ResList* installed, const ResList* builtIn);

    // The held files whose MD5 is `md5` (in any case), installed ones first
    // (one there can become a second name of the same file), each versioned
    // file name once per place; empty when the player holds none.
    std::vector<Source> Find(const std::string& md5) const;
    bool empty() const { return m_ByMd5.empty(); }

    // The held file's path where it is an ordinary file (the hot-update
    // directory, or a package that is a directory on a platform that reads
    // it as one); none for a file inside a zip package or on Android, which
    // only ReadBytes reaches.
    static std::optional<std::string> FilePath(const Source& source);
    // The whole held file. Throws engine::IOError (FileNotFoundException when
    // it is missing) or another engine::Exception of the package reader.
    // Any thread, except for a package file on Android: the main thread.
    static engine::Bytes ReadBytes(const Source& source);
    // Where the file is, for a log line ("the app package's MyRes/<name>").
    static std::string Describe(const Source& source);

private:
    std::unordered_map<std::string, std::vector<Source>> m_ByMd5; // lower-case MD5 text
};

} // namespace vela
