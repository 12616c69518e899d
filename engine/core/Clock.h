#pragma once
// Where the engine reads the time: a steady real clock for the player, a
// manual clock for tests (time moves only when told).
#include <chrono>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0; // seconds
};

class RealClock : public Clock {
public:
    RealClock() : m_start(std::chrono::steady_clock::now()) {}
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start;
};

class ManualClock : public Clock {
public:
    double Now() const override { return m_now; }
    void Advance(double seconds) { m_now += seconds; }
    void Set(double now) { m_now = now; }

private:
    double m_now = 0;
};

} // namespace engine
