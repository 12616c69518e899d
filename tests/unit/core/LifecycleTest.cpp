/*
 * Checks when the engine calls a component's hooks as objects are created, activated, disabled,
 * moved to another parent and destroyed. Recorder components append "tag.hook" entries to the
 * fixture's journal, and Take returns the entries since the last call and empties it. Awake,
 * OnEnable and OnDisable follow a change of state directly, while Start and the updates need
 * RunFrames. Other tests cover lookups, transforms, scene changes and a hook that throws.
 */
#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"

#include <gtest/gtest.h>

namespace {

using engine::Engine;
using engine::GameObject;

// Null outside a test. Recorder::Note checks for that and drops the entry.
std::vector<std::string>* g_journal = nullptr;

class Recorder : public engine::Behaviour {
public:
    std::string tag = "r";

protected:
    void Note(const char* hook) { if (g_journal) g_journal->push_back(tag + "." + hook); }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_journal = &journal;
        Engine::Instance().UseManualClock();
    }
    void TearDown() override {
        // Reset runs while g_journal still points at the journal, which outlives it as a member of
        // the fixture.
        Engine::Instance().Reset();
        g_journal = nullptr;
    }
    // Leaves the journal empty, so each comparison covers only what happened since the previous
    // one. Calling it without using the result discards the setup's entries.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }
    std::vector<std::string> journal;
};

TEST_F(LifecycleTest, HooksRunInTheDocumentedOrder) {
    auto go = GameObject::Create("A");
    auto r = go->AddComponent<Recorder>();
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    Engine::Instance().RunFrames(2);
    // Start comes once, just before the first Update, so two frames give five entries and not six.
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate", "r.Update", "r.LateUpdate"}));
    engine::Object::Destroy(go);
    // Both the object and its component count as dead as soon as Destroy is called, although their
    // hooks have not run yet.
    EXPECT_FALSE(go->IsAlive());
    EXPECT_FALSE(r->IsAlive());
    EXPECT_TRUE(Take().empty()) << "destruction finishes at the end of the frame";
    Engine::Instance().RunFrames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnDisable", "r.OnDestroy"}));
    EXPECT_EQ(GameObject::Find("A"), nullptr);
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeAndActivationNotifiesOnlyOnChange) {
    auto parent = GameObject::Create("P");
    auto child = GameObject::Create("C");
    child->transform()->SetParent(parent->transform());
    parent->SetActive(false);
    // The child's own flag is still on, but its parent is off, so the object is inactive in the
    // hierarchy and Awake is held back.
    auto r = child->AddComponent<Recorder>();
    EXPECT_TRUE(Take().empty());

    // Each step starts from the state the previous one left, so their order matters. OnEnable and
    // OnDisable fire only when the combined state changes: parent active, child active and
    // behaviour enabled. Turning the parent on while the child is off therefore gives nothing, and
    // turning the child on next gives Awake and OnEnable.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> expected;
    } steps[] = {
        {"child off while parent off: no change", [&] { child->SetActive(false); }, {}},
        {"parent on, child still off", [&] { parent->SetActive(true); }, {}},
        {"child on: first activation", [&] { child->SetActive(true); }, {"r.Awake", "r.OnEnable"}},
        {"parent off disables the child", [&] { parent->SetActive(false); }, {"r.OnDisable"}},
        {"child off under an inactive parent: no change", [&] { child->SetActive(false); }, {}},
        {"child on under an inactive parent: no change", [&] { child->SetActive(true); }, {}},
        {"parent on enables again, no second Awake", [&] { parent->SetActive(true); }, {"r.OnEnable"}},
        {"disabling the behaviour", [&] { r->SetEnabled(false); }, {"r.OnDisable"}},
        {"deactivating with the behaviour off", [&] { parent->SetActive(false); }, {}},
        {"enabling under an inactive parent", [&] { r->SetEnabled(true); }, {}},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(Take(), s.expected);
    }
}

