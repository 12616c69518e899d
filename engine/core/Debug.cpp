/*
 * Carries each log line from the calling thread to one sink and to the registered listeners, with
 * all shared settings in a single mutex-guarded state. Log copies what it needs under the lock and
 * then calls out unlocked, so a callback may log or change registrations. LogCapture is built on
 * the same path: it registers a listener that stores entries under its own mutex, and can mute the
 * sink through a shared counter.
 */
#include "engine/core/Debug.h"

#include "engine/core/LogText.h"

#include <atomic>
#include <cstdio>
#include <map>

namespace engine {

namespace {

struct LogState {
    std::mutex mutex;
    std::map<int, Debug::Listener> listeners;
    Debug::Sink sink;
    int nextId = 1;
    // A count, not a flag, so captures can overlap: two silencing captures make it 2, and ending
    // one leaves 1, which still mutes the sink.
    int silenced = 0;
};

LogState& State() {
    static LogState* state = new LogState(); // lives until exit, also for static destructors
    return *state;
}

} // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Warning: return "Warning";
    case LogType::Log: return "Log";
    case LogType::Exception: return "Exception";
    }
    // Reached only by a value outside the enum, for example one cast from an integer.
    return "Log";
}

void Debug::StderrSink(LogType type, const std::string& message) {
    std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), AsLogLines(message).c_str());
}

void Debug::Log(LogType type, const std::string& message) {
    LogState& s = State();
    std::vector<Listener> listeners;
    Sink sink;
    bool silenced;
    {
        std::lock_guard lock(s.mutex);
        listeners.reserve(s.listeners.size());
        // The map is ordered by id and ids only grow, so listeners are called in the order they
        // were added.
        for (auto& [id, l] : s.listeners) listeners.push_back(l);
        sink = s.sink;
        silenced = s.silenced > 0;
    }
    // Silencing mutes the sink alone; listeners still get the line, which is how a silent
    // LogCapture records it.
    if (!silenced) {
        if (sink) sink(type, message);
        else StderrSink(type, message);
    }
    // Listeners run outside the lock so that they may log or unregister themselves.
    for (auto& l : listeners) l(message, type);
}

int Debug::AddListener(Listener listener) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.listeners.emplace(id, std::move(listener));
    return id;
}

void Debug::RemoveListener(int id) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.listeners.erase(id);
}

void Debug::SetSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

LogCapture::LogCapture(bool silence) : m_silence(silence) {
    // The listener holds `this`, so the capture must stay at one address; that is why copying is
    // deleted.
    m_listenerId = Debug::AddListener([this](const std::string& message, LogType type) {
        std::lock_guard lock(m_mutex);
        m_entries.push_back({type, message});
    });
    if (m_silence) {
        std::lock_guard lock(State().mutex);
        State().silenced++;
    }
}

LogCapture::~LogCapture() {
    Debug::RemoveListener(m_listenerId);
    if (m_silence) {
        std::lock_guard lock(State().mutex);
        State().silenced--;
    }
}

std::vector<LogCapture::Entry> LogCapture::entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
}

std::vector<std::string> LogCapture::Messages() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (auto& e : m_entries) out.push_back(e.message);
    return out;
}

std::vector<std::string> LogCapture::Messages(LogType type) const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (auto& e : m_entries)
        if (e.type == type) out.push_back(e.message);
    return out;
}

// Case-sensitive substring search; an empty fragment matches as soon as one entry is recorded.
bool LogCapture::Contains(const std::string& fragment) const {
    std::lock_guard lock(m_mutex);
    for (auto& e : m_entries)
        if (e.message.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(LogType type, const std::string& fragment) const {
    std::lock_guard lock(m_mutex);
    for (auto& e : m_entries)
        if (e.type == type && e.message.find(fragment) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

} // namespace engine
