#include "framework/verupdate/ResUpdater.h"

#include "engine/core/Debug.h"
#include "engine/core/File.h"
#include "framework/core/Config.h"
#include "framework/verupdate/HeldFileReuse.h"
#include "framework/verupdate/detail/ResUpdaterFiles.h"

#include <cstring>

// Before any download: the new files whose bytes the player holds already
// are copied from there (HeldFileReuse) and made durable; the download list
// then counts them as in place.

namespace vela {

using detail::FlushFiles;
using detail::HotUpdatePath;
using detail::ListHotUpdateFileNames;

engine::FrameTask ResUpdater::ReuseHeldFiles() {
    HeldFiles held(m_CurVersionedResList.get(), m_BuiltInVersionedResList.get());
    if (held.empty() || m_NewList.empty()) co_return;
    // A new file in the hot-update directory already is checked with the
    // downloads' candidates (CalcDownloadList), never copied over.
    std::unordered_set<std::string> present;
    for (std::string& name : ListHotUpdateFileNames()) present.insert(std::move(name));
    std::vector<std::shared_ptr<VersionedRes>> wanted;
    for (const auto& entry : m_NewList)
        if (!present.count(entry->versionedFileName())) wanted.push_back(entry);
    HeldFileReuse reuse(std::move(held));
    engine::FrameTask copied = reuse.Run(std::move(wanted));
    co_await copied;
    if (reuse.reused().empty()) co_return;
    // Durable before a work list names them: the copies' data, then the
    // directory's entries (a second name of an installed file needs only those).
    std::vector<std::string> paths;
    for (const auto& r : reuse.reused())
        if (!r.linked) paths.push_back(HotUpdatePath(r.entry->versionedFileName()));
    paths.push_back(Config::hotUpdateResDir());
    int flushCode = 0;
    co_await FlushFiles(std::move(paths), flushCode);
    for (const auto& r : reuse.reused()) {
        const std::string& name = r.entry->versionedFileName();
        if (flushCode == 0) {
            m_KeptInPlace.insert(name);
            continue;
        }
        try {
            engine::File::Delete(HotUpdatePath(name));
        } catch (const engine::IOError&) {
        }
    }
    if (flushCode != 0)
        engine::Debug::LogWarning(std::string("The reused files cannot be flushed to the disk, they are downloaded: ") +
                                  std::strerror(flushCode));
}

} // namespace vela
