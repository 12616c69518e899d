#include "tests/support/ThreadNames.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace vela::test {

std::vector<std::string> ThreadNames() {
    std::vector<std::string> names;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir) return names;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name)) names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

bool ThreadRunning(const std::string& name) {
    const auto names = ThreadNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::string> ThreadsNamed(const std::string& prefix) {
    std::vector<std::string> named;
    for (auto& n : ThreadNames())
        if (n.compare(0, prefix.size(), prefix) == 0) named.push_back(n);
    std::sort(named.begin(), named.end());
    return named;
}

std::vector<std::string> ThreadsStillNamed(const std::string& prefix, std::chrono::milliseconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
        auto named = ThreadsNamed(prefix);
        if (named.empty() || std::chrono::steady_clock::now() >= until) return named;
        std::this_thread::yield();
    }
}

} // namespace vela::test
