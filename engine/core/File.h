#pragma once
// Whole-file operations on the real file system. Every failure throws IOError
// (FileNotFoundException for a missing file) carrying the OS error code.
// Whole-file writes and copies go to a temporary sibling that is renamed into
// place (StagedFile), so an interrupted write never leaves a half-written file
// at the path; `durability` (Durability.h) says how far it reaches the disk first.
#include "engine/core/Durability.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

using Bytes = std::vector<uint8_t>;

class File {
public:
    static bool Exists(const std::string& path);
    // Whether anything at all is named `path`: a file, a directory, a link
    // (also one that leads nowhere). False only when the name is free.
    static bool NameTaken(const std::string& path);
    static Bytes ReadAllBytes(const std::string& path);
    static std::string ReadAllText(const std::string& path);
    static void WriteAllBytes(const std::string& path, const Bytes& bytes);
    static void WriteAllBytes(const std::string& path, const uint8_t* data, size_t size);
    static void WriteAllText(const std::string& path, const std::string& text);
    static void WriteAllBytes(const std::string& path, const uint8_t* data, size_t size, Durability durability);
    // Copies in the kernel (copy_file_range) where the file systems allow it.
    static void Copy(const std::string& from, const std::string& to, bool overwrite,
                     Durability durability = Durability::Cached);
    // Makes `to` a second name of the file at `from` (a hard link), replacing
    // an existing file at `to` whole (the link is made beside it and renamed
    // over it). Both names then share one content: only for a source that is
    // never written in place again. False, with nothing changed, when the file
    // system cannot link it there (another file system, no hard links, the
    // link count at its limit); any other failure throws.
    static bool Link(const std::string& from, const std::string& to);
    // Renames over an existing file.
    static void Move(const std::string& from, const std::string& to);
    // Deleting a file that does not exist is not an error.
    static void Delete(const std::string& path);
    static int64_t Length(const std::string& path);
    // The length of the regular file at `path`, never through a symbolic
    // link; none when no regular file is there (or it cannot be looked at).
    static std::optional<int64_t> PlainFileLength(const std::string& path);

    // Test hook: the next whole-file write fails with EIO after writing `bytes`
    // bytes to its temporary file. -1 turns it off.
    static void FailNextWriteAfterForTesting(int64_t bytes);

    // Creates a new temporary sibling of `path` ("<path><marker><16 random hex
    // digits>") exclusively, never through a link, for writing; returns its
    // descriptor (or -1 with errno) and sets `tempPath`. Nobody can guess the
    // name ahead or make the writer follow a planted file.
    static int CreateTempSibling(const std::string& path, const char* marker, std::string& tempPath);
    // Opens a new file without a name in `directory` for writing and reading (O_TMPFILE).
    // It vanishes with its descriptor unless NameUnnamed names it, so a stop
    // midway leaves nothing behind, and making it changes no name in the
    // directory. -1 with errno where the file system cannot make one.
    static int CreateUnnamed(const std::string& directory);
    // Names the unnamed file open at `fd` `path`, replacing a file there: the
    // name appears in one step, for the whole file. 0, or the OS error code.
    static int NameUnnamed(int fd, const std::string& path);
    // Whether a file name is one CreateTempSibling made (with any marker it uses).
    static bool IsTempSiblingName(const std::string& fileName);
};

class Directory {
public:
    static bool Exists(const std::string& path);
    // Creates the whole chain; an existing directory is not an error.
    static void CreateDirectory(const std::string& path);
    static void Delete(const std::string& path, bool recursive);
    // Full paths of the regular files directly inside `path` (sorted).
    static std::vector<std::string> GetFiles(const std::string& path);
    // The regular files directly inside `path` whose names end in `suffix`,
    // never through a symbolic link, with their sizes, in the directory's
    // order; only names that match are looked at. Throws when `path` cannot be listed.
    struct SizedFile {
        std::string name;
        uint64_t size;
    };
    static std::vector<SizedFile> GetPlainFilesEndingIn(const std::string& path, const std::string& suffix);
    // Whether the directories `a` and `b` are on one file system (false when
    // either cannot be looked at).
    static bool OnSameFileSystem(const std::string& a, const std::string& b);
    // Bytes free for an unprivileged writer on the file system holding `path`.
    static int64_t FreeSpace(const std::string& path);
    // Flushes the directory itself (its entries: a rename or a new file in it).
    static void Sync(const std::string& path);
};

namespace Path {
std::string Combine(const std::string& a, const std::string& b);
std::string GetDirectoryName(const std::string& path);
std::string GetFileName(const std::string& path);
std::string GetExtension(const std::string& path); // with the dot, "" when none
std::string GetFileNameWithoutExtension(const std::string& path);
} // namespace Path

} // namespace engine
