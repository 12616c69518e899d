#pragma once
// A thin layer over libzip for the engine's containers (asset bundles, the app
// package). Keeps libzip out of public headers. Reading checks the archive's
// consistency when it is opened and each entry's CRC when it is read; every
// failure throws InvalidDataException (damaged content) or IOError (the file).
// An index that is absurd for the file is refused when it is opened: more
// entries than the file can hold, an entry larger than kMaxEntryBytes or than
// its compressed bytes can give (deflate gives at most 1032 bytes per byte),
// or entries that add up to more than kMaxTotalBytes.
#include "engine/core/File.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::detail {

class ZipReader {
public:
    static constexpr uint64_t kMaxEntryBytes = 256ull << 20;
    static constexpr uint64_t kMaxTotalBytes = 1ull << 30;

    // Opens a zip file on disk; the file stays open while the reader lives.
    static std::unique_ptr<ZipReader> OpenFile(const std::string& path);
    // Opens a zip held in memory; the reader keeps the bytes.
    static std::unique_ptr<ZipReader> OpenMemory(Bytes bytes);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    int64_t entryCount() const;
    // Entry names in archive order (directories end in "/").
    std::vector<std::string> EntryNames() const;
    // Index of the entry with exactly this name, or none.
    std::optional<int64_t> Locate(const std::string& name) const;
    // The uncompressed size the archive records for the entry.
    uint64_t EntrySize(int64_t index) const;
    // The whole uncompressed entry, CRC checked.
    Bytes Read(int64_t index) const;

private:
    struct Impl;
    explicit ZipReader(std::unique_ptr<Impl> impl);
    // Throws InvalidDataException, naming `what`, for an index absurd for a file of `fileBytes`.
    void CheckIndex(uint64_t fileBytes, const std::string& what) const;
    std::unique_ptr<Impl> m_impl;
};

// Builds a zip in memory. Output is deterministic: entries keep the order they
// were added in and carry a fixed time stamp, so equal content gives equal bytes.
class ZipWriter {
public:
    enum class Compression { Store, Deflate };

    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void Add(const std::string& name, Bytes content, Compression compression = Compression::Deflate);
    // The finished archive; the writer cannot be used afterwards.
    Bytes Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine::detail
