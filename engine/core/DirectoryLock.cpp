#include "engine/core/DirectoryLock.h"

#include <array>
#include <functional>

namespace engine {

std::unique_lock<std::mutex> DirectoryLock::Hold(const std::string& directory) {
    // A few locks shared by all directories: two directories that land on
    // one lock only wait for each other now and then.
    static std::array<std::mutex, 16> locks;
    const std::string& key = directory.empty() ? std::string(".") : directory;
    return std::unique_lock<std::mutex>(locks[std::hash<std::string>{}(key) % locks.size()]);
}

} // namespace engine
