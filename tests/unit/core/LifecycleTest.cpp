/*
 * Checks when components get their hooks, and what happens when those hooks change the scene while
 * the engine is still walking it. Recorder components write tagged hook names to a journal that
 * the fixture owns, and a test takes the journal after each step and compares it with the exact
 * expected order. Walker adds one-shot actions to the hooks, and Tree builds the small hierarchy
 * on which the re-entrant cases run. The journal has to be emptied after the setup of a case,
 * since building objects already triggers hooks. The remaining tests cover lookups, parenting,
 * scene changes and a hook that throws.
 */
#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

using engine::Engine;
using engine::GameObject;

// Null outside a test. Note then does nothing, so a component that gets a hook outside a test does
// no harm.
std::vector<std::string>* g_journal = nullptr;

class Recorder : public engine::Behaviour {
public:
    // Can be set only after AddComponent has returned. On an active object Awake and OnEnable have
    // run by then, so they are recorded under the default "r".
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
        // The hooks that the reset may trigger still write to the journal, so the pointer is
        // cleared after it.
        Engine::Instance().Reset();
        g_journal = nullptr;
    }
    // Leaves the journal empty, so each check sees only what happened since the one before.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }
    // Ends every scene object at once, between the cases of a table.
    void DestroyAll() {
        // A copy of the list, because destroying a root changes the engine's own list during the
        // loop.
        auto roots = Engine::Instance().rootObjects();
        for (auto& go : roots) engine::Object::DestroyImmediate(go);
        // Drops the notes of the destruction itself, so they do not turn up in the next case.
        Take();
    }
    std::vector<std::string> journal;
};

TEST_F(LifecycleTest, HooksRunInTheDocumentedOrder) {
    auto go = GameObject::Create("A");
    auto r = go->AddComponent<Recorder>();
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    // Two frames show that Start comes once, before the first Update, while Update and LateUpdate
    // come in both.
    Engine::Instance().RunFrames(2);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate", "r.Update", "r.LateUpdate"}));
    // The object counts as dead from this call on, although the pointers here still hold it and
    // its last hooks have not run.
    engine::Object::Destroy(go);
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
    // The child is active itself but its parent is not, so even Awake has to wait.
    auto r = child->AddComponent<Recorder>();
    EXPECT_TRUE(Take().empty());

    // The steps are one sequence: each starts from the state the last one left, so they cannot be
    // reordered or run alone. A hook is expected only when the effective state changes, which
    // takes the object's own flag, all its parents and the enabled flag of the component together.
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
        // An empty list is a check too: it shows that a flag changed without any hook being
        // called.
        EXPECT_EQ(Take(), s.expected);
    }
}

TEST_F(LifecycleTest, StartWaitsForTheFirstEnabledFrame) {
    auto go = GameObject::Create("A");
    auto r = go->AddComponent<Recorder>();
    r->SetEnabled(false);
    // Drops Awake, OnEnable and the OnDisable caused by switching the component off.
    Take();
    Engine::Instance().RunFrames(1);
    EXPECT_TRUE(Take().empty());
    r->SetEnabled(true);
    Engine::Instance().RunFrames(1);
    // OnEnable comes from SetEnabled, before the frame. The other three come from the frame, with
    // Start delayed until the first one that finds the component enabled.
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, HierarchyAndLookups) {
    auto root = GameObject::Create("Root");
    auto a = GameObject::Create("A");
    auto b = GameObject::Create("B");
    a->transform()->SetParent(root->transform());
    b->transform()->SetParent(root->transform());
    EXPECT_EQ(root->transform()->childCount(), 2);
    // Moves B from index 1 to 0 and so pushes A to 1.
    b->transform()->SetAsFirstSibling();
    EXPECT_EQ(b->transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
    auto rb = b->AddComponent<Recorder>();
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), rb);
    // The search begins at the object itself, so B's own transform is found before that of its
    // parent.
    EXPECT_EQ(b->GetComponentInParent<engine::Transform>(), b->transform());
    EXPECT_EQ(GameObject::Find("Root/B"), b);
    EXPECT_EQ(GameObject::Find("B"), b);
    // Switching B off hides it from Find and from the plain component search. Only the search that
    // is passed `true` still sees it.
    b->SetActive(false);
    EXPECT_EQ(GameObject::Find("B"), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), rb);
    // A is a child of Root, so this move would close a cycle in the hierarchy. It is refused with
    // an exception.
    EXPECT_THROW(root->transform()->SetParent(a->transform()), engine::InvalidOperationException);
}

