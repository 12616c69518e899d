#pragma once
// The platform log: every line has a LogType, goes to the sink (stderr by
// default) and to every listener. Safe to call from any thread; listeners run
// on the thread that logged.
//
//   engine::Debug::Log("hello");
//   engine::Debug::LogError(engine::Format("failed: {0}", why));
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

const char* LogTypeName(LogType type);

class Debug {
public:
    using Listener = std::function<void(const std::string& message, LogType type)>;
    using Sink = std::function<void(LogType type, const std::string& message)>;

    static void Log(LogType type, const std::string& message);
    static void Log(const std::string& message) { Log(LogType::Log, message); }
    static void LogWarning(const std::string& message) { Log(LogType::Warning, message); }
    static void LogError(const std::string& message) { Log(LogType::Error, message); }
    static void LogException(const std::string& message) { Log(LogType::Exception, message); }

    // Listeners are kept by id; returns the id for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    // Replaces where lines go (stderr by default); an empty sink restores stderr.
    static void SetSink(Sink sink);
    // Writes "[Type] message" to stderr.
    static void StderrSink(LogType type, const std::string& message);
};

// Records every line logged while it lives, for tests. Lines still reach the
// sink unless `silence` is set.
class LogCapture {
public:
    struct Entry {
        LogType type;
        std::string message;
    };

    explicit LogCapture(bool silence = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> entries() const;
    std::vector<std::string> Messages() const;
    std::vector<std::string> Messages(LogType type) const;
    bool Contains(const std::string& fragment) const;
    bool Contains(LogType type, const std::string& fragment) const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    int m_listenerId;
    bool m_silence;
};

} // namespace engine
