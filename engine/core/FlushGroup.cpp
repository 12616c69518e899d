/*
 * Collects paths and open descriptors, then flushes them, either in order on the calling thread or
 * spread over worker jobs. Both ways go through FlushItem, which turns an IOError into a code, so
 * one failed flush does not stop the others. Run moves the items into a shared batch that the jobs
 * and the final callback keep alive, so the group may be destroyed once Run returns.
 */
#include "engine/core/FlushGroup.h"

#include "engine/core/Errors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <utility>

namespace engine {

void FlushGroup::Add(std::string path) { m_items.push_back({std::move(path), nullptr}); }

void FlushGroup::Add(FileDescriptor file) {
    m_items.push_back({std::string(), std::make_shared<FileDescriptor>(std::move(file))});
}

int FlushGroup::FlushPath(const std::string& path) {
    try {
        auto file = FileDescriptor::Open(path, O_RDONLY);
        file.Flush(Durability::DataFlushed);
        return 0;
    } catch (const IOError& e) {
        // Zero means success to the callers, so an error without a code becomes EIO.
        return e.code() != 0 ? e.code() : EIO;
    }
}

int FlushGroup::FlushItem(const Item& item) {
    if (!item.file) return FlushPath(item.path);
    try {
        item.file->Flush(Durability::DataFlushed);
        return 0;
    } catch (const IOError& e) {
        return e.code() != 0 ? e.code() : EIO;
    }
}

int FlushGroup::RunHere() {
    int first = 0;
    for (const Item& item : m_items) {
        const int code = FlushItem(item);
        if (first == 0) first = code;
    }
    return first;
}

void FlushGroup::Run(std::function<void(int)> ended, size_t workers) && {
    if (m_items.empty()) {
        ended(0);
        return;
    }
    // Each item keeps its own code slot, read on the main thread only once the
    // whole group has ended.
    struct Batch {
        std::vector<Item> items;
        std::vector<int> codes;
    };
    auto batch = std::make_shared<Batch>();
    batch->items = std::move(m_items);
    // Sized before any job starts, so workers write separate elements and the vector never
    // reallocates under them.
    batch->codes.assign(batch->items.size(), 0);
    FileWorkers::RunGroup(
        batch->items.size(), [batch](size_t i) { batch->codes[i] = FlushItem(batch->items[i]); },
        [batch, ended = std::move(ended)] {
            // Scans in the order added, not the order finished: codes 0, 5, 2 give 5.
            int first = 0;
            for (int code : batch->codes)
                if (code != 0) {
                    first = code;
                    break;
                }
            ended(first);
        },
        std::max<size_t>(workers, 1));
}

} // namespace engine
