/*
 * Puts files and names on disk whole: new content is made under a temporary or no name and then
 * moved onto its path in one rename or link, so a reader of that path meets the old file or the
 * new one. WriteWhole and File::Copy go through StagedFile for this, while File::Link and
 * File::NameUnnamed do it with links and a rename of their own. Changes of names run while the
 * target directory's DirectoryLock is held, and errno is carried across the unlock because callers
 * decide by it. Failed system calls mostly end in ThrowIO; CreateTempSibling, CreateUnnamed and
 * NameUnnamed report codes instead. The Directory and Path functions below serve the same callers
 * with listings and pure string work.
 */
#include "engine/core/File.h"

#include "engine/core/DirectoryLock.h"
#include "engine/core/Errors.h"
#include "engine/core/FileDescriptor.h"
#include "engine/core/StagedFile.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <string_view>
#include <utility>

namespace engine {

namespace {

// -1 means off. WriteWhole takes the value with an atomic exchange, so one setting reaches one
// write even when several threads write at once.
std::atomic<int64_t> g_failWriteAfter{-1};
std::atomic<uint64_t> g_tempCounter{0};

// Being noreturn lets functions with a result, such as File::Link, end in a call to it without a
// return statement. Callers pass errno as an argument, or save it first when a close or another
// call comes in between.
[[noreturn]] void ThrowIO(const std::string& what, const std::string& path, int code) {
    FileDescriptor::Throw(what, path, code);
}

// Eight random bytes become 16 lowercase hex digits, high half first: the byte 0xA3 gives "a3".
// File::IsTempSiblingName checks for exactly this length and alphabet, so the two must change
// together.
std::string RandomHex16() {
    uint8_t bytes[8] = {};
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on from `got` until all eight are there.
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { // no entropy source: still unique within the process, less unpredictable
            uint64_t fallback = (static_cast<uint64_t>(::getpid()) << 32) ^ g_tempCounter++ ^
                                static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
            std::memcpy(bytes, &fallback, sizeof bytes);
            break;
        }
        got += static_cast<size_t>(n);
    }
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// Also spelled out in the marker list of File::IsTempSiblingName; a new value here must be added
// there, or leftovers with it are no longer recognised.
constexpr const char* kTempMarker = ".tmp-";

// A change of the names in `path`'s directory, made under its DirectoryLock;
// the call's result, with its errno.
template <class Change>
int ChangeNamesBeside(const std::string& path, Change change) {
    auto held = DirectoryLock::Hold(Path::GetDirectoryName(path));
    const int result = change();
    // Saved before the unlock, which may itself change errno; CreateTempSibling and File::Link
    // branch on EEXIST afterwards.
    const int code = errno;
    held.unlock();
    errno = code;
    return result;
}

int RenameLocked(const std::string& from, const std::string& to) {
    return ChangeNamesBeside(to, [&] { return ::rename(from.c_str(), to.c_str()); });
}

int LinkLocked(const std::string& from, const std::string& to) {
    return ChangeNamesBeside(to, [&] { return ::link(from.c_str(), to.c_str()); });
}

int UnlinkLocked(const std::string& path) {
    return ChangeNamesBeside(path, [&] { return ::unlink(path.c_str()); });
}

// Writes `size` bytes to a new temporary sibling of `path` and renames it over `path`.
void WriteWhole(const std::string& path, const uint8_t* data, size_t size, Durability durability) {
    auto staged = StagedFile::Create(path, kTempMarker);
    // Taken and switched off in one step, whether or not it applies to this write. With 10 set and
    // 4 bytes to write, the test below is false, the write goes through and the setting is spent;
    // with 10 set and 100 bytes, ten are written and the write fails with EIO.
    const int64_t failAfter = g_failWriteAfter.exchange(-1);
    if (failAfter >= 0 && size > 0 && static_cast<uint64_t>(failAfter) <= size) {
        staged.Write(data, static_cast<size_t>(failAfter));
        staged.Discard();
        ThrowIO("cannot write", path, EIO);
    } else {
        staged.Write(data, size);
    }
    staged.Publish(durability);
}

// Copies the rest of `in` to `out`: in the kernel while it can, then through a
// buffer (file systems that refuse copy_file_range). 0, or the errno and
// whether reading (rather than writing) failed.
std::pair<int, bool> CopyContent(int in, FileDescriptor& out) {
    bool kernelCopy = true;
    for (;;) {
        if (kernelCopy) {
            // Null offsets make the call use and advance both descriptors' own positions. That is
            // why the read/write path can take over in the middle: it continues at the byte where
            // the kernel copy stopped. Each call asks for at most 1 GiB, and 0 means the end of
            // the source.
            ssize_t n = ::copy_file_range(in, nullptr, out.get(), nullptr, size_t(1) << 30, 0);
            if (n > 0) continue;
            if (n == 0) return {0, false};
            if (errno == EINTR) continue;
            // These codes say that the kernel will not copy between these two files, not that the
            // data is bad, so they lead to the buffer path. Anything else, such as a full disk,
            // ends the copy and is reported against the target.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM)
                return {errno, false};
            kernelCopy = false; // nothing was copied by the failed call: go on with read/write
        }
        uint8_t buffer[1 << 16];
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {errno, true};
        if (n == 0) return {0, false};
        try {
            // WriteAll reports failure by throwing; it is turned back into a code here so that
            // File::Copy can discard its staged file and name the right path in its own error.
            out.WriteAll(buffer, static_cast<size_t>(n));
        } catch (const IOError& e) {
            return {e.code(), false};
        }
    }
}

} // namespace

// O_EXCL makes a taken name fail with EEXIST, which is the one error worth another random name.
// Any other error is returned at once, since a new name would not help; after eight taken names
// the result is -1 with errno still EEXIST.
int File::CreateTempSibling(const std::string& path, const char* marker, std::string& tempPath) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        tempPath = path + marker + RandomHex16();
        int fd = ChangeNamesBeside(path, [&] {
            return ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        });
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

int File::CreateUnnamed(const std::string& directory) {
    // No name changes, but a new inode of the directory's block group: made
    // from many threads at once, those wait for each other by spinning too.
    auto held = DirectoryLock::Hold(directory);
    // O_TMPFILE is used without O_EXCL on purpose: with it, the file could never be given a name
    // by NameUnnamed later.
    const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    const int code = errno;
    held.unlock();
    errno = code;
    return fd;
}

int File::NameUnnamed(int fd, const std::string& path) {
    // By the descriptor itself where the process may (AT_EMPTY_PATH), else
    // through its /proc link, which any owner of the descriptor may follow.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    auto linkTo = [&](const std::string& name) {
        if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        // Without the needed privilege the first form fails with ENOENT. A missing target
        // directory gives ENOENT as well; then the second form is tried too and its own error is
        // returned.
        if (errno != ENOENT && errno != EPERM) return errno;
        return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    };
    // One hold covers the link, the temporary name and the rename, so the calls below go straight
    // to the system rather than through LinkLocked and RenameLocked, which would take the hold
    // again.
    auto held = DirectoryLock::Hold(Path::GetDirectoryName(path));
    int code = linkTo(path);
    // Success (0) leaves here too. Only EEXIST goes on, because linkat never replaces an existing
    // name while rename does.
    if (code != EEXIST) return code;
    // Something is there already: named beside it, then renamed over it.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string temp = path + kTempMarker + RandomHex16();
        code = linkTo(temp);
        if (code == EEXIST) continue;
        if (code != 0) return code;
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            code = errno;
            ::unlink(temp.c_str());
            return code;
        }
        return 0;
    }
    return EEXIST;
}

