#include "framework/verupdate/WorkListJournal.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vela {

namespace {

bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name.front() == '.') return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0' || c == ';' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

} // namespace

WorkListJournal::WorkListJournal(std::string path) : m_Path(std::move(path)) {}

WorkListJournal::~WorkListJournal() { Close(); }

void WorkListJournal::Close() {
    if (m_Fd >= 0) ::close(m_Fd);
    m_Fd = -1;
}

int WorkListJournal::Append(const std::string& name) { return Append(std::vector<std::string>{name}); }

int WorkListJournal::Append(const std::vector<std::string>& names) {
    std::string lines;
    for (const std::string& name : names) {
        if (!IsPlainName(name)) return EINVAL;
        lines += name;
        lines += '\n';
    }
    if (lines.empty()) return 0;
    if (m_Fd < 0) {
        m_Fd = ::open(m_Path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (m_Fd < 0) return errno;
    }
    // One write for all: a process killed mid-way leaves at most a torn last
    // line, which reading skips.
    size_t done = 0;
    while (done < lines.size()) {
        ssize_t n = ::write(m_Fd, lines.data() + done, lines.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        done += static_cast<size_t>(n);
    }
    return 0;
}

std::string WorkListJournal::PathFor(const std::string& listPath) {
    std::string stem = listPath;
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".txt") == 0) stem.resize(stem.size() - 4);
    return stem + ".journal";
}

std::vector<std::string> WorkListJournal::Read(const std::string& path) {
    std::vector<std::string> names;
    if (!engine::File::Exists(path)) return names;
    std::string text;
    try {
        if (engine::File::Length(path) > static_cast<int64_t>(kMaxBytes)) {
            engine::Debug::LogWarning("The work-list journal is too large and is ignored: " + path);
            return names;
        }
        text = engine::File::ReadAllText(path);
    } catch (const engine::IOError& e) {
        engine::Debug::LogWarning("The work-list journal cannot be read and is ignored: " + path + " (" + e.what() + ")");
        return names;
    }
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) break; // no line feed: torn by a kill, not a record
        std::string name = text.substr(start, end - start);
        if (IsPlainName(name)) names.push_back(std::move(name));
        start = end + 1;
    }
    return names;
}

} // namespace vela
