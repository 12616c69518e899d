/*
 * Exercises the framework's singletons, its frame-driven behaviours, a listener list that may be
 * changed while it is raised, and helpers that alter a game object. The singleton cases are plain
 * tests that never touch the engine, while the others use a fixture that puts the engine on a
 * manual clock and resets it afterwards. Cases that need time to pass step whole frames by hand,
 * so listener calls can be compared with exact numbers. Two cases run eight threads at a time to
 * check that one instance is made and that no registration is lost.
 */
#include "framework/core/AtomicListenerList.h"
#include "framework/core/EmptyBehaviour.h"
#include "framework/core/SceneObjectExtension.h"
#include "framework/core/Singleton.h"
#include "framework/core/UpdateBehaviour.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class Counter : public vela::Singleton<Counter> {
public:
    // Static, so the test can read it before an instance exists: 0 until the first GetInstance,
    // then 1 however many requests follow.
    static inline int constructed = 0;
    int value = 0;

private:
    friend class vela::Singleton<Counter>;
    Counter() { ++constructed; }
};

TEST(Singleton, OneInstanceMadeOnFirstRequest) {
    EXPECT_EQ(Counter::constructed, 0);
    Counter& a = Counter::GetInstance();
    a.value = 5;
    Counter& b = Counter::GetInstance();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(b.value, 5);
    EXPECT_EQ(Counter::constructed, 1);
}

class Slow : public vela::Singleton<Slow> {
public:
    static inline std::atomic<int> constructed{0};

private:
    friend class vela::Singleton<Slow>;
    Slow() {
        ++constructed;
        // Yielding inside the constructor makes it likelier that other threads ask for the
        // instance while it is still being built.
        std::this_thread::yield();
    }
};

TEST(Singleton, ConcurrentFirstRequestsMakeOneInstance) {
    std::vector<std::thread> threads;
    std::atomic<Slow*> seen[8] = {};
    // Each thread writes only its own slot, and i is copied into the lambda because the loop goes
    // on changing it while threads start.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = &Slow::GetInstance(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(Slow::constructed.load(), 1);
    for (auto& s : seen) EXPECT_EQ(s.load(), &Slow::GetInstance());
}

class Updater : public vela::UpdateBehaviour {};
class Host : public vela::EmptyBehaviour {};

// Counts activation notifications.
class Watcher : public engine::Behaviour {
public:
    int enables = 0, disables = 0;

protected:
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
};

class FrameHookTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Engine::Instance().UseManualClock(); }
    void TearDown() override { engine::Engine::Instance().Reset(); }
    static void Frames(int n) { engine::Engine::Instance().RunFrames(n); }
};

TEST_F(FrameHookTest, CreateMakesANamedObjectAtTheOrigin) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<engine::Component>(const std::string&, bool)> create;
    } cases[] = {
        {"UpdateBehaviour", [](auto& n, bool d) { return vela::UpdateBehaviour::Create<Updater>(n, d); }},
        {"EmptyBehaviour", [](auto& n, bool d) { return vela::EmptyBehaviour::Create<Host>(n, d); }},
    };
    for (auto& c : cases) {
        for (bool dontDestroy : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (dontDestroy ? " kept" : " not kept"));
            auto component = c.create("Hook", dontDestroy);
            ASSERT_NE(component, nullptr);
            auto go = component->gameObject();
            EXPECT_EQ(go->name(), "Hook");
            EXPECT_EQ(go->survivesSceneChange(), dontDestroy);
            const auto& t = go->transform();
            // One component of each is sampled: 0 for the position, 1 for the scale, and w = 1 for
            // the identity rotation.
            EXPECT_EQ(t->localPosition().x, 0);
            EXPECT_EQ(t->localScale().y, 1);
            EXPECT_EQ(t->localRotation().w, 1);
            EXPECT_EQ(t->parent(), nullptr);
            engine::Object::DestroyImmediate(go);
        }
    }
}

TEST_F(FrameHookTest, OnlyKeptHooksSurviveASceneChange) {
    auto kept = vela::UpdateBehaviour::Create<Updater>("Kept", true);
    auto dropped = vela::EmptyBehaviour::Create<Host>("Dropped", false);
    // The new scene's loader creates nothing, so the object found by name below can only be the
    // one that was kept.
    engine::SceneManager::RegisterScene("Next", [] {});
    engine::SceneManager::LoadScene("Next");
    EXPECT_TRUE(kept->IsAlive());
    EXPECT_FALSE(dropped->IsAlive());
    EXPECT_NE(engine::GameObject::Find("Kept"), nullptr);
}

