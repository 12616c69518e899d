// The order of one frame's phases, and objects destroyed from inside each of
// them (run under AddressSanitizer: a pass that kept a freed component would
// read freed memory here).
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/FrameTask.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/SceneManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using engine::Engine;
using engine::FramePhase;
using engine::GameObject;
using Strings = std::vector<std::string>;

// Points at the journal of the running test, so that components and hooks can write to it without
// knowing the fixture. Note does not check for null, so it may be called only between SetUp and
// the end of the Reset in TearDown.
Strings* g_journal = nullptr;
void Note(const std::string& what) { g_journal->push_back(what); }

enum class Pass { Start, Update, LateUpdate, FrameTask, OnDisable };

// Destroys its own object from inside the chosen pass (at once or at the end
// of the frame), then goes on using its own fields.
class SelfDestroyer : public engine::Behaviour {
public:
    Pass pass = Pass::Update;
    bool immediate = true;
    std::string name = "victim";

    // Reads `pass`, so it must be called after that field is set. The other passes need no arming,
    // as their hooks look at the field when they run.
    void Arm() {
        if (pass != Pass::FrameTask) return;
        // The lambda captures nothing and takes `this` as a parameter. A coroutine keeps its
        // parameters in its own frame, but captures would live in the temporary closure, which is
        // gone before the task resumes.
        StartFrameTask([](SelfDestroyer* self) -> engine::FrameTask {
            co_await engine::NextFrame{};
            self->Act("FrameTask");
        }(this));
    }

protected:
    void Start() override { if (pass == Pass::Start) Act("Start"); }
    // Any component that does not act here records its update instead, which is how the test
    // counts the updates of the bystanders.
    void Update() override { if (pass == Pass::Update) Act("Update"); else Note(name + ".Update"); }
    void LateUpdate() override { if (pass == Pass::LateUpdate) Act("LateUpdate"); }
    void OnDisable() override {
        Note(name + ".OnDisable");
        // Asks for destruction from the very hook that destruction calls, so the request can
        // re-enter one that is already under way.
        if (pass == Pass::OnDisable) Act("OnDisable");
    }
    void OnDestroy() override { Note(name + ".OnDestroy"); }

private:
    // With `immediate` the object is finished before the call returns; otherwise only at the end
    // of the frame. In both cases the engine has to keep this component's memory until the running
    // hook is over.
    void Act(const std::string& hook) {
        if (immediate) Object::DestroyImmediate(gameObject());
        else Object::Destroy(gameObject());
        Note(name + "." + hook + " went on"); // reads this component after the destruction
    }
};

// Writes every phase it takes part in.
class PhaseRecorder : public engine::Behaviour {
protected:
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDestroy() override { Note("destruction"); }
};

class FramePhasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_journal = &journal;
        Engine::Instance().UseManualClock();
    }
    void TearDown() override {
        // Reset may still run OnDisable and OnDestroy hooks that write notes, so the journal
        // pointer is cleared only afterwards.
        Engine::Instance().Reset();
        engine::MainThreadQueue::Clear();
        g_journal = nullptr;
    }
    Strings journal;
};

