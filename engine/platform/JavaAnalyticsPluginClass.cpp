// "com.doreze.MyVolcengine": the data-analytics plug-in. Each call is kept in
// a journal (one JSON line) in the persistent data directory, so that a person
// can follow the events a run sent.
#include "engine/core/AppendJournal.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/File.h"
#include "engine/platform/DesktopJavaClasses.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <mutex>
#include <random>

namespace engine {

namespace {

// Guards g_sessionId and also serializes journal appends. It is not recursive, so code that holds
// it must not call SessionId.
std::mutex g_mutex;
std::string g_sessionId;

// Draws 32 random hex digits, the low four bits of one rd() result each. The dashes go in before
// digits 8, 12, 16 and 20, which gives groups of 8-4-4-4-12 and 36 characters in total.
std::string NewSessionId() {
    std::random_device rd;
    const char* hex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
        id += hex[rd() & 15];
    }
    return id;
}

// The id is made at the first request and stays the same until ResetAnalyticsPluginClassState
// empties it. Check and creation share one lock, so two threads asking first get the same id.
std::string SessionId() {
    std::lock_guard lock(g_mutex);
    if (g_sessionId.empty()) g_sessionId = NewSessionId();
    return g_sessionId;
}

// Null, arrays and objects all become JSON null, so an argument keeps its position in "args" even
// when its value isn't written out.
nlohmann::json ToJson(const JavaValue& v) {
    switch (v.kind()) {
    case JavaValue::Kind::Boolean: return v.AsBool();
    case JavaValue::Kind::Int: return v.AsInt();
    case JavaValue::Kind::Long: return v.AsLong();
    case JavaValue::Kind::String: return v.AsString();
    default: return nullptr;
    }
}

// One write of a whole line to a file opened for appending, so lines from
// one run never interleave.
void AppendToJournal(const std::string& method, const JavaArgs& args) {
    std::string dir = Application::persistentDataPath();
    if (dir.empty()) return;
    nlohmann::json line = {{"method", method}, {"args", nlohmann::json::array()},
                           {"time", static_cast<int64_t>(std::time(nullptr))}};
    for (auto& a : args) line["args"].push_back(ToJson(a));
    std::string text = line.dump() + "\n";
    std::lock_guard lock(g_mutex);
    try {
        Directory::CreateDirectory(dir);
    } catch (const IOError& e) {
        Debug::LogWarning(std::string("analytics plug-in journal not written: ") + e.what());
        return;
    }
    std::string path = Path::Combine(dir, DesktopAnalyticsPlugin::kJournalFileName);
    try {
        AppendJournal(path).Append(text);
    } catch (const IOError& e) {
        Debug::LogWarning(std::string("analytics plug-in journal not written: ") + e.what());
    }
}

using Answer = JavaValue (*)();

JavaValue None() { return JavaValue(); }
JavaValue Ssid() { return JavaValue(SessionId()); }
JavaValue Did() { return JavaValue(Application::deviceUniqueIdentifier()); }
JavaValue SdkVersion() { return JavaValue(std::string(DesktopAnalyticsPlugin::kSdkVersion)); }

struct PluginMethod {
    const char* name;
    const char* descriptor;
    Answer answer;
};

constexpr const char* S = "(Ljava/lang/String;)V";
constexpr const char* SS = "(Ljava/lang/String;Ljava/lang/String;)V";

// Name and descriptor together identify a method, so DotEvent and StopDurationEvent each appear
// twice, with one and with two strings. The answer must fit the descriptor's result: None for V, a
// function that returns a string for String.
const PluginMethod kMethods[] = {
    {"SetUUID", S, None},
    {"ClearUUID", "()V", None},
    {"ProfileSet", SS, None},
    {"ProfileSetOnce", SS, None},
    {"ProfileIncrement", "(Ljava/lang/String;I)V", None},
    {"ProfileAppend", SS, None},
    {"ProfileUnset", S, None},
    {"DotEvent", S, None},
    {"DotEvent", SS, None},
    {"SetHeaderInfo", SS, None},
    {"RemoveHeaderInfo", S, None},
    {"GetSSID", "()Ljava/lang/String;", Ssid},
    {"GetDID", "()Ljava/lang/String;", Did},
    {"GetSdkVersion", "()Ljava/lang/String;", SdkVersion},
    {"SetPrivacyMode", "(Z)V", None},
    {"StartDurationEvent", S, None},
    {"PauseDurationEvent", S, None},
    {"ResumeDurationEvent", S, None},
    {"StopDurationEvent", S, None},
    {"StopDurationEvent", SS, None},
    {"SetDevToolsFloatingButtonVisible", "(Z)V", None},
};

} // namespace

std::string DesktopAnalyticsPlugin::journalPath() {
    return Path::Combine(Application::persistentDataPath(), kJournalFileName);
}

namespace detail {

JavaClassDefinition MakeAnalyticsPluginClass() {
    JavaClassDefinition def(kJavaAnalyticsPluginClassName);
    for (const auto& m : kMethods) {
        std::string name = m.name;
        Answer answer = m.answer;
        // The lambda owns copies of the name and the function pointer, so it depends on neither
        // the loop variable nor the table.
        def.Static(name, m.descriptor, [name, answer](JavaInstance&, const JavaArgs& args) {
            // Checked before the journal is touched: a call refused for a null argument leaves no
            // line there.
            for (auto& a : args)
                if (a.IsNull()) throw AndroidJavaException("java.lang.NullPointerException", name + ": argument is null");
            // The append has released g_mutex when it returns, which lets Ssid take it again
            // through SessionId.
            AppendToJournal(name, args);
            return answer();
        });
    }
    return def;
}

// The next GetSSID makes a new id; lines already in the journal stay.
void ResetAnalyticsPluginClassState() {
    std::lock_guard lock(g_mutex);
    g_sessionId.clear();
}

} // namespace detail

} // namespace engine
