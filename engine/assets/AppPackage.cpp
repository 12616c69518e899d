/*
 * Answers file queries against the app package, whether that is a plain directory or a zip file. A
 * query for a path first makes the path canonical, then stats the root named by the current
 * setting and takes either the file system or the zip reader. Nothing is remembered between calls
 * except the open zip, which callers share under one mutex and which is matched against the fresh
 * stat on every use. A changed setting or a replaced file therefore takes effect on the next call.
 */
#include "engine/assets/AppPackage.h"

#include "engine/assets/ZipArchive.h"
#include "engine/core/Application.h"
#include "engine/core/Errors.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>

namespace engine {

namespace {

// relPath made canonical ("a/b/c"), or none when it would leave the package.
std::optional<std::string> Canonical(const std::string& relPath) {
    // Checked before the loop, which would skip the empty first part and quietly turn "/a" into
    // "a".
    if (!relPath.empty() && relPath.front() == '/') return std::nullopt;
    std::string out;
    size_t start = 0;
    while (start <= relPath.size()) {
        size_t slash = relPath.find('/', start);
        if (slash == std::string::npos) slash = relPath.size();
        std::string part = relPath.substr(start, slash - start);
        start = slash + 1;
        // "a//./b/" gives the parts "a", "", ".", "b", "" and so comes out as "a/b"; "" and "."
        // both come out empty, meaning the root.
        if (part.empty() || part == ".") continue;
        // A ".." is refused wherever it stands, so "a/../b" gives none although it would stay
        // inside. An embedded NUL would end the path early in C file calls.
        if (part == ".." || part.find('\0') != std::string::npos) return std::nullopt;
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

enum class Kind { None, Directory, Zip };

struct PackageFile {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

// The zip package stays open between reads and is opened again when the
// setting or the file changes.
struct ZipCache {
    std::mutex mutex;
    // Set last when a zip is opened, so a value here means that reader and names belong to it.
    std::optional<PackageFile> file;
    std::unique_ptr<detail::ZipReader> reader;
    std::vector<std::string> names;
};

ZipCache& Cache() {
    // Never deleted, so the cache stays usable while other static objects are being destroyed.
    static auto* cache = new ZipCache();
    return *cache;
}

// Fills `st` only when the stat succeeds, so callers may use it after Directory or Zip but not
// after an early None. Any regular file counts as Zip; its content is not looked at until it is
// opened.
Kind KindOf(const std::string& root, struct stat* st) {
    if (root.empty() || ::stat(root.c_str(), st) != 0) return Kind::None;
    if (S_ISDIR(st->st_mode)) return Kind::Directory;
    if (S_ISREG(st->st_mode)) return Kind::Zip;
    return Kind::None;
}

// Runs `use` with the open zip package; the cache's lock is held meanwhile.
template <class F>
auto WithZip(const std::string& root, const struct stat& st, F use) {
    auto& cache = Cache();
    // The mutex is not recursive: `use` must not call back into AppPackage for a zip, or it would
    // wait for itself.
    std::lock_guard lock(cache.mutex);
    bool same = cache.file && cache.file->path == root && cache.file->device == st.st_dev &&
                cache.file->inode == st.st_ino && cache.file->size == st.st_size &&
                cache.file->modified.tv_sec == st.st_mtim.tv_sec && cache.file->modified.tv_nsec == st.st_mtim.tv_nsec;
    if (!same) {
        // The old state goes first. If opening or listing throws, `file` stays empty and the next
        // call opens again instead of matching a half-filled cache.
        cache.file.reset();
        cache.reader.reset();
        cache.names.clear();
        cache.reader = detail::ZipReader::OpenFile(root);
        cache.names = cache.reader->EntryNames();
        cache.file = PackageFile{root, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    }
    return use(*cache.reader, cache.names);
}

} // namespace

bool AppPackage::Exists(const std::string& relPath) {
    auto rel = Canonical(relPath);
    // The empty path is the root itself, a folder, so it is no file.
    if (!rel || rel->empty()) return false;
    const std::string& root = Application::streamingAssetsPath();
    struct stat st;
    switch (KindOf(root, &st)) {
    case Kind::Directory: return File::Exists(root + "/" + *rel);
    case Kind::Zip:
        try {
            return WithZip(root, st, [&](detail::ZipReader& zip, auto&) { return zip.Locate(*rel).has_value(); });
        } catch (const Exception&) {
            return false; // a damaged package holds nothing readable
        }
    case Kind::None: return false;
    }
    return false;
}

Bytes AppPackage::Read(const std::string& relPath) {
    auto rel = Canonical(relPath);
    if (!rel) throw ArgumentException("\"" + relPath + "\" is not a path inside the app package");
    const std::string& root = Application::streamingAssetsPath();
    struct stat st;
    switch (KindOf(root, &st)) {
    case Kind::Directory: return File::ReadAllBytes(root + "/" + *rel);
    case Kind::Zip:
        return WithZip(root, st, [&](detail::ZipReader& zip, auto&) {
            // The root is not looked up as an entry; it ends in the same not-found error as a
            // missing file.
            auto at = rel->empty() ? std::nullopt : zip.Locate(*rel);
            if (!at) throw FileNotFoundException("the app package has no file \"" + *rel + "\"", ENOENT);
            return zip.Read(*at);
        });
    case Kind::None: break;
    }
    throw FileNotFoundException("no app package at \"" + root + "\" (reading \"" + *rel + "\")", ENOENT);
}

std::vector<std::string> AppPackage::ListFiles(const std::string& relDir) {
    auto rel = Canonical(relDir);
    if (!rel) return {};
    const std::string& root = Application::streamingAssetsPath();
    struct stat st;
    std::vector<std::string> out;
    switch (KindOf(root, &st)) {
    case Kind::Directory: {
        std::string dir = rel->empty() ? root : root + "/" + *rel;
        if (!Directory::Exists(dir)) return {};
        for (auto& full : Directory::GetFiles(dir)) out.push_back(Path::GetFileName(full));
        break;
    }
    case Kind::Zip: {
        // For "MyRes" the prefix is "MyRes/": "MyRes/a.txt" gives "a.txt", "MyRes/Sub/b.txt" is
        // dropped for its later slash, and a folder entry "MyRes/" is dropped because nothing
        // follows the prefix.
        const std::string prefix = rel->empty() ? "" : *rel + "/";
        try {
            WithZip(root, st, [&](detail::ZipReader&, const std::vector<std::string>& names) {
                for (auto& n : names)
                    if (n.size() > prefix.size() && n.compare(0, prefix.size(), prefix) == 0 &&
                        n.find('/', prefix.size()) == std::string::npos)
                        out.push_back(n.substr(prefix.size()));
                return 0;
            });
        } catch (const Exception&) {
            return {};
        }
        break;
    }
    case Kind::None: return {};
    }
    // Directory and zip order may differ; sorting gives both kinds of package the same result.
    std::sort(out.begin(), out.end());
    return out;
}

bool AppPackage::IsZip() {
    struct stat st;
    return KindOf(Application::streamingAssetsPath(), &st) == Kind::Zip;
}

} // namespace engine