TEST_F(FramePhasesTest, OneFrameRunsThePhasesInOrder) {
    auto& engine = Engine::Instance();
    // Registered in an order unlike that of the phases, so the journal can come out right only if
    // the phase decides and not the registration.
    engine.AddFrameHook(FramePhase::EndOfFrame, [] { Note("EndOfFrame"); });
    engine.AddFrameHook(FramePhase::Layout, [] { Note("Layout"); });
    engine.AddFrameHook(FramePhase::Input, [] { Note("Input"); });
    engine.AddFrameHook(FramePhase::Network, [] { Note("Network"); });
    engine.AddFrameHook(FramePhase::Audio, [] { Note("Audio"); });
    auto recorder = GameObject::Create("Recorder")->AddComponent<PhaseRecorder>();
    engine.RunFrames(1);
    EXPECT_EQ(journal, (Strings{"Audio", "Network", "Input", "Start", "Update", "LateUpdate", "Layout", "EndOfFrame"}));
    journal.clear();

    recorder->StartFrameTask([]() -> engine::FrameTask {
        co_await engine::NextFrame{};
        Note("frame task");
    }());
    engine::MainThreadQueue::Post([] { Note("posted work"); });
    // Destroy is deferred, so "destruction" is expected after "Layout" and still before
    // "EndOfFrame" of the same frame. "Start" is missing from this second frame because it ran in
    // the first.
    const int destroyer = engine.AddFrameHook(FramePhase::Layout, [recorder] { engine::Object::Destroy(recorder->gameObject()); });
    engine.RunFrames(1);
    EXPECT_EQ(journal, (Strings{"Audio", "posted work", "Network", "Input", "Update", "frame task", "LateUpdate",
                                "Layout", "destruction", "EndOfFrame"}));
    journal.clear();
    // The hook holds the recorder and would ask again in the next frame to destroy an object that
    // is already gone.
    engine.RemoveFrameHook(destroyer);

    // A scene load asked for inside the frame is the frame's work too.
    engine::SceneManager::RegisterScene("Next", [] { Note("scene built"); });
    engine.AddFrameHook(FramePhase::Layout, [] { engine::SceneManager::LoadScene("Next"); });
    engine.RunFrames(1);
    // The recorder is gone, so there is no "Update" or "LateUpdate" left. The scene asked for in
    // Layout is built before the same frame ends.
    EXPECT_EQ(journal, (Strings{"Audio", "Network", "Input", "Layout", "scene built", "EndOfFrame"}));
}

TEST_F(FramePhasesTest, AnObjectDestroyedFromInsideEachPassIsFinishedOnceAndThePassGoesOn) {
    struct Case {
        const char* name;
        Pass pass;
        bool immediate;
        const char* hook;
    };
    const Case cases[] = {
        {"Start, at once", Pass::Start, true, "Start"},
        {"Update, at once", Pass::Update, true, "Update"},
        {"LateUpdate, at once", Pass::LateUpdate, true, "LateUpdate"},
        {"frame task, at once", Pass::FrameTask, true, "FrameTask"},
        {"Start, deferred", Pass::Start, false, "Start"},
        {"Update, deferred", Pass::Update, false, "Update"},
        {"LateUpdate, deferred", Pass::LateUpdate, false, "LateUpdate"},
        {"frame task, deferred", Pass::FrameTask, false, "FrameTask"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        // A bystander before and after the victim in the update order.
        auto before = GameObject::Create("Before")->AddComponent<SelfDestroyer>();
        // The bystanders act only when they are disabled, so they stay out of the pass under test
        // and record one update in each of the three frames.
        before->pass = Pass::OnDisable;
        before->name = "before";
        auto victim = GameObject::Create("Victim")->AddComponent<SelfDestroyer>();
        victim->pass = c.pass;
        victim->immediate = c.immediate;
        victim->Arm();
        auto after = GameObject::Create("After")->AddComponent<SelfDestroyer>();
        after->pass = Pass::OnDisable;
        after->name = "after";
        victim.reset(); // only its object holds it (a weak reference would keep its memory)

        // Two frames more than the victim needs. With a deferred Update it acts in the first frame
        // and is destroyed at its end; if a pass still kept it, the later frames would add a
        // second "went on".
        Engine::Instance().RunFrames(3);
        const std::string wentOn = std::string("victim.") + c.hook + " went on";
        EXPECT_EQ(std::count(journal.begin(), journal.end(), wentOn), 1);
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "victim.OnDisable"), 1);
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "victim.OnDestroy"), 1);
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "after.Update"), 3) << "the rest of each pass ran";
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "before.Update"), 3);
        // Ends the bystanders, which would otherwise go on into the next case and add their
        // updates to its counts.
        Engine::Instance().Reset();
    }
}

} // namespace