// True for "save.dat.tmp-0123456789abcdef", false for "notes.tmp-old", whose tail is not 16 hex
// digits. The last marker in the name counts, so a temporary sibling of a file that itself has a
// marker in its name is still recognised.
bool File::IsTempSiblingName(const std::string& fileName) {
    for (const char* marker : {".tmp-", ".download-"}) {
        const size_t at = fileName.rfind(marker);
        if (at == std::string::npos) continue;
        const std::string tail = fileName.substr(at + std::strlen(marker));
        if (tail.size() == 16 && tail.find_first_not_of("0123456789abcdef") == std::string::npos) return true;
    }
    return false;
}

// Follows symbolic links, and answers false for directories and for paths that cannot be looked
// at.
bool File::Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// lstat looks at a link itself, so a dangling one counts as taken. Errors other than ENOENT also
// count as taken: a name is called free only when the system says so.
bool File::NameTaken(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

Bytes File::ReadAllBytes(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowIO("cannot read", path, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int code = errno;
        ::close(fd);
        ThrowIO("cannot read", path, code);
    }
    // Opening a directory read-only succeeds, so it has to be refused here.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        ThrowIO("cannot read", path, EISDIR);
    }
    Bytes bytes;
    // The size is only a hint for the allocation. Reading goes on to the end of the file, so one
    // that grows meanwhile, or reports size 0 as those in /proc do, is still read in full.
    bytes.reserve(static_cast<size_t>(st.st_size));
    uint8_t buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            ::close(fd);
            ThrowIO("cannot read", path, code);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

std::string File::ReadAllText(const std::string& path) {
    Bytes b = ReadAllBytes(path);
    return std::string(b.begin(), b.end());
}

void File::WriteAllBytes(const std::string& path, const Bytes& bytes) {
    WriteWhole(path, bytes.data(), bytes.size(), Durability::Cached);
}

void File::WriteAllBytes(const std::string& path, const uint8_t* data, size_t size) {
    WriteWhole(path, data, size, Durability::Cached);
}

void File::WriteAllBytes(const std::string& path, const uint8_t* data, size_t size, Durability durability) {
    WriteWhole(path, data, size, durability);
}

void File::WriteAllText(const std::string& path, const std::string& text) {
    WriteWhole(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), Durability::Cached);
}

