#pragma once
// The partial files (FileDownloader::PartialPathOf) waiting in one directory,
// found with one pass over it, so that the many downloads a phase starts there
// need no look-up on the disk each (a look-up of a missing name reads the
// directory and waits for its lock while other threads rename files into it).
//
//   auto parts = vela::PartialDownloads::List(cacheDir);   // once, as the phase starts
//   downloader->UsePartialDownloads(parts);               // for every download from cacheDir
//
// The listing is a hint: a downloader checks the whole file it completes
// against the part's size and CRC-32 anyway, so a part that changed since is
// dropped and fetched again, never taken.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace vela {

class PartialDownloads {
public:
    // Every regular file named "*.part" in `dir` with its size; a directory
    // that cannot be read lists nothing.
    static std::shared_ptr<const PartialDownloads> List(const std::string& dir);

    // The size of the partial file at `partPath` as listed (0: none), or none
    // when `partPath` is not in the listed directory.
    std::optional<uint64_t> SizeOf(const std::string& partPath) const;

private:
    std::string m_Dir;
    std::unordered_map<std::string, uint64_t> m_Sizes; // by file name
};

} // namespace vela
