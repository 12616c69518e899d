#pragma once
// The player's log file: every platform log line, with its UTC time and type,
// goes to player.log in the data directory (and to stderr when verbose; errors
// always). Each run starts with one header line. When the file passes its size
// limit it is moved to player.log.1 (replacing an older one) and a new file is
// begun, so the two never hold much more than twice the limit.
#include "engine/core/Debug.h"

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

namespace vela::player {

class PlayerLog {
public:
    static constexpr int64_t kDefaultMaxBytes = 4 * 1024 * 1024;

    // Opens (appends to) `path` and becomes the platform log's sink.
    PlayerLog(std::string path, bool verbose, int64_t maxBytes = kDefaultMaxBytes);
    ~PlayerLog();
    PlayerLog(const PlayerLog&) = delete;
    PlayerLog& operator=(const PlayerLog&) = delete;

    // The run's first line: "===== player run <time> | app <v> | res <v> | args: ...".
    void WriteHeader(const std::string& appVersion, const std::string& resVersion, const std::string& arguments);

    const std::string& path() const { return m_path; }
    // "2026-12-24T18:01:49.123Z": the time written at the head of each line.
    static std::string Timestamp();

private:
    void Write(const std::string& line);
    void RotateIfFull();

    std::string m_path;
    bool m_verbose;
    int64_t m_maxBytes;
    std::mutex m_mutex;
    std::ofstream m_out;
    int64_t m_size = 0;
};

} // namespace vela::player