TEST_F(LifecycleTest, SetParentKeepsWorldPositionWhenAsked) {
    auto p = GameObject::Create("P");
    p->transform()->SetLocalPosition({10, 20, 0});
    p->transform()->SetLocalScale({2, 2, 1});
    auto c = GameObject::Create("C");
    c->transform()->SetLocalPosition({14, 24, 0});
    c->transform()->SetParent(p->transform(), true);
    // Keeping the world position means solving for the local one: (14 - 10) / 2 = 2 and (24 - 20)
    // / 2 = 2, with the parent's offset and scale taken out.
    EXPECT_EQ(c->transform()->localPosition(), (engine::Vector3{2, 2, 0}));
    EXPECT_EQ(c->transform()->position(), (engine::Vector3{14, 24, 0}));
    auto d = GameObject::Create("D");
    d->transform()->SetLocalPosition({1, 1, 0});
    d->transform()->SetParent(p->transform(), false);
    // Without it the local position stays (1, 1, 0) and the world position follows from the
    // parent: 10 + 1 * 2 = 12 and 20 + 1 * 2 = 22.
    EXPECT_EQ(d->transform()->position(), (engine::Vector3{12, 22, 0}));
}

TEST_F(LifecycleTest, SceneChangeKeepsOnlySurvivors) {
    auto keep = GameObject::Create("Keep");
    keep->SetSurvivesSceneChange(true);
    auto drop = GameObject::Create("Drop");
    auto dropChild = GameObject::Create("DropChild");
    // The child is not marked as surviving and goes down together with its parent.
    dropChild->transform()->SetParent(drop->transform());
    int built = 0;
    engine::SceneManager::RegisterScene("Next", [&] { ++built; GameObject::Create("Fresh"); });
    engine::SceneManager::LoadScene("Next");
    // Called outside a frame, LoadScene builds the scene before it returns; no frame is run here.
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(keep->IsAlive());
    EXPECT_FALSE(drop->IsAlive());
    EXPECT_FALSE(dropChild->IsAlive());
    EXPECT_NE(GameObject::Find("Fresh"), nullptr);
    EXPECT_THROW(engine::SceneManager::LoadScene("Nope"), engine::ArgumentException);
}

// A recorder whose hooks can act on the scene, and that notes the transform
// notifications too.
class Walker : public Recorder {
public:
    std::function<void()> whenEnabled, whenDisabled, whenParentChanged, whenChildrenChanged;

protected:
    void OnEnable() override {
        // The note is written before the action, so the journal shows the hook first and then
        // whatever the action caused.
        Note("OnEnable");
        Fire(whenEnabled);
    }
    void OnDisable() override {
        Note("OnDisable");
        Fire(whenDisabled);
    }
    void OnTransformParentChanged() override {
        Note("parent");
        Fire(whenParentChanged);
    }
    void OnTransformChildrenChanged() override {
        Note("children");
        Fire(whenChildrenChanged);
    }

private:
    // Each action runs once: the tests look at one re-entrant step.
    static void Fire(std::function<void()>& f) {
        // The member is emptied before the call, so the same hook arriving again from within the
        // action finds nothing to run. The function itself lives on in the temporary until the
        // call ends.
        if (f) std::exchange(f, nullptr)();
    }
};

