#pragma once
// A manual-clock world for scheduler tests: frames are stepped by hand and
// callbacks write what they saw into a journal.
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "framework/core/Scheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vela::test {

class SchedulerFixture : public ::testing::Test {
protected:
    using Callback = Scheduler::Callback;

    void SetUp() override {
        engine::Engine::Instance().UseManualClock();
        engine::Time::SetTimeScale(1);
        // Long frames move the scaled clock by their full length.
        engine::Time::SetMaximumDeltaTime(1.0e6);
        Scheduler::RemoveAll();
    }
    void TearDown() override {
        Scheduler::RemoveAll();
        engine::Time::SetTimeScale(1);
    }

public: // also used by the callbacks of table cases
    // Runs one frame of `dt` seconds; `frame` counts the frames of the test.
    void Frame(double dt = 1.0) {
        ++frame;
        engine::Engine::Instance().RunFrames(1, dt);
    }
    void Frames(int n, double dt = 1.0) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }

    // A callback that writes `tag` into the journal.
    Callback Mark(std::string tag) {
        return Callback([this, tag] { journal.push_back(tag); });
    }
    // A callback that writes the frame it ran in.
    Callback MarkFrame() {
        return Callback([this] { frames.push_back(frame); });
    }
    std::vector<std::string> TakeJournal() { return std::exchange(journal, {}); }
    // A value that lives until the test clears `kept` (callbacks that refer
    // to themselves point at one, without owning it).
    template <class T>
    T* Keep() {
        auto value = std::make_shared<T>();
        kept.push_back(value);
        return value.get();
    }

    int frame = 0;
    std::vector<std::string> journal;
    std::vector<int> frames;
    std::vector<std::shared_ptr<void>> kept;
};

} // namespace vela::test