void File::Copy(const std::string& from, const std::string& to, bool overwrite, Durability durability) {
    if (!overwrite && Exists(to)) ThrowIO("cannot copy to", to, EEXIST);
    // The source is opened before anything is staged, so a missing source fails without creating a
    // temporary file.
    auto in = FileDescriptor::Open(from, O_RDONLY, 0, "cannot copy");
    auto staged = StagedFile::Create(to, kTempMarker, "cannot copy to");
    auto [code, reading] = CopyContent(in.get(), staged.descriptor());
    in = FileDescriptor();
    if (code != 0) {
        staged.Discard();
        // `reading` tells which side failed, so the error names the file that is actually at
        // fault.
        ThrowIO(reading ? "cannot copy" : "cannot copy to", reading ? from : to, code);
    }
    staged.Publish(durability);
}

namespace {

// Codes that mean a hard link is impossible there, for which File::Link returns false so that the
// caller can choose another way, such as a copy.
bool CannotLinkThere(int code) {
    return code == EXDEV || code == EPERM || code == EMLINK || code == EOPNOTSUPP || code == ENOSYS;
}

} // namespace

bool File::Link(const std::string& from, const std::string& to) {
    // Where nothing is at `to` yet, the link is made there at once.
    if (LinkLocked(from, to) == 0) return true;
    if (errno != EEXIST) {
        const int code = errno;
        if (CannotLinkThere(code)) return false;
        // ENOENT can come from a missing source or a missing target directory; looking at the
        // source decides which path the error names.
        if (code == ENOENT && !Exists(from)) ThrowIO("cannot link", from, code);
        ThrowIO("cannot link to", to, code);
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string temp = to + kTempMarker + RandomHex16();
        if (LinkLocked(from, temp) != 0) {
            const int code = errno;
            if (code == EEXIST) continue;
            if (CannotLinkThere(code)) return false;
            if (code == ENOENT && !Exists(from)) ThrowIO("cannot link", from, code);
            ThrowIO("cannot link to", to, code);
        }
        if (RenameLocked(temp, to) != 0) {
            const int code = errno;
            UnlinkLocked(temp);
            ThrowIO("cannot link to", to, code);
        }
        // A rename between two names of one file does nothing: when `to`
        // already was that file, the temporary name is still there.
        UnlinkLocked(temp);
        return true;
    }
    ThrowIO("cannot link to", to, EEXIST);
}

void File::Move(const std::string& from, const std::string& to) {
    if (RenameLocked(from, to) != 0) ThrowIO("cannot move", from, errno);
}

// ENOENT is accepted from the unlink itself instead of testing first, so a file that another
// thread or process removes at the same moment causes no error.
void File::Delete(const std::string& path) {
    if (UnlinkLocked(path) != 0 && errno != ENOENT) ThrowIO("cannot delete", path, errno);
}