// P{p} with children A{a} (which has a child D{d}), B{b} and C{c}.
struct Tree {
    // Capitals are the objects and small letters their walkers. The pointers keep both reachable
    // after a case has destroyed some of them, so the checks can still ask for their state.
    std::shared_ptr<GameObject> P, A, B, C, D;
    std::shared_ptr<Walker> p, a, b, c, d;
    Tree() {
        auto make = [](const char* name, const char* tag, std::shared_ptr<Walker>& w) {
            auto go = GameObject::Create(name);
            w = go->AddComponent<Walker>();
            w->tag = tag;
            return go;
        };
        P = make("P", "p", p);
        A = make("A", "a", a);
        B = make("B", "b", b);
        C = make("C", "c", c);
        D = make("D", "d", d);
        // The order here fixes the order of the siblings and with it that of the walks.
        // Undisturbed, an activation of P goes depth first: p, a, d, b, c.
        for (auto& child : {A, B, C}) child->transform()->SetParent(P->transform());
        D->transform()->SetParent(A->transform());
    }
};

TEST_F(LifecycleTest, HooksThatChangeTheHierarchyDuringAnActivationWalk) {
    struct Case {
        const char* what;
        std::function<void(Tree&)> arrange; // hooks and starting state
        std::function<void(Tree&)> act;
        std::vector<std::string> expected;
        std::function<void(Tree&)> check;
    } cases[] = {
        {"a child's OnDisable deactivates the next sibling",
         [](Tree& t) { t.a->whenDisabled = [&t] { t.B->SetActive(false); }; },
         [](Tree& t) { t.P->SetActive(false); },
         {"p.OnDisable", "a.OnDisable", "b.OnDisable", "d.OnDisable", "c.OnDisable"},
         [](Tree& t) {
             // C was switched off only through P and comes back with it. B had its own flag
             // cleared by the hook, so it stays off.
             t.P->SetActive(true);
             EXPECT_TRUE(t.c->isActiveAndEnabled());
             EXPECT_FALSE(t.B->activeSelf());
             EXPECT_FALSE(t.b->isActiveAndEnabled());
         }},
        {"a child's OnDisable activates the parent again",
         [](Tree& t) { t.a->whenDisabled = [&t] { t.P->SetActive(true); }; },
         [](Tree& t) { t.P->SetActive(false); },
         {"p.OnDisable", "a.OnDisable", "p.OnEnable", "a.OnEnable"},
         [](Tree& t) {
             // P was switched on again before the walk had reached d, b and c. They never heard
             // that they were off, so they get neither hook, and the interrupted walk must not
             // disable them afterwards.
             for (auto& w : {t.p, t.a, t.b, t.c, t.d}) EXPECT_TRUE(w->isActiveAndEnabled()) << w->tag;
         }},
        {"a child's OnEnable activates an inactive sibling",
         [](Tree& t) {
             // B needs its own flag off, or the walk from P would enable it without the hook. The
             // hook gets to it first, so b comes before d, and the walk does not enable it a
             // second time.
             t.B->SetActive(false);
             t.P->SetActive(false);
             t.a->whenEnabled = [&t] { t.B->SetActive(true); };
         },
         [](Tree& t) { t.P->SetActive(true); },
         {"p.OnEnable", "a.OnEnable", "b.OnEnable", "d.OnEnable", "c.OnEnable"},
         [](Tree& t) { EXPECT_TRUE(t.b->isActiveAndEnabled()); }},
        {"OnEnable activates an inactive child of its own object",
         [](Tree& t) {
             // Both the hook and the walk that continues after it reach D, yet d.OnEnable is
             // expected once.
             t.D->SetActive(false);
             t.A->SetActive(false);
             t.a->whenEnabled = [&t] { t.D->SetActive(true); };
         },
         [](Tree& t) { t.A->SetActive(true); },
         {"a.OnEnable", "d.OnEnable"},
         [](Tree& t) { EXPECT_TRUE(t.d->isActiveAndEnabled()); }},
        {"OnEnable deactivates its own object",
         [](Tree& t) {
             t.A->SetActive(false);
             // The inner deactivation runs to its end inside the outer activation. The outer walk
             // has to notice that A is off again and stop before D.
             t.a->whenEnabled = [&t] { t.A->SetActive(false); };
         },
         [](Tree& t) { t.A->SetActive(true); },
         {"a.OnEnable", "a.OnDisable"},
         [](Tree& t) {
             // The d walker appears nowhere in the expected list: it was not enabled, so there is
             // nothing to disable.
             EXPECT_FALSE(t.A->activeInHierarchy());
             EXPECT_FALSE(t.D->activeInHierarchy());
             EXPECT_FALSE(t.d->isActiveAndEnabled());
         }},
        {"OnEnable adds a component and deactivates its own object",
         [](Tree& t) {
             t.A->SetActive(false);
             t.a->whenEnabled = [&t] {
                 // A is already active here, so the new walker wakes inside AddComponent and its
                 // first two notes carry "r". The tag is changed before the deactivation, which is
                 // why the last note reads "n.OnDisable".
                 t.A->AddComponent<Walker>()->tag = "n";
                 t.A->SetActive(false);
             };
         },
         [](Tree& t) { t.A->SetActive(true); },
         {"a.OnEnable", "r.Awake", "r.OnEnable", "a.OnDisable", "n.OnDisable"},
         [](Tree& t) { EXPECT_FALSE(t.A->activeInHierarchy()); }},
        {"OnEnable adds a component to its own object: it wakes once",
         [](Tree& t) {
             // Switched off before the hook is set, so the activation of P in the step under test
             // is what fires it.
             t.P->SetActive(false);
             t.a->whenEnabled = [&t] { t.A->AddComponent<Walker>()->tag = "n"; };
         },
         [](Tree& t) { t.P->SetActive(true); },
         // The tag is set after AddComponent, so the new walker's first hooks carry the default tag.
         {"p.OnEnable", "a.OnEnable", "r.Awake", "r.OnEnable", "d.OnEnable", "b.OnEnable", "c.OnEnable"},
         [](Tree& t) { EXPECT_EQ(t.A->GetComponents<Walker>().size(), 2u); }},
        {"OnDisable destroys a later component at once",
         [](Tree& t) {
             auto later = t.A->AddComponent<Walker>();
             later->tag = "l";
             // The later component gets its OnDisable from the destruction. The walk goes on to d
             // and must pass over the destroyed one without telling it again.
             t.a->whenDisabled = [later] { engine::Object::DestroyImmediate(later); };
         },
         [](Tree& t) { t.A->SetActive(false); },
         {"a.OnDisable", "l.OnDisable", "l.OnDestroy", "d.OnDisable"},
         [](Tree& t) { EXPECT_EQ(t.A->GetComponents<Walker>().size(), 1u); }},
        {"OnDisable destroys a later sibling at once",
         [](Tree& t) { t.a->whenDisabled = [&t] { engine::Object::DestroyImmediate(t.B); }; },
         [](Tree& t) { t.P->SetActive(false); },
         {"p.OnDisable", "a.OnDisable", "b.OnDisable", "b.OnDestroy", "d.OnDisable", "c.OnDisable"},
         [](Tree& t) { EXPECT_EQ(t.P->transform()->childCount(), 2); }},
        {"OnDisable moves a later sibling out to the scene: it stays active",
         [](Tree& t) { t.a->whenDisabled = [&t] { t.B->transform()->SetParent(nullptr); }; },
         [](Tree& t) { t.P->SetActive(false); },
         {"p.OnDisable", "a.OnDisable", "b.parent", "p.children", "d.OnDisable", "c.OnDisable"},
         [](Tree& t) {
             // B was not told of the deactivation before it left P, and at the scene root nothing
             // inactive is above it. So it gets the parent notification and no OnDisable at all.
             EXPECT_TRUE(t.B->activeInHierarchy());
             EXPECT_TRUE(t.b->isActiveAndEnabled());
         }},
        {"OnDisable moves a later sibling under an active object",
         [](Tree& t) {
             // Made before the act and held by the hook. It is an active root, so moving C under
             // it keeps c enabled throughout.
             auto other = GameObject::Create("Other");
             t.a->whenDisabled = [&t, other] { t.C->transform()->SetParent(other->transform()); };
         },
         [](Tree& t) { t.P->SetActive(false); },
         {"p.OnDisable", "a.OnDisable", "c.parent", "p.children", "d.OnDisable", "b.OnDisable"},
         [](Tree& t) { EXPECT_TRUE(t.c->isActiveAndEnabled()); }},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case gets a new tree, as the one-shot actions and the changed hierarchy cannot be
        // used again.
        Tree t;
        k.arrange(t);
        // Building the tree and arranging the case have already called hooks; only those from the
        // act are to be compared.
        Take();
        k.act(t);
        EXPECT_EQ(Take(), k.expected);
        // Comes after the comparison, because a check may switch objects itself and so write more
        // notes. DestroyAll throws those away.
        k.check(t);
        DestroyAll();
    }
}

