#pragma once
// A file of records that grows only at its end, one line a record: each
// Append is one write at the end of the file (O_APPEND), so a process killed
// midway leaves at most a torn last line, and ReadLines returns whole lines
// only. For records that must cost one small write whatever the size of what
// they amend (a work list's completions).
//
//   engine::AppendJournal journal(path);
//   journal.Append("name\n");                          // opened on first use
//   for (auto& line : engine::AppendJournal::ReadLines(path, maxBytes)) ...
//
// Failures throw IOError with the OS error code. One thread at a time.
#include "engine/core/FileDescriptor.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AppendJournal {
public:
    explicit AppendJournal(std::string path) : m_path(std::move(path)) {}

    // Appends `lines` (each ending in a line feed) in one write, creating the
    // file on first use.
    void Append(std::string_view lines);
    // Closes the file; a later Append opens it again.
    void Close() { m_file = FileDescriptor(); }
    const std::string& path() const { return m_path; }
    // A descriptor of its own to the journal's file, for flushing what was
    // appended by now (on another thread, while appends go on).
    FileDescriptor OpenForFlush() const;

    // The whole lines of the journal at `path`, in order (a last line without
    // its line feed was torn by a kill: it is no record). Throws IOError:
    // FileNotFoundException when there is none, EFBIG when it holds more than
    // `maxBytes` bytes.
    static std::vector<std::string> ReadLines(const std::string& path, size_t maxBytes);

private:
    std::string m_path;
    FileDescriptor m_file;
};

} // namespace engine
