#include "app/player/PlayerLog.h"

#include "engine/core/Engine.h"
#include "engine/core/LogText.h"
#include "engine/core/Thread.h"
#include "cli/CommandLine.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace vela::player {

namespace {

struct WallTime {
    std::time_t seconds;
    int millis;
};

WallTime Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    return {system_clock::to_time_t(now), static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000)};
}

// "2026-12-24T18:01:49" of a UTC second.
void FormatSecond(std::time_t seconds, char (&text)[64]) {
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
}

// ".123Z"
void AppendMillis(std::string& out, int millis) {
    const char text[] = {'.', static_cast<char>('0' + millis / 100), static_cast<char>('0' + millis / 10 % 10),
                         static_cast<char>('0' + millis % 10), 'Z'};
    out.append(text, sizeof text);
}

// As std::ofstream opens for appending (or truncating), and not inherited by child processes.
int OpenLog(const std::string& path, bool truncate) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0666);
}

} // namespace

PlayerLog::PlayerLog(std::string path, bool verbose, int64_t maxBytes)
    : m_path(std::move(path)), m_verbose(verbose), m_maxBytes(maxBytes > 0 ? maxBytes : kDefaultMaxBytes) {
    std::error_code ec;
    auto size = std::filesystem::file_size(m_path, ec);
    m_size = ec ? 0 : static_cast<int64_t>(size);
    m_fd = OpenLog(m_path, false);
    if (m_fd < 0) {
        // Said once, and the log goes to the terminal instead of nowhere.
        std::fprintf(stderr, "player: cannot open the log %s: %s; the log goes to stderr instead\n", vela::cli::Printable(m_path).c_str(),
                     std::strerror(errno));
        m_verbose = true;
    }
    {
        std::lock_guard lock(m_mutex);
        RotateIfFullLocked();
    }
    m_hook = engine::FrameHook(engine::FramePhase::EndOfFrame, [this] { Flush(); });
    engine::Debug::SetSink([this](engine::LogType type, const std::string& message) {
        Add(type, message);
        if (type == engine::LogType::Error || type == engine::LogType::Exception) ++m_errors;
        if (m_verbose) engine::Debug::StderrSink(type, message);
    });
}

PlayerLog::~PlayerLog() {
    engine::Debug::SetSink(nullptr);
    m_hook.Reset();
    std::lock_guard lock(m_mutex);
    WriteOutLocked();
    if (m_fd >= 0) ::close(m_fd);
}

std::string PlayerLog::Timestamp() {
    const WallTime now = Now();
    char text[64];
    FormatSecond(now.seconds, text);
    std::string stamp = text;
    AppendMillis(stamp, now.millis);
    return stamp;
}

void PlayerLog::WriteHeader(const std::string& appVersion, const std::string& resVersion, const std::string& arguments) {
    const std::string line = "===== player run " + Timestamp() + " | app " + appVersion + " | res " + resVersion + " | args: " + arguments;
    std::lock_guard lock(m_mutex);
    const size_t start = m_pending.size();
    m_pending += line;
    EndLineLocked(start, true);
}

void PlayerLog::Flush() {
    std::lock_guard lock(m_mutex);
    WriteOutLocked();
}

void PlayerLog::Add(engine::LogType type, const std::string& message) {
    // Only the main thread runs frames; its lines from outside one (before
    // and after the frame loop) have no frame end to wait for.
    const bool waits = !engine::IsMainThread() || engine::Engine::Instance().inFrame();
    std::lock_guard lock(m_mutex);
    const size_t start = m_pending.size();
    AppendTimestampLocked();
    m_pending += " [";
    m_pending += engine::LogTypeName(type);
    m_pending += "] ";
    engine::AppendLogLines(m_pending, message);
    EndLineLocked(start, !waits);
}

void PlayerLog::AppendTimestampLocked() {
    // Formatting the date once a second instead of once a line.
    const WallTime now = Now();
    if (now.seconds != m_stampSecond) {
        m_stampSecond = now.seconds;
        FormatSecond(now.seconds, m_stampText);
    }
    m_pending += m_stampText;
    AppendMillis(m_pending, now.millis);
}

void PlayerLog::EndLineLocked(size_t lineStart, bool writeNow) {
    m_pending += '\n';
    m_size += static_cast<int64_t>(m_pending.size() - lineStart);
    // A full file is rotated after the line that filled it, as when every line was written at once.
    if (writeNow || m_pending.size() >= kBufferBytes || m_size >= m_maxBytes) WriteOutLocked();
    RotateIfFullLocked();
}

void PlayerLog::WriteOutLocked() {
    if (m_fd >= 0) {
        const char* data = m_pending.data();
        size_t left = m_pending.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, data, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break; // a log that cannot be written loses these lines, not the run
            data += n;
            left -= static_cast<size_t>(n);
        }
    }
    m_pending.clear(); // keeps its capacity: the next frame's lines need no allocation
}

void PlayerLog::RotateIfFullLocked() {
    if (m_size < m_maxBytes) return;
    if (m_fd >= 0) ::close(m_fd);
    std::error_code ec;
    std::filesystem::rename(m_path, m_path + ".1", ec); // replaces an older player.log.1
    m_fd = OpenLog(m_path, !ec);
    m_size = 0;
    if (ec) {
        // Cannot move it aside: keep writing rather than lose the lines.
        std::fprintf(stderr, "player: cannot rotate %s: %s\n", m_path.c_str(), ec.message().c_str());
        m_maxBytes = INT64_MAX;
    }
}

} // namespace vela::player
