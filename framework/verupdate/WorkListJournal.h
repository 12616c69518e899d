#pragma once
// The append-only record of what a phase completed since its work list was
// last written: one versioned file name a line in a file beside the list
// ("DownloadList.journal" beside "DownloadList.txt"). Recording a completion
// costs one small append, whatever the size of the list; a later run reads
// the list and then marks the names of its journal as completed. The list is
// written whole only when a phase starts and ends, after which the journal is
// removed.
//
//   WorkListJournal journal(WorkListJournal::PathFor(listPath));
//   if (int code = journal.Append(name)) ... the write failed ...
//
// Main thread. A journal read from disk is outside input: a line that is not a
// plain file name, and anything past kMaxBytes, is ignored.
#include "engine/core/AppendJournal.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vela {

class WorkListJournal {
public:
    static constexpr size_t kMaxBytes = 64u << 20;

    explicit WorkListJournal(std::string path);
    ~WorkListJournal();
    WorkListJournal(const WorkListJournal&) = delete;
    WorkListJournal& operator=(const WorkListJournal&) = delete;

    // Appends one name (opening the file on first use). 0, or the OS error code.
    int Append(const std::string& name);
    // Appends several names in one write (none when one of them is no plain name).
    int Append(const std::vector<std::string>& names);
    // Closes the file (a later Append opens it again).
    void Close();
    const std::string& path() const { return m_Journal.path(); }
    // A descriptor of its own to the journal, for a flush on a worker (throws IOError).
    engine::FileDescriptor OpenForFlush() const { return m_Journal.OpenForFlush(); }

    // "Dir/DownloadList.txt" -> "Dir/DownloadList.journal".
    static std::string PathFor(const std::string& listPath);
    // The names recorded at `path`, in order; none when there is no journal.
    static std::vector<std::string> Read(const std::string& path);

    // Marks the items of `list` named in the journal beside `listPath` as completed.
    template <class List>
    static void Replay(List& list, const std::string& listPath) {
        for (const std::string& name : Read(PathFor(listPath)))
            if (auto* item = list.GetDict()->Find(name)) (*item)->MarkAsCompleted();
    }

private:
    engine::AppendJournal m_Journal;
};

} // namespace vela
