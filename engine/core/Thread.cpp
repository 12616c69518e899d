#include "engine/core/Thread.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"

#include <pthread.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace engine {

namespace {

// Taken when the engine library is loaded, which is on the process's first
// thread: the engine is loaded with the program, never from a worker. A plain
// value rather than a thread_local: a TLS segment in the engine library makes
// the sanitizers' leak checker fail at exit once a game module is loaded.
const pthread_t g_mainThread = pthread_self();

struct Retired {
    std::mutex mutex;
    std::vector<std::thread> threads;
};

Retired& R() {
    static Retired* retired = new Retired(); // a thread may retire during static destruction
    return *retired;
}

} // namespace

Thread::Thread(std::string name, std::function<void()> body) : m_name(std::move(name)) {
    const std::string systemName = m_name.substr(0, kSystemNameLength);
    // Named on both sides: by the body before its first line, and here, so
    // that the name shows as soon as the constructor returns.
    m_thread = std::thread([systemName, body = std::move(body)] {
        pthread_setname_np(pthread_self(), systemName.c_str());
        body();
    });
    pthread_setname_np(m_thread.native_handle(), systemName.c_str());
}

Thread::Thread(Thread&& other) noexcept : m_name(std::move(other.m_name)), m_thread(std::move(other.m_thread)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        if (IsCurrent()) Retire();
        else if (m_thread.joinable()) m_thread.join();
        m_name = std::move(other.m_name);
        m_thread = std::move(other.m_thread);
    }
    return *this;
}

Thread::~Thread() {
    if (!m_thread.joinable()) return;
    if (IsCurrent()) Retire();
    else m_thread.join();
}

void Thread::Join() {
    if (!m_thread.joinable()) return;
    if (IsCurrent()) throw InvalidOperationException("the thread \"" + m_name + "\" cannot wait for its own end");
    m_thread.join();
}

void Thread::Retire() {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    r.threads.push_back(std::move(m_thread));
}

void Thread::JoinRetired() {
    std::vector<std::thread> threads;
    {
        auto& r = R();
        std::lock_guard lock(r.mutex);
        threads.swap(r.threads);
    }
    for (auto& t : threads) {
        if (t.get_id() != std::this_thread::get_id()) {
            t.join();
            continue;
        }
        // A retired thread that now shuts the engine down itself: it stays
        // for a later shutdown from another thread.
        std::lock_guard lock(R().mutex);
        R().threads.push_back(std::move(t));
    }
}

std::string Thread::CurrentName() {
    char name[kSystemNameLength + 1] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return {};
    return name;
}

bool IsMainThread() { return pthread_equal(pthread_self(), g_mainThread) != 0; }

namespace detail {

void MainThreadAssertionFailed(const char* what) {
    Debug::Log(LogType::Assert, std::string(what) + " is for the main thread only; it was called on the thread \"" +
                                    Thread::CurrentName() + "\"");
    std::abort();
}

} // namespace detail

} // namespace engine
