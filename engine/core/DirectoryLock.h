#pragma once
// Lets one thread of the process at a time change the names in a directory
// (create, rename, link, unlink). The kernel lets one such change into a
// directory at a time anyway; the others wait on the directory's lock by
// spinning on the CPU while its holder runs. With the file workers and the
// network thread creating, renaming and linking thousands of files in the
// update's cache at once, that spinning can take most of the update's CPU time.
// Waiting here instead, a thread sleeps, and the kernel's lock is never
// contended from this process.
//
//   {
//       auto held = engine::DirectoryLock::Hold(Path::GetDirectoryName(to));
//       ::rename(from.c_str(), to.c_str());
//   }
//
// Keep the hold to the name change itself: writing, reading and flushing
// data need no lock. Directories are told apart by their path text, so
// spell a directory the same way everywhere (two spellings only cost the
// serialising, never correctness).
#include <mutex>
#include <string>

namespace engine {

class DirectoryLock {
public:
    // Any thread; blocks until no other thread holds the directory's lock.
    [[nodiscard]] static std::unique_lock<std::mutex> Hold(const std::string& directory);
};

} // namespace engine
