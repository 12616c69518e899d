#include "framework/verupdate/PartialDownloads.h"

#include "engine/core/File.h"
#include "framework/verupdate/FileDownloader.h"

#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>

namespace vela {

std::shared_ptr<const PartialDownloads> PartialDownloads::List(const std::string& dir) {
    auto listed = std::make_shared<PartialDownloads>();
    listed->m_Dir = dir;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return listed;
    const std::string suffix = FileDownloader::PartialPathOf("");
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
        // A link is no partial file of ours: it is never continued (nor followed).
        struct stat st {};
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            listed->m_Sizes.emplace(std::string(name), static_cast<uint64_t>(st.st_size));
    }
    ::closedir(d);
    return listed;
}

std::optional<uint64_t> PartialDownloads::SizeOf(const std::string& partPath) const {
    if (engine::Path::GetDirectoryName(partPath) != m_Dir) return std::nullopt;
    auto it = m_Sizes.find(engine::Path::GetFileName(partPath));
    return it == m_Sizes.end() ? 0 : it->second;
}

} // namespace vela
