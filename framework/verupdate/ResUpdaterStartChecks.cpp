#include "framework/verupdate/ResUpdater.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/Format.h"
#include "framework/core/Config.h"
#include "framework/verupdate/detail/ResUpdaterFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>

// What a run checks before it touches anything: plain file names, free space
// for what the phases write, and directories it can write.

namespace vela {

using detail::CachePath;
using detail::HotUpdatePath;

namespace {

// Whether a file is there with the given size; never throws.
bool FileHasSize(const std::string& path, int64_t size) {
    try {
        return engine::File::Exists(path) && engine::File::Length(path) == size;
    } catch (const engine::Exception&) {
        return false;
    }
}

// The nearest existing directory at or above `path`, for asking its file system.
std::string ExistingAncestor(std::string path) {
    while (!path.empty() && !engine::Directory::Exists(path)) {
        std::string parent = engine::Path::GetDirectoryName(path);
        if (parent == path) break;
        path = parent;
    }
    return path.empty() ? "." : path;
}

} // namespace

bool ResUpdater::IsSafeVersionedFileName(const std::string& name) {
    if (!VersionedRes::IsPlainFileName(name) || name.front() == '.') return false;
    // Names the updater gives its own files beside the resources: an entry so
    // named would be taken for a partial download, a work list's journal or a
    // temporary file of a killed run (and removed as one).
    auto lowerCase = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    };
    const std::string lower = lowerCase(name);
    const std::string part = FileDownloader::PartialPathOf("");
    if (lower.size() >= part.size() && lower.compare(lower.size() - part.size(), part.size(), part) == 0) return false;
    static const std::string journals[] = {lowerCase(WorkListJournal::PathFor(Config::kDownloadListTxtName)),
                                           lowerCase(WorkListJournal::PathFor(Config::kCopyListTxtName))};
    for (const std::string& journal : journals)
        if (lower == journal) return false;
    return !engine::File::IsTempSiblingName(lower);
}

bool ResUpdater::CheckVersionedFileNames() const {
    bool safe = true;
    auto check = [&](const std::shared_ptr<ResList>& list, const char* which) {
        if (!list) return;
        for (const auto& entry : *list) {
            if (!entry) continue;
            if (!IsSafeVersionedFileName(entry->versionedFileName())) {
                engine::Debug::LogError(engine::Format(
                    "Refusing the resource update: the {0} manifest entry \"{1}\" has the versioned file name \"{2}\", "
                    "which is not a plain file name",
                    which, entry->filePath(), entry->versionedFileName()));
                safe = false;
            }
        }
    };
    check(m_TargetVersionedResList, "target");
    check(m_CurVersionedResList, "current");
    return safe;
}

bool ResUpdater::CheckFreeSpace() {
    int64_t downloadBytes = 0;
    for (const auto& [key, item] : *m_NewDownloadListTxt.GetDict())
        if (!item->completed()) downloadBytes += item->size();
    // One pass over the hot-update directory instead of a look-up per new
    // file: as an update begins most are not there, and a look-up of a
    // missing name reads the directory (thousands of them took milliseconds).
    std::optional<std::unordered_set<std::string>> present{std::in_place}; // none when the directory cannot be listed
    try {
        if (engine::Directory::Exists(Config::hotUpdateResDir())) // (a first update makes it)
            for (const std::string& path : engine::Directory::GetFiles(Config::hotUpdateResDir()))
                present->insert(engine::Path::GetFileName(path));
    } catch (const engine::Exception&) {
        present.reset(); // asked file by file below
    }
    int64_t copyBytes = 0;
    for (const auto& entry : m_NewList) {
        const std::string& name = entry->versionedFileName();
        if ((present && present->count(name) == 0) || !FileHasSize(HotUpdatePath(name), entry->size())) copyBytes += entry->size();
    }
    if (downloadBytes == 0 && copyBytes == 0) return true;

    struct Need {
        std::string dir;
        int64_t bytes;
    };
    std::vector<Need> needs;
    try {
        std::string cacheDir = ExistingAncestor(Config::tempCacheResDir());
        std::string hotDir = ExistingAncestor(Config::hotUpdateResDir());
        const bool sameFileSystem = engine::Directory::OnSameFileSystem(cacheDir, hotDir);
        if (sameFileSystem) {
            // A copy is a hard link to its cache file where the file system
            // makes them (see CopyAndThenDoNext): it takes no data blocks.
            needs.push_back({cacheDir, downloadBytes + (copyBytes > 0 && CopiesAreLinks() ? 0 : copyBytes)});
        } else {
            needs.push_back({cacheDir, downloadBytes});
            needs.push_back({hotDir, copyBytes});
        }
        bool fits = true;
        for (const auto& need : needs) {
            int64_t free = engine::Directory::FreeSpace(need.dir);
            if (need.bytes > free) {
                engine::Debug::LogError(engine::Format(
                    "Not enough free space for the resource update: {0} bytes needed in {1}, {2} bytes free", need.bytes,
                    need.dir, free));
                fits = false;
            }
        }
        if (!fits) {
            m_DownloadItemErrorType = DownloadFileErrorType::IOError;
            m_DownloadItemErrorCode = ENOSPC;
        }
        return fits;
    } catch (const engine::IOError& e) {
        engine::Debug::LogWarning(std::string("The free space cannot be checked: ") + e.what());
        return true;
    }
}

bool ResUpdater::CopiesAreLinks() {
    // Asked of the file systems themselves: a probe file in the cache, linked
    // into the hot-update directory, as the copies will be.
    const std::string probe = CachePath(".link-check");
    const std::string link = HotUpdatePath(".link-check");
    bool linked = false;
    try {
        engine::Directory::CreateDirectory(Config::tempCacheResDir());
        engine::Directory::CreateDirectory(Config::hotUpdateResDir());
        engine::File::WriteAllBytes(probe, nullptr, 0);
        linked = engine::File::Link(probe, link);
    } catch (const engine::IOError&) {
        linked = false; // then the copies are counted as copies
    }
    for (const std::string& path : {link, probe}) {
        try {
            engine::File::Delete(path);
        } catch (const engine::IOError&) {
        }
    }
    return linked;
}

bool ResUpdater::CheckWritable() {
    bool downloads = false;
    for (const auto& [key, item] : *m_NewDownloadListTxt.GetDict()) downloads = downloads || !item->completed();
    struct Dir {
        const std::string& path;
        const char* what;
        bool needed;
    } dirs[] = {{Config::tempCacheResDir(), "temporary cache", downloads}, {Config::hotUpdateResDir(), "hot-update", !m_NewList.empty()}};
    for (const Dir& dir : dirs) {
        if (!dir.needed) continue;
        const std::string probe = engine::Path::Combine(dir.path, ".write-check");
        try {
            engine::Directory::CreateDirectory(dir.path);
            engine::File::WriteAllBytes(probe, nullptr, 0);
            engine::File::Delete(probe);
        } catch (const engine::IOError& e) {
            const int code = e.code() != 0 ? e.code() : EIO;
            m_DownloadItemErrorType = DownloadFileErrorType::IOError;
            m_DownloadItemErrorCode = code;
            engine::Debug::LogError(std::string("The ") + dir.what + " directory cannot be written: " + e.what());
            SetFailure(engine::Format("the {0} directory {1} cannot be written (IOError {2})", dir.what, dir.path, code));
            return false;
        }
    }
    return true;
}

} // namespace vela