int64_t File::Length(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) ThrowIO("cannot stat", path, errno);
    return st.st_size;
}

std::optional<int64_t> File::PlainFileLength(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

void File::FailNextWriteAfterForTesting(int64_t bytes) { g_failWriteAfter = bytes; }

void Directory::Sync(const std::string& path) {
    // O_DIRECTORY makes the open fail when `path` is not a directory, so a plain file is never
    // flushed by mistake.
    auto directory = FileDescriptor::Open(path, O_RDONLY | O_DIRECTORY, 0, "cannot flush directory");
    if (::fsync(directory.get()) != 0) ThrowIO("cannot flush directory", path, errno);
}

bool Directory::Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Directory::CreateDirectory(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) ThrowIO("cannot create directory", path, ec.value());
}

void Directory::Delete(const std::string& path, bool recursive) {
    std::error_code ec;
    // Neither call treats a missing path as an error. Without `recursive`, a directory that still
    // has entries is refused and the error is thrown below.
    if (recursive) std::filesystem::remove_all(path, ec);
    else std::filesystem::remove(path, ec);
    if (ec) ThrowIO("cannot delete directory", path, ec.value());
}

std::vector<std::string> Directory::GetFiles(const std::string& path) {
    std::vector<std::string> out;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) ThrowIO("cannot list", path, errno);
    while (dirent* e = ::readdir(dir)) {
        std::string full = Path::Combine(path, e->d_name);
        // Drops subdirectories along with the "." and ".." entries. Since Exists follows links, a
        // link to a regular file is listed.
        if (File::Exists(full)) out.push_back(full);
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Directory::SizedFile> Directory::GetPlainFilesEndingIn(const std::string& path, const std::string& suffix) {
    std::vector<SizedFile> out;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) ThrowIO("cannot list", path, errno);
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        // The name must be longer than the suffix: for ".png", "a.png" passes but a file called
        // just ".png" does not. This runs first because it needs no system call.
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        // Some file systems do not fill in d_type and report DT_UNKNOWN; those entries are left
        // for fstatat to decide. An entry that vanishes before that call is simply skipped.
        if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            out.push_back({std::string(name), static_cast<uint64_t>(st.st_size)});
    }
    ::closedir(dir);
    return out;
}

bool Directory::OnSameFileSystem(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

int64_t Directory::FreeSpace(const std::string& path) {
    struct statvfs st;
    if (::statvfs(path.c_str(), &st) != 0) ThrowIO("cannot stat file system of", path, errno);
    // f_bavail leaves out blocks reserved for the superuser and counts in units of f_frsize: 1000
    // blocks of 4096 bytes give 4096000. Both are widened before multiplying.
    return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

namespace Path {

// An absolute `b` replaces `a` entirely: "data" and "/tmp/x" give "/tmp/x". Nothing else is
// normalised, so ".." and doubled slashes stay as they are.
std::string Combine(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (b.front() == '/') return b;
    if (a.back() == '/') return a + b;
    return a + "/" + b;
}

// "a/b.txt" gives "a", "/b.txt" gives "/" and a bare "b.txt" gives the empty string. A trailing
// slash counts as a separator, so "a/b/" gives "a/b".
std::string GetDirectoryName(const std::string& path) {
    auto pos = path.find_last_of('/');
    if (pos == std::string::npos) return "";
    if (pos == 0) return "/";
    return path.substr(0, pos);
}

std::string GetFileName(const std::string& path) {
    auto pos = path.find_last_of('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

// Only the last dot counts: "a.tar.gz" gives ".gz". A name ending in a dot has no extension, while
// ".profile" is all extension. Dots in directory names do not matter, as the file name is cut out
// first.
std::string GetExtension(const std::string& path) {
    std::string name = GetFileName(path);
    auto pos = name.find_last_of('.');
    if (pos == std::string::npos || pos + 1 == name.size()) return "";
    return name.substr(pos);
}

// Cuts at the last dot even when nothing follows it: "a." gives "a", and ".profile" gives the
// empty string.
std::string GetFileNameWithoutExtension(const std::string& path) {
    std::string name = GetFileName(path);
    auto pos = name.find_last_of('.');
    return pos == std::string::npos ? name : name.substr(0, pos);
}

} // namespace Path

} // namespace engine
