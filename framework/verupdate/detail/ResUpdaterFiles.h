#pragma once
// The file work that the resource updater's phases share: where a versioned
// file lies, what the cache and the hot-update directory hold, flushing files
// to the disk, and spreading work over the file workers. Main thread, except
// the `work` that SpreadOverFileWorkers hands to the workers.
#include "engine/core/FileWorkers.h"
#include "engine/core/FrameTask.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vela::detail {

// The path of a versioned file in the temporary cache, and in the hot-update directory.
std::string CachePath(const std::string& versionedFileName);
std::string HotUpdatePath(const std::string& versionedFileName);

// A byte count as the state displayer takes it: clamped to 0..INT32_MAX.
int32_t Clamp32(int64_t value);

// The full paths of the files in the temporary cache; none (with a warning) when it cannot be listed.
std::vector<std::string> ListCacheFiles();
// The names of the files in the hot-update directory; none (with a warning) when it cannot be listed.
std::vector<std::string> ListHotUpdateFileNames();

// Runs work(i) for every i below `count` as one group of the file workers (a
// disk serves concurrent requests far better than one after another); ends in
// the frame after the last work(i) has ended. `work` runs on the workers: it
// may touch only what it owns, and each i only its own slot of a result.
engine::FrameTask SpreadOverFileWorkers(size_t count, std::function<void(size_t)> work);

// Flushes the data of the files at `paths` to the disk in one FlushGroup over
// the file workers; ends with the first OS error code in `code`, or 0.
engine::FrameTask FlushFiles(std::vector<std::string> paths, int& code);

} // namespace vela::detail
