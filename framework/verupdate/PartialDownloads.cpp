/*
 * Takes one snapshot of a directory's partial files and answers size questions from it without
 * going to the disk.
 */
#include "framework/verupdate/PartialDownloads.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/verupdate/FileDownloader.h"

namespace vela {

std::shared_ptr<const PartialDownloads> PartialDownloads::List(const std::string& dir) {
    auto listed = std::make_shared<PartialDownloads>();
    listed->m_Dir = dir;
    try {
        // A link is no partial file of ours: it is never continued (nor followed).
        for (auto& file : engine::Directory::GetPlainFilesEndingIn(dir, FileDownloader::PartialPathOf("")))
            listed->m_Sizes.emplace(std::move(file.name), file.size);
    } catch (const engine::IOError&) {
    }
    return listed;
}

std::optional<uint64_t> PartialDownloads::SizeOf(const std::string& partPath) const {
    if (engine::Path::GetDirectoryName(partPath) != m_Dir) return std::nullopt;
    auto it = m_Sizes.find(engine::Path::GetFileName(partPath));
    // 0 means that the listing has no such file; after a listing that failed, each name in the
    // directory gets 0.
    return it == m_Sizes.end() ? 0 : it->second;
}

} // namespace vela
