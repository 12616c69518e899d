#pragma once
// Flushes many files, and the directories that name them, to the disk in one
// batch spread over the file workers: a disk serves concurrent flushes far
// better than one after another, and a file system commits its journal once
// for flushes that arrive together. For a phase that renamed many files into
// place with their writeback started (Durability::WritebackStarted) and must
// know them durable before anything names them.
//
//   engine::FlushGroup group;
//   for (const auto& path : downloaded) group.Add(path);
//   group.Add(cacheDir);                              // their new names
//   std::move(group).Run([](int code) { ... });      // on the main thread
//
// A file's data is flushed (fdatasync), a directory's entries likewise. The
// result is the first OS error code in the order added, or 0; every item is
// flushed either way. Run from the main thread; the flushes run on workers.
#include "engine/core/FileDescriptor.h"
#include "engine/core/FileWorkers.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class FlushGroup {
public:
    // A file or directory, opened when its flush runs.
    void Add(std::string path);
    // A file open already: what was written through any descriptor of it by
    // now is flushed, whatever its name is when the flush runs.
    void Add(FileDescriptor file);
    size_t size() const { return m_items.size(); }

    // Flushes every item as one FileWorkers group of at most `workers` jobs
    // (one job: in the order added); `ended` gets the first error code, or 0,
    // in the frame after the last flush ended (at once when there is nothing).
    void Run(std::function<void(int)> ended, size_t workers = FileWorkers::kWorkerCount) &&;
    // Flushes every item on this thread, in order: the first error code, or 0.
    int RunHere();

    // Flushes one file or directory now: 0, or the OS error code.
    static int FlushPath(const std::string& path);

private:
    struct Item {
        std::string path;
        std::shared_ptr<FileDescriptor> file;
    };
    static int FlushItem(const Item& item);

    std::vector<Item> m_items;
};

} // namespace engine
