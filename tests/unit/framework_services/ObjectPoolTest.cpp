/*
 * Checks that the framework's pools hand back what was returned to them and create something new
 * only when nothing is waiting, and that the ring queue keeps first-in, first-out order. Most pool
 * cases follow one cycle: take an element, change it, release it, take again, then compare
 * identity, callback effects and the three counters. The collection pools are shared by the whole
 * process, so those cases return what they take, while the scene object cases run under an engine
 * fixture that is reset after each test.
 */
#include "framework/core/ClassObjectPool.h"
#include "framework/core/CollectionPools.h"
#include "framework/core/ObjectPool.h"
#include "framework/core/RingQueue.h"
#include "framework/core/SceneObjectPool.h"

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vela::ObjectPool;

struct Counts {
    // In every triple expected below, all equals active plus inactive: releasing an element moves
    // it from active to inactive and leaves all unchanged.
    int32_t all, active, inactive;
    bool operator==(const Counts&) const = default;
};
template <class P>
Counts CountsOf(const P& pool) {
    return {pool.countAll(), pool.countActive(), pool.countInactive()};
}
// GoogleTest finds this overload by argument-dependent lookup and prints the three numbers when a
// comparison fails, not the raw bytes.
void PrintTo(const Counts& c, std::ostream* os) { *os << "{" << c.all << ", " << c.active << ", " << c.inactive << "}"; }

TEST(ObjectPool, CountsAndReuse) {
    int made = 0, taken = 0, returned = 0;
    // Created values are 100, 101 and so on, so a reused element can be told from a new one: the
    // second Get must yield 100 again, not 101.
    ObjectPool<int> pool(engine::Func<int>([&] { return 100 + made++; }),
                         engine::Action<int&>([&](int&) { ++taken; }),
                         engine::Action<int&>([&](int&) { ++returned; }));
    EXPECT_EQ(CountsOf(pool), (Counts{0, 0, 0}));
    int first = pool.Get();
    EXPECT_EQ(CountsOf(pool), (Counts{1, 1, 0}));
    pool.Release(first);
    EXPECT_EQ(CountsOf(pool), (Counts{1, 0, 1}));
    EXPECT_EQ(pool.Get(), first) << "the returned element comes back";
    EXPECT_EQ(made, 1) << "without calling the creation callback";
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(returned, 1);
}

TEST(ObjectPool, LastReturnedIsTakenFirst) {
    int next = 0;
    ObjectPool<int> pool(engine::Func<int>([&] { return next++; }));
    // These are 0, 1 and 2. Released in the order 1, 0, 2, they come back as 2, 0, 1; the pool is
    // then empty, so the next Get creates 3.
    int a = pool.Get(), b = pool.Get(), c = pool.Get();
    pool.Release(b);
    pool.Release(a);
    pool.Release(c);
    EXPECT_EQ(pool.Get(), c);
    EXPECT_EQ(pool.Get(), a);
    EXPECT_EQ(pool.Get(), b);
    EXPECT_EQ(pool.Get(), 3);
}

TEST(ObjectPool, ReleaseCallbackCanResetTheElement) {
    struct Bullet {
        int hits = 0;
    };
    vela::ClassObjectPool<Bullet> pool({}, engine::Action<std::shared_ptr<Bullet>&>(
                                               [](std::shared_ptr<Bullet>& b) { b->hits = 0; }));
    auto bullet = pool.Get();
    bullet->hits = 3;
    pool.Release(bullet);
    auto again = pool.Get();
    EXPECT_EQ(again, bullet);
    EXPECT_EQ(again->hits, 0);
    // again is still taken, so nothing is waiting in the pool and this Get has to create a second
    // element.
    EXPECT_NE(pool.Get(), bullet) << "a new element made with the parameterless constructor";
    EXPECT_EQ(pool.countAll(), 2);
}

// The process-wide collection pools hand out empty collections.
template <class Pool, class Fill>
void ExpectTakenEmpty(Fill fill) {
    // Fill must leave the collection non-empty, or the check for emptiness would prove nothing. c
    // is still held after the release, so its address cannot be given to another collection and
    // the comparison below is a true test of reuse.
    auto c = Pool::Get();
    fill(*c);
    Pool::Release(c);
    auto again = Pool::Get();
    EXPECT_EQ(again, c);
    EXPECT_TRUE(again->empty());
    Pool::Release(again);
}

TEST(CollectionPools, ReturnedCollectionsComeBackEmpty) {
    {
        SCOPED_TRACE("ListPool");
        ExpectTakenEmpty<vela::ListPool<int>>([](std::vector<int>& v) { v = {1, 2, 3}; });
    }
    {
        SCOPED_TRACE("DictionaryPool");
        ExpectTakenEmpty<vela::DictionaryPool<std::string, int>>(
            [](std::unordered_map<std::string, int>& m) { m["a"] = 1; });
    }
    {
        SCOPED_TRACE("HashSetPool");
        ExpectTakenEmpty<vela::HashSetPool<int>>([](std::unordered_set<int>& s) { s.insert(5); });
    }
    EXPECT_THROW(vela::ListPool<int>::Release(nullptr), engine::ArgumentNullException);
}

TEST(CollectionPools, EachElementTypeHasItsOwnPool) {
    auto ints = vela::ListPool<int>::Get();
    vela::ListPool<int>::Release(ints);
    auto strings = vela::ListPool<std::string>::Get();
    // ints keeps its list alive, so different addresses really mean different lists; the casts are
    // needed because the two pointer types cannot be compared directly.
    EXPECT_NE(static_cast<void*>(strings.get()), static_cast<void*>(ints.get()));
    vela::ListPool<std::string>::Release(strings);
}

class SceneObjectPoolTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Engine::Instance().UseManualClock(); }
    void TearDown() override { engine::Engine::Instance().Reset(); }
    vela::SceneObjectPool::Instantiator Maker() {
        // The lambda holds this and counts in made, giving Cell0, Cell1 and so on; the fixture
        // must therefore outlive a pool built with it.
        return vela::SceneObjectPool::Instantiator(
            [this] { return engine::GameObject::Create("Cell" + std::to_string(made++)); });
    }
    int made = 0;
};

TEST_F(SceneObjectPoolTest, PreloadCountsTheObjectAsTakenUntilReturned) {
    std::vector<std::string> prepared;
    using Object = std::shared_ptr<engine::GameObject>;
    vela::SceneObjectPool pool(Maker(),
                               vela::SceneObjectPool::ObjectCallback([&](Object& go) { prepared.push_back(go->name()); }),
                               vela::SceneObjectPool::ObjectCallback([](Object& go) { go->SetActive(true); }),
                               vela::SceneObjectPool::ObjectCallback([](Object& go) { go->SetActive(false); }));
    Object preloaded;
    // The callback is how the test gets hold of the preloaded object, which it must release itself
    // before Get can hand it out.
    pool.Preload(vela::SceneObjectPool::ObjectCallback([&](Object& go) { preloaded = go; }));
    ASSERT_NE(preloaded, nullptr);
    EXPECT_EQ(CountsOf(pool), (Counts{1, 1, 0}));
    EXPECT_EQ(prepared, (std::vector<std::string>{"Cell0"})) << "the after-create callback ran for the preload";

    pool.Release(preloaded);
    EXPECT_EQ(CountsOf(pool), (Counts{1, 0, 1}));
    EXPECT_FALSE(preloaded->activeSelf());
    auto taken = pool.Get();
    EXPECT_EQ(taken, preloaded);
    EXPECT_TRUE(taken->activeSelf());
    // Cell0 is taken again at this point, so the pool must create another object, and the
    // after-create callback runs for it too.
    auto second = pool.Get();
    EXPECT_EQ(second->name(), "Cell1");
    EXPECT_EQ(prepared, (std::vector<std::string>{"Cell0", "Cell1"}));
    EXPECT_EQ(CountsOf(pool), (Counts{2, 2, 0}));
}

TEST_F(SceneObjectPoolTest, ClonesOfATemplateObjectWithAndWithoutAnAfterCreateCallback) {
    using Object = std::shared_ptr<engine::GameObject>;
    auto templateGo = engine::GameObject::Create("Spark");
    engine::GameObject::Create("Glow")->transform()->SetParent(templateGo->transform());
    std::vector<std::string> prepared;
    vela::SceneObjectPool::ObjectCallback onAfterCreate([&](Object& go) { prepared.push_back(go->name()); });
    vela::SceneObjectPool::ObjectCallback hide([](Object& go) { go->SetActive(false); });
    // Both pools share the template and the hide callback; the four-argument form takes the
    // after-create callback ahead of the other two.
    vela::SceneObjectPool plain(templateGo, {}, hide);
    vela::SceneObjectPool prepping(templateGo, onAfterCreate, {}, hide);
    for (vela::SceneObjectPool* pool : {&plain, &prepping}) {
        SCOPED_TRACE(pool == &plain ? "without after-create" : "with after-create");
        // Both pools are checked against this one list, so it is emptied to make the count below
        // belong to the current pool.
        prepared.clear();
        Object a = pool->Get();
        ASSERT_NE(a, nullptr);
        EXPECT_NE(a, templateGo);
        EXPECT_EQ(a->name(), "Spark(Clone)");
        EXPECT_EQ(a->transform()->childCount(), 1) << "the tree under the template is cloned too";
        pool->Release(a);
        EXPECT_EQ(pool->Get(), a) << "reused, not cloned again";
        // a has just been taken again, so this call clones a second object, which is why two
        // objects and two after-create calls are expected.
        EXPECT_NE(pool->Get(), a);
        EXPECT_EQ(CountsOf(*pool), (Counts{2, 2, 0}));
        EXPECT_EQ(prepared.size(), pool == &plain ? 0u : 2u) << "once per new object";
    }
    EXPECT_THROW(vela::SceneObjectPool{Object{}}, engine::ArgumentNullException);
}

TEST(RingQueue, KeepsOrderAcrossWrapsAndGrowth) {
    vela::RingQueue<int> q;
    int in = 0, out = 0;
    // Interleave pushes and pops so that the ring wraps, then grows while wrapped.
    for (int round = 0; round < 5; ++round) {
        // The rounds push 13, 20, 27, 34 and 41 values, 135 in all, and pop 9 each, 45 in all, so
        // 90 remain with 45 at the front.
        for (int i = 0; i < 13 + round * 7; ++i) q.push_back(in++);
        for (int i = 0; i < 9; ++i) {
            ASSERT_EQ(q.front(), out++);
            q.pop_front();
        }
    }
    ASSERT_EQ(q.size(), static_cast<size_t>(in - out));
    // Index 0 is the front of the queue, wherever that element lies in the ring's storage.
    for (size_t i = 0; i < q.size(); ++i) EXPECT_EQ(q[i], out + static_cast<int>(i));
    q.clear();
    EXPECT_TRUE(q.empty());
    q.push_back(42);
    EXPECT_EQ(q.front(), 42);
}

} // namespace
