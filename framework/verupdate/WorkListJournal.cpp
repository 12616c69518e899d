#include "framework/verupdate/WorkListJournal.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"

#include <cerrno>

namespace vela {

namespace {

bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name.front() == '.') return false;
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
    // negative, fall below 0x20 and be refused. Refusing control characters also keeps a line feed
    // out, so one name cannot become two records.
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0' || c == ';' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

} // namespace

WorkListJournal::WorkListJournal(std::string path) : m_Journal(std::move(path)) {}

WorkListJournal::~WorkListJournal() = default;

void WorkListJournal::Close() { m_Journal.Close(); }

int WorkListJournal::Append(const std::string& name) { return Append(std::vector<std::string>{name}); }

int WorkListJournal::Append(const std::vector<std::string>& names) {
    std::string lines;
    for (const std::string& name : names) {
        if (!IsPlainName(name)) return EINVAL;
        lines += name;
        lines += '\n';
    }
    // One write for all: a process killed mid-way leaves at most a torn last
    // line, which reading skips.
    try {
        m_Journal.Append(lines);
    } catch (const engine::IOError& e) {
        return e.code() != 0 ? e.code() : EIO;
    }
    return 0;
}

std::string WorkListJournal::PathFor(const std::string& listPath) {
    std::string stem = listPath;
    // "List.csv" keeps its ending and becomes "List.csv.journal"; a bare ".txt" is not longer than
    // 4, so it gives ".txt.journal".
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".txt") == 0) stem.resize(stem.size() - 4);
    return stem + ".journal";
}

std::vector<std::string> WorkListJournal::Read(const std::string& path) {
    std::vector<std::string> names;
    if (!engine::File::Exists(path)) return names;
    std::vector<std::string> lines;
    try {
        lines = engine::AppendJournal::ReadLines(path, kMaxBytes);
    } catch (const engine::IOError& e) {
        if (e.code() == EFBIG) {
            engine::Debug::LogWarning("The work-list journal is too large and is ignored: " + path);
        } else {
            engine::Debug::LogWarning("The work-list journal cannot be read and is ignored: " + path + " (" + e.what() + ")");
        }
        return names;
    }
    for (std::string& name : lines)
        if (IsPlainName(name)) names.push_back(std::move(name));
    return names;
}

} // namespace vela