TEST_F(LifecycleTest, HooksThatChangeTheHierarchyDuringATransformNotification) {
    struct Case {
        const char* what;
        std::function<void(Tree&)> arrange;
        std::function<void(Tree&)> act;
        std::vector<std::string> expected;
    } cases[] = {
        {"OnTransformParentChanged adds a component and moves its object again",
         [](Tree& t) {
             auto later = t.A->AddComponent<Walker>();
             later->tag = "l";
             t.a->whenParentChanged = [&t] {
                 t.A->AddComponent<Walker>()->tag = "n";
                 // A second move inside the notification of the first. It is carried out and
                 // announced in full, to the new component as well, before the first goes on. That
                 // one then tells l and d, which it had not reached, and the parents of its own
                 // move, P and B. It leaves out n, which did not exist when it began.
                 t.A->transform()->SetParent(t.C->transform());
             };
         },
         [](Tree& t) { t.A->transform()->SetParent(t.B->transform()); },
         {"a.parent", "r.Awake", "r.OnEnable",                                                    // the hook
          "a.parent", "l.parent", "n.parent", "d.parent", "b.children", "c.children",            // the move to C
          "l.parent", "d.parent", "p.children", "b.children"}},                                  // the move to B, resumed
        {"OnTransformChildrenChanged adds a component: it is told from the next change on",
         [](Tree& t) {
             // The component is added while the notification is running, so the first change
             // reaches only p. It takes a second change to show that the new one is told as well.
             t.p->whenChildrenChanged = [&t] { t.P->AddComponent<Walker>()->tag = "n"; };
         },
         [](Tree& t) {
             // Turns the order A, B, C into C, A, B. The later call moves C back from index 0 to
             // 2, so both calls are real changes.
             t.C->transform()->SetAsFirstSibling();
             for (auto& w : t.P->GetComponents<Walker>())
                 if (w != t.p) w->tag = "n";
             t.C->transform()->SetAsLastSibling();
         },
         {"p.children", "r.Awake", "r.OnEnable", "p.children", "n.children"}},
        {"OnTransformChildrenChanged destroys a later component at once",
         [](Tree& t) {
             auto later = t.P->AddComponent<Walker>();
             later->tag = "l";
             // The later component would have been next to hear of the change. It gets its two
             // final hooks and no "l.children".
             t.p->whenChildrenChanged = [later] { engine::Object::DestroyImmediate(later); };
         },
         [](Tree& t) { t.C->transform()->SetAsFirstSibling(); },
         {"p.children", "l.OnDisable", "l.OnDestroy"}},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.what);
        Tree t;
        k.arrange(t);
        Take();
        k.act(t);
        EXPECT_EQ(Take(), k.expected);
        // Also removes objects that a hook moved or extended, so each case starts with an empty
        // scene and journal.
        DestroyAll();
    }
}

TEST_F(LifecycleTest, ThrowingHookIsLoggedAndTheFrameGoesOn) {
    struct Bad : engine::Behaviour {
        void Update() override { throw std::runtime_error("boom"); }
    };
    // Created before the good one, so that the recorder's hooks in the same frame show that the
    // walk went on after the exception.
    GameObject::Create("Bad")->AddComponent<Bad>();
    auto r = GameObject::Create("Good")->AddComponent<Recorder>();
    // Has to exist before the frame runs, since the exception does not reach the test and is
    // visible only in the log.
    engine::LogCapture log;
    // Drops Awake and OnEnable from the creation, leaving just the notes of the frame.
    Take();
    Engine::Instance().RunFrames(1);
    EXPECT_TRUE(log.Contains(engine::LogType::Exception, "boom"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate"}));
}

} // namespace
