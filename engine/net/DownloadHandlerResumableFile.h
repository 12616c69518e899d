#pragma once
// Receives a body into a partial file that survives the request, so that a
// broken, stalled or abandoned transfer keeps what came and a later request
// can ask for the rest (a "Range: bytes=<resumeFrom>-" request header, set by
// the caller). The answer decides what happens to the file:
//   206 with a Content-Range starting at resumeFrom: the body is appended;
//   200: the body replaces the file (the server sent the whole);
//   anything else (an error page, a range that does not fit): the file is
//   left as it was and the body goes nowhere (rangeUnusable() tells a 206 or
//   416 that did not fit from a plain error).
// A failed write ends the request as a data-processing error with the OS
// error code in ioErrorCode(). The file is opened with its first write, and a
// body of up to 256 KiB is gathered and written whole where the request ends
// (a file worker for libcurl), so the network thread creates no file for it;
// one that is committed goes to a file without a name, named in one step once
// checked (CommitTo). Nothing is deleted here, and nothing is renamed unless
// the caller asks for it (CommitTo): the caller checks the whole file and
// moves or removes it.
#include "engine/core/File.h"
#include "engine/core/FileDescriptor.h"
#include "engine/net/DownloadHandler.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class DownloadHandlerResumableFile final : public DownloadHandler {
public:
    // resumeFrom: the bytes already in partPath that the request asks to skip (0: none).
    DownloadHandlerResumableFile(std::string partPath, uint64_t resumeFrom);
    ~DownloadHandlerResumableFile() override;
    DownloadHandlerResumableFile(const DownloadHandlerResumableFile&) = delete;
    DownloadHandlerResumableFile& operator=(const DownloadHandlerResumableFile&) = delete;

    const std::string& partPath() const { return m_partPath; }
    // While the commit's check runs on a body gathered whole (see CommitTo): a
    // readable descriptor of the file without a name that holds it (read it
    // with pread, from byte 0); -1 when the file to check is at partPath().
    int contentFd() const { return m_contentFd; }
    uint64_t resumeFrom() const { return m_resumeFrom; }
    // The body continued the file (206 at resumeFrom) rather than replacing it.
    bool appended() const { return m_mode == Mode::Append; }
    // The server answered a range request with a range this file cannot use
    // (another start, or 416): the partial file should be dropped and the whole asked for.
    bool rangeUnusable() const { return m_rangeUnusable || (m_resumeFrom > 0 && answerStatus() == 416); }

    // When the request succeeds with a body for the file and `accept` (run
    // where the handler completes, which is off the main thread for libcurl;
    // it must not touch main-thread state) approves the whole file, the file is
    // renamed onto `path`, so the path only ever names whole, checked files.
    // (A body gathered whole in memory is written to a file without a name
    // instead, checked there, and then named `path` in one step: a partial
    // file is made only for a body the check or the path refuses. So the
    // check reads the file through contentFd(), not at partPath().)
    // `durability` says what reaches the disk before the rename: DataFlushed
    // (fdatasync) makes the path name durable content too; WritebackStarted
    // only starts the writing, for a caller that flushes many committed files
    // together later, before anything names them. Flushing the directory after
    // the rename is the caller's, once for many files (Flushed does it here).
    using Accept = std::function<bool(const DownloadHandlerResumableFile&)>;
    void CommitTo(std::string path, Accept accept, Durability durability = Durability::DataFlushed);
    // 0 once committed; the OS error code of a flush or rename that failed
    // (the partial file is then left as it is); -1 when nothing was committed.
    int commitResult() const { return m_commitResult; }

protected:
    bool OnBegin() override;
    bool OnReceive(const uint8_t* data, size_t size) override;
    bool OnComplete(bool keep) override;
    bool KeepsBodyOf(WebRequestResult result) const override;

private:
    enum class Mode { Undecided, Append, Replace, Discard };
    // Writes what is gathered, then closes the file.
    void Close();
    // Creates the directory chain and opens the file for the answer's mode
    // (once: m_opened); false, after Fail, when it cannot be written.
    bool OpenFile();
    // Writes bytes to the file (and starts their writeback now and then);
    // false, after Fail, when the file refuses them.
    bool WriteOut(const uint8_t* data, size_t size);
    bool WritePending();
    // Commits a whole body gathered in memory (never written to the partial
    // file) through a file without a name that is named at the commit path
    // in one step: no partial file is made and renamed, and a stop midway
    // leaves nothing behind. The result OnComplete returns, or none (nothing
    // done) where the file system makes no unnamed files.
    std::optional<bool> CommitGathered();
    // The caller's check of the whole file, run once.
    bool Accepted();

    std::string m_partPath;
    uint64_t m_resumeFrom;
    Mode m_mode = Mode::Undecided;
    bool m_rangeUnusable = false;
    FileDescriptor m_file;
    bool m_opened = false;
    // Body bytes gathered for one write: libcurl hands a body over in pieces
    // of at most 16 KiB, and a write per piece costs the network thread more
    // than gathering them.
    static constexpr size_t kWriteBytes = 256u << 10;
    std::vector<uint8_t> m_pending;
    // Bytes written by this handler, and where the writeback started last.
    static constexpr uint64_t kWritebackBytes = 4u << 20;
    uint64_t m_written = 0;
    uint64_t m_writebackFrom = 0;
    std::string m_commitPath;
    Accept m_accept;
    std::optional<bool> m_accepted;
    int m_contentFd = -1; // while the check of an unnamed file runs
    Durability m_commitDurability = Durability::DataFlushed;
    int m_commitResult = -1;
};

} // namespace engine