TEST_F(LifecycleTest, StartWaitsForTheFirstEnabledFrame) {
    auto go = GameObject::Create("A");
    auto r = go->AddComponent<Recorder>();
    r->SetEnabled(false);
    // Drops the entries made by adding and then disabling the component.
    Take();
    Engine::Instance().RunFrames(1);
    EXPECT_TRUE(Take().empty());
    // OnEnable fires here, before the frame. Start was skipped in the disabled frame and is made
    // up in the next one.
    r->SetEnabled(true);
    Engine::Instance().RunFrames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, HierarchyAndLookups) {
    auto root = GameObject::Create("Root");
    auto a = GameObject::Create("A");
    auto b = GameObject::Create("B");
    a->transform()->SetParent(root->transform());
    b->transform()->SetParent(root->transform());
    EXPECT_EQ(root->transform()->childCount(), 2);
    // b was attached second, at index 1. Moving it to 0 pushes a to 1.
    b->transform()->SetAsFirstSibling();
    EXPECT_EQ(b->transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
    auto rb = b->AddComponent<Recorder>();
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), rb);
    // The search begins at the object itself, so b's own transform is found before the root's.
    EXPECT_EQ(b->GetComponentInParent<engine::Transform>(), b->transform());
    EXPECT_EQ(GameObject::Find("Root/B"), b);
    EXPECT_EQ(GameObject::Find("B"), b);
    // Lookups skip inactive objects. Only GetComponentInChildren with true still finds the
    // recorder.
    b->SetActive(false);
    EXPECT_EQ(GameObject::Find("B"), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), rb);
    // a is a child of root, so this would close a loop in the hierarchy.
    EXPECT_THROW(root->transform()->SetParent(a->transform()), engine::InvalidOperationException);
}

TEST_F(LifecycleTest, SetParentKeepsWorldPositionWhenAsked) {
    auto p = GameObject::Create("P");
    p->transform()->SetLocalPosition({10, 20, 0});
    p->transform()->SetLocalScale({2, 2, 1});
    auto c = GameObject::Create("C");
    c->transform()->SetLocalPosition({14, 24, 0});
    c->transform()->SetParent(p->transform(), true);
    // The local position is solved from the world one: (14 - 10) / 2 = 2 and (24 - 20) / 2 = 2.
    EXPECT_EQ(c->transform()->localPosition(), (engine::Vector3{2, 2, 0}));
    EXPECT_EQ(c->transform()->position(), (engine::Vector3{14, 24, 0}));
    auto d = GameObject::Create("D");
    d->transform()->SetLocalPosition({1, 1, 0});
    d->transform()->SetParent(p->transform(), false);
    // With false the local position stays (1, 1) and the world one moves: 10 + 2 * 1 = 12 and 20 +
    // 2 * 1 = 22.
    EXPECT_EQ(d->transform()->position(), (engine::Vector3{12, 22, 0}));
}

TEST_F(LifecycleTest, SceneChangeKeepsOnlySurvivors) {
    auto keep = GameObject::Create("Keep");
    keep->SetSurvivesSceneChange(true);
    auto drop = GameObject::Create("Drop");
    auto dropChild = GameObject::Create("DropChild");
    // The child is not marked to survive and must go together with its parent.
    dropChild->transform()->SetParent(drop->transform());
    int built = 0;
    engine::SceneManager::RegisterScene("Next", [&] { ++built; GameObject::Create("Fresh"); });
    engine::SceneManager::LoadScene("Next");
    // The scene's builder runs inside LoadScene, so no frame is needed before these checks.
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(keep->IsAlive());
    EXPECT_FALSE(drop->IsAlive());
    EXPECT_FALSE(dropChild->IsAlive());
    EXPECT_NE(GameObject::Find("Fresh"), nullptr);
    EXPECT_THROW(engine::SceneManager::LoadScene("Nope"), engine::ArgumentException);
}

TEST_F(LifecycleTest, ThrowingHookIsLoggedAndTheFrameGoesOn) {
    struct Bad : engine::Behaviour {
        void Update() override { throw std::runtime_error("boom"); }
    };
    // Created before the good object, so an exception that ended the update pass would cost the
    // recorder its Update entry.
    GameObject::Create("Bad")->AddComponent<Bad>();
    auto r = GameObject::Create("Good")->AddComponent<Recorder>();
    engine::LogCapture log;
    Take();
    Engine::Instance().RunFrames(1);
    // A hook's exception is logged with type Exception, while one that escapes a frame task is
    // logged as Error.
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "boom"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate"}));
}

} // namespace