TEST_F(FrameHookTest, UpdateListenersRunEveryFrameAndGuiListenersNever) {
    auto hook = vela::UpdateBehaviour::Create<Updater>("Updater", true);
    int a = 0, b = 0, gui = 0;
    // Remove needs the same Action that was added, so countA has to be a named variable; the GUI
    // listener is never removed singly and can be a temporary.
    engine::Action<> countA([&] { ++a; }), countB([&] { ++b; });
    hook->onUpdate.Add(countA);
    hook->onUpdate.Add(countB);
    hook->onGUI.Add(engine::Action<>([&] { ++gui; }));
    Frames(2);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    EXPECT_TRUE(hook->onUpdate.Remove(countA));
    Frames(1);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    // Three frames have run by now without raising onGUI, so a listener there sees nothing from
    // stepping frames alone.
    EXPECT_EQ(gui, 0);
    hook->ClearEvents();
    EXPECT_EQ(hook->onUpdate.Count(), 0u);
    EXPECT_EQ(hook->onGUI.Count(), 0u);
    Frames(1);
    EXPECT_EQ(b, 3);
}

TEST_F(FrameHookTest, ADestroyedHookLetsGoOfItsListeners) {
    auto hook = vela::UpdateBehaviour::Create<Updater>("Updater", false);
    // The use count serves as a probe for leaked listeners: one for this variable plus one for the
    // copy in each of the two lambdas makes 3.
    auto service = std::make_shared<int>(0);
    hook->onUpdate.Add(engine::Action<>([service] { ++*service; }));
    hook->onGUI.Add(engine::Action<>([service] {}));
    EXPECT_EQ(service.use_count(), 3);
    // The test still holds hook, so a fall to 1 shows that destruction itself drops the listeners,
    // not the release of the last pointer to the hook.
    engine::Object::Destroy(hook->gameObject());
    Frames(1);
    EXPECT_EQ(service.use_count(), 1);
}

TEST_F(FrameHookTest, AListenerRemovedDuringARaiseIsSkipped) {
    vela::AtomicListenerList<> list;
    std::vector<std::string> journal;
    engine::Action<> second([&] { journal.push_back("second"); });
    engine::Action<> added([&] { journal.push_back("added"); });
    // In the first raise this listener removes second before its turn and adds one that must wait.
    // The second raise calls Add(added) again, yet added appears only once in that raise.
    list.Add(engine::Action<>([&] {
        journal.push_back("first");
        list.Remove(second);
        list.Add(added);
    }));
    list.Add(second);
    list.Raise();
    EXPECT_EQ(journal, (std::vector<std::string>{"first"}));
    list.Raise();
    EXPECT_EQ(journal, (std::vector<std::string>{"first", "first", "added"}));
}

TEST_F(FrameHookTest, ConcurrentRegistrationsAreNotLost) {
    vela::AtomicListenerList<> list;
    constexpr int kThreads = 8, kEach = 100;
    std::vector<std::vector<engine::Action<>>> listeners(kThreads);
    for (auto& mine : listeners)
        for (int i = 0; i < kEach; ++i) mine.push_back(engine::Action<>([] {}));
    // A starting gate: the threads spin until it opens, so their calls overlap instead of running
    // one after another as each thread is created.
    std::atomic<bool> go{false};
    auto run = [&](auto work) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                while (!go) std::this_thread::yield();
                for (auto& l : listeners[t]) work(l);
            });
        go = true;
        for (auto& t : threads) t.join();
        // The gate is closed again only after every thread has joined, ready for the next run.
        go = false;
    };
    run([&](const engine::Action<>& l) { list.Add(l); });
    EXPECT_EQ(list.Count(), static_cast<size_t>(kThreads * kEach));
    // Removing all 800 listeners (8 threads with 100 each) must succeed one by one, so a lost
    // addition would show here as well as in the count.
    run([&](const engine::Action<>& l) { EXPECT_TRUE(list.Remove(l)); });
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(FrameHookTest, SetActiveOnlyWhenChangeNotifiesOnlyOnChange) {
    auto go = engine::GameObject::Create("Panel");
    auto watcher = go->AddComponent<Watcher>();
    ASSERT_EQ(watcher->enables, 1);
    // The counts are running totals. Switching on an active object leaves 1/0, the first switch
    // off gives 1/1, its repeat changes nothing, and switching on again gives 2/1.
    struct Step {
        bool active;
        int enables, disables;
    } steps[] = {{true, 1, 0}, {false, 1, 1}, {false, 1, 1}, {true, 2, 1}, {true, 2, 1}};
    for (auto& s : steps) {
        SCOPED_TRACE(s.active ? "on" : "off");
        vela::SceneObjectExtension::SetActiveOnlyWhenChange(*go, s.active);
        EXPECT_EQ(go->activeSelf(), s.active);
        EXPECT_EQ(watcher->enables, s.enables);
        EXPECT_EQ(watcher->disables, s.disables);
    }
}

TEST_F(FrameHookTest, GetOrAddComponentAddsOnce) {
    auto go = engine::GameObject::Create("Panel");
    auto first = vela::SceneObjectExtension::GetOrAddComponent<Watcher>(*go);
    auto second = vela::SceneObjectExtension::GetOrAddComponent<Watcher>(*go);
    // The transform sits on the same object, so asking through it must find the watcher that is
    // already there.
    auto viaComponent = vela::ComponentExtension::GetOrAddComponent<Watcher>(*go->transform());
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, viaComponent);
    EXPECT_EQ(go->GetComponents<Watcher>().size(), 1u);
}

} // namespace
