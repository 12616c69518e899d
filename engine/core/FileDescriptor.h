#pragma once
// An open file of the operating system, owned: closed when it goes. Every
// failure throws IOError (FileNotFoundException for a missing file) carrying
// the OS error code and naming the file, in the form "cannot write "<path>":
// <reason>". What the durable store (StagedFile, FlushGroup, AppendJournal,
// FileHash) and the download handlers write, flush and read through.
//
//   auto file = engine::FileDescriptor::Open(path, O_WRONLY | O_CREAT | O_APPEND);
//   file.WriteAll(data, size);
//   file.Flush(engine::Durability::DataFlushed);
//
// Any thread; one thread at a time per descriptor.
#include "engine/core/Durability.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace engine {

class FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes `fd` over; `what` names it in errors ("cannot write \"<path>\"").
    FileDescriptor(int fd, std::string what);
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // open(2) with `flags` (close-on-exec always). `verb` names what failed
    // ("cannot read" for a read-only open, else "cannot write" by default).
    static FileDescriptor Open(const std::string& path, int flags, mode_t mode = 0644, const char* verb = nullptr);

    bool isOpen() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    // "cannot write \"<path>\"": what an error of this descriptor starts with.
    const std::string& what() const { return m_what; }

    // Writes all of `data` (a short write goes on; EINTR is retried).
    void WriteAll(const uint8_t* data, size_t size);
    // Reads up to `size` bytes at `offset` without moving the file offset; 0 at the end.
    size_t ReadAt(uint8_t* buffer, size_t size, uint64_t offset);
    struct stat Stat() const;
    // Makes the written data reach the disk as `durability` asks (Flushed and
    // DataFlushed: fdatasync; WritebackStarted: the writeback starts, as advice).
    void Flush(Durability durability);
    // Starts writing `length` bytes from `offset` to the disk; advice, never fails
    // (a later Flush finds any failure).
    void StartWriteback(uint64_t offset, uint64_t length);
    // Closes now, throwing when close(2) reports a failed write. The descriptor
    // is gone either way.
    void Close();
    // Gives the descriptor up without closing it.
    int Release();

    // Throws the IOError of `code` for `what` ("cannot read") and `path`.
    [[noreturn]] static void Throw(const std::string& what, const std::string& path, int code);

private:
    [[noreturn]] void Fail(int code) const;

    int m_fd = -1;
    std::string m_what;
};

} // namespace engine
