#include "framework/verupdate/detail/ResUpdaterFiles.h"

#include "engine/core/Completion.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/FlushGroup.h"
#include "framework/core/Config.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace vela::detail {

std::string CachePath(const std::string& versionedFileName) {
    return engine::Path::Combine(Config::tempCacheResDir(), versionedFileName);
}

std::string HotUpdatePath(const std::string& versionedFileName) {
    return engine::Path::Combine(Config::hotUpdateResDir(), versionedFileName);
}

int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

std::vector<std::string> ListCacheFiles() {
    try {
        if (engine::Directory::Exists(Config::tempCacheResDir())) return engine::Directory::GetFiles(Config::tempCacheResDir());
    } catch (const engine::IOError& e) {
        engine::Debug::LogWarning(std::string("The temporary cache cannot be listed: ") + e.what());
    }
    return {};
}

std::vector<std::string> ListHotUpdateFileNames() {
    std::vector<std::string> names;
    try {
        if (engine::Directory::Exists(Config::hotUpdateResDir()))
            for (const std::string& path : engine::Directory::GetFiles(Config::hotUpdateResDir()))
                names.push_back(engine::Path::GetFileName(path));
    } catch (const engine::IOError& e) {
        engine::Debug::LogWarning(std::string("The hot-update directory cannot be listed: ") + e.what());
    }
    return names;
}

engine::FrameTask SpreadOverFileWorkers(size_t count, std::function<void(size_t)> work) {
    if (count == 0) co_return;
    engine::Completion<> ended;
    engine::FileWorkers::RunGroup(count, std::move(work), [ended] { ended.Set(); });
    co_await ended;
}

engine::FrameTask FlushFiles(std::vector<std::string> paths, int& code) {
    code = 0;
    if (paths.empty()) co_return;
    engine::FlushGroup group;
    for (std::string& path : paths) group.Add(std::move(path));
    engine::Completion<int> flushed; // the first OS error code, or 0
    std::move(group).Run([flushed](int first) { flushed.Set(first); });
    code = co_await flushed;
}

} // namespace vela::detail
