/*
 * Appends text through a descriptor kept open between calls, and reads back complete lines. Append
 * adds no line feed, so callers must end each record with one, or the next append continues the
 * same line.
 */
#include "engine/core/AppendJournal.h"

#include "engine/core/File.h"

#include <cerrno>
#include <fcntl.h>

namespace engine {

void AppendJournal::Append(std::string_view lines) {
    if (lines.empty()) return;
    if (!m_file.isOpen()) m_file = FileDescriptor::Open(m_path, O_WRONLY | O_CREAT | O_APPEND);
    m_file.WriteAll(reinterpret_cast<const uint8_t*>(lines.data()), lines.size());
}

FileDescriptor AppendJournal::OpenForFlush() const { return FileDescriptor::Open(m_path, O_WRONLY); }

std::vector<std::string> AppendJournal::ReadLines(const std::string& path, size_t maxBytes) {
    // Checked before loading, so an oversized file is never read into memory.
    if (File::Length(path) > static_cast<int64_t>(maxBytes)) FileDescriptor::Throw("cannot read", path, EFBIG);
    const std::string text = File::ReadAllText(path);
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        // "a\n\nb" gives "a" and an empty line; "b" is left out.
        if (end == std::string::npos) break; // no line feed: torn by a kill, not a record
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace engine
