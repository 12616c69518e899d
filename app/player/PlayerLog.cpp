/*
 * Holds the engine's log sink for as long as the object lives: a message is stamped, written and
 * flushed under a mutex, then passed to stderr when verbose or an error. The file's size is
 * counted in m_size instead of being asked for at each line; the count starts from the existing
 * file, so the limit spans runs.
 */
#include "app/player/PlayerLog.h"

#include "engine/core/LogText.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace vela::player {

PlayerLog::PlayerLog(std::string path, bool verbose, int64_t maxBytes)
    : m_path(std::move(path)), m_verbose(verbose), m_maxBytes(maxBytes > 0 ? maxBytes : kDefaultMaxBytes) {
    std::error_code ec;
    auto size = std::filesystem::file_size(m_path, ec);
    m_size = ec ? 0 : static_cast<int64_t>(size);
    m_out.open(m_path, std::ios::app);
    // Runs before the sink is set, so a file that is already full moves aside before this run logs
    // its first line.
    RotateIfFull();
    engine::Debug::SetSink([this](engine::LogType type, const std::string& message) {
        Write(Timestamp() + " [" + engine::LogTypeName(type) + "] " + engine::AsLogLines(message));
        if (m_verbose || type == engine::LogType::Error || type == engine::LogType::Exception)
            engine::Debug::StderrSink(type, message);
    });
}

PlayerLog::~PlayerLog() { engine::Debug::SetSink(nullptr); }

std::string PlayerLog::Timestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return text;
}

void PlayerLog::WriteHeader(const std::string& appVersion, const std::string& resVersion, const std::string& arguments) {
    Write("===== player run " + Timestamp() + " | app " + appVersion + " | res " + resVersion + " | args: " + arguments);
}

void PlayerLog::Write(const std::string& line) {
    std::lock_guard lock(m_mutex);
    m_out << line << "\n";
    m_out.flush();
    m_size += static_cast<int64_t>(line.size()) + 1;
    RotateIfFull();
}

// Write calls this with m_mutex held, so a failure goes straight to stderr: a Debug call would
// come back through the sink and lock the same mutex again. The check follows the write, so the
// last line may pass the limit: with a limit of 10, lines of 4 and 7 characters make 5 + 8 = 13
// bytes before the move.
void PlayerLog::RotateIfFull() {
    if (m_size < m_maxBytes) return;
    m_out.close();
    std::error_code ec;
    std::filesystem::rename(m_path, m_path + ".1", ec); // replaces an older player.log.1
    m_out.open(m_path, ec ? std::ios::app : std::ios::trunc);
    m_size = 0;
    if (ec) {
        // Cannot move it aside: keep writing rather than lose the lines.
        std::fprintf(stderr, "player: cannot rotate %s: %s\n", m_path.c_str(), ec.message().c_str());
        // Turns rotation off for the rest of the run.
        m_maxBytes = INT64_MAX;
    }
}

} // namespace vela::player
