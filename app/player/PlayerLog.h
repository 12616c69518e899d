#pragma once
// The player's log file: every platform log line, with its UTC time and type,
// goes to player.log in the data directory (and to stderr when verbose). Errors
// are counted, so that the player's last line can say how many the log holds;
// on stderr a failed run says one line of its own. Each run starts with one
// header line. When the file passes its size limit it is moved to
// player.log.1 (replacing an older one) and a new file is begun, so the two
// never hold much more than twice the limit.
//
// The lines logged during a frame wait in memory and are written with one
// write at the end of that frame (FramePhase::EndOfFrame), or sooner when
// kBufferBytes wait; lines logged on the main thread outside a frame (before
// and after the frame loop) are written at once. So a kill loses at most the
// lines of the frame in progress, and a frame pays one system call for its
// lines, not one per line.
#include "engine/core/Debug.h"
#include "engine/core/FrameHook.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

namespace vela::player {

class PlayerLog {
public:
    static constexpr int64_t kDefaultMaxBytes = 4 * 1024 * 1024;
    static constexpr size_t kBufferBytes = 64 * 1024;

    // Opens (appends to) `path` and becomes the platform log's sink.
    PlayerLog(std::string path, bool verbose, int64_t maxBytes = kDefaultMaxBytes);
    // Writes what waits.
    ~PlayerLog();
    PlayerLog(const PlayerLog&) = delete;
    PlayerLog& operator=(const PlayerLog&) = delete;

    // The run's first line: "===== player run <time> | app <v> | res <v> | args: ...".
    void WriteHeader(const std::string& appVersion, const std::string& resVersion, const std::string& arguments);
    // Writes the lines that wait (the end of every frame does).
    void Flush();

    const std::string& path() const { return m_path; }
    // False when the file could not be opened (the lines then go to stderr).
    bool opened() const { return m_fd >= 0; }
    // The error and exception lines logged so far.
    int errorCount() const { return m_errors.load(); }
    // "2026-12-24T18:01:49.123Z": the time written at the head of each line.
    static std::string Timestamp();

private:
    void Add(engine::LogType type, const std::string& message);
    // The caller holds m_mutex for these.
    void AppendTimestampLocked();
    void EndLineLocked(size_t lineStart, bool writeNow);
    void WriteOutLocked();
    void RotateIfFullLocked();

    std::string m_path;
    bool m_verbose;
    int64_t m_maxBytes;
    engine::FrameHook m_hook;
    std::atomic<int> m_errors{0};
    std::mutex m_mutex;
    int m_fd = -1;
    int64_t m_size = 0;    // of the file, with the lines that wait
    std::string m_pending; // whole lines, not yet written
    // The stamp's text up to the seconds, kept while the second lasts.
    std::time_t m_stampSecond = -1;
    char m_stampText[64] = {}; // room for any year gmtime_r gives
};

} // namespace vela::player
