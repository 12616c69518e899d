/*
 * Tests a cache that does not keep its values alive, and in particular when it drops the entries
 * of dead ones. Insertions are counted, and reaching the neatening count triggers a sweep that
 * restarts the counting. Until then a dead entry still occupies its key and counts as an entry,
 * though TryGet returns null for it. The tests control lifetimes through their own shared
 * pointers, so where a pointer is released matters as much as the calls.
 */
#include "framework/assets/WeakCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Value {
    int id = 0;
};
using Cache = vela::WeakCache<std::string, Value>;

TEST(WeakCache, HoldsValuesOnlyWhileOthersDo) {
    Cache cache(100);
    auto held = std::make_shared<Value>(Value{1});
    cache.Add("held", held);
    cache.Add("released", std::make_shared<Value>(Value{2}));

    EXPECT_EQ(cache.TryGet("held"), held);
    EXPECT_EQ(cache.TryGet("released"), nullptr);
    EXPECT_EQ(cache.TryGet("never added"), nullptr);
    EXPECT_TRUE(cache.ContainsKey("released")) << "a dead entry stays until the next sweep";
    EXPECT_EQ(cache.Count(), 2);

    held.reset();
    EXPECT_EQ(cache.TryGet("held"), nullptr);
}

TEST(WeakCache, AddReplacesTheEntry) {
    Cache cache(100);
    auto first = std::make_shared<Value>(Value{1});
    auto second = std::make_shared<Value>(Value{2});
    cache.Add("k", first);
    cache.Add("k", second);
    EXPECT_EQ(cache.TryGet("k"), second);
    EXPECT_EQ(cache.Count(), 1);
}

// Steps: 'd' adds a value that is released right after its insertion, 'l'
// adds a value that stays alive, 'r' removes the last live key. The first
// dead key must be gone exactly when a sweep ran after its value died.
TEST(WeakCache, SweepsDeadEntriesEveryNeatenCountInsertions) {
    struct Case {
        const char* name;
        int neatenCount;
        const char* steps;
        bool deadSwept;
    };
    // Traced for "dlrl" with count 3: the insertions reach 2, the removal takes that to 1, and the
    // last insertion makes it 2, so no sweep runs. For "ldll" with count 2, the sweep at "d" finds
    // its value still alive; two more insertions bring the next sweep, which removes it.
    const Case cases[] = {
        {"one short of the count keeps the dead entry", 3, "dl", false},
        {"the count-th insertion sweeps", 3, "dll", true},
        {"a removal takes back one insertion", 3, "dlrl", false},
        {"so the sweep comes one insertion later", 3, "dlrll", true},
        {"a value alive at its own insertion survives that sweep", 1, "d", false},
        {"count 1 sweeps on the next insertion", 1, "dl", true},
        {"the sweep after the dead one is the next multiple", 2, "ldl", false},
        {"and then it goes", 2, "ldll", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cache cache(c.neatenCount);
        std::vector<std::shared_ptr<Value>> alive;
        std::vector<std::string> liveKeys;
        std::string firstDead;
        int n = 0;
        for (const char* p = c.steps; *p; ++p) {
            // The running number keeps keys distinct: "dll" gives d1, l2 and l3. It also counts
            // removals, so it is a step number rather than an insertion number.
            std::string key = std::string(1, *p) + std::to_string(++n);
            if (*p == 'd') {
                if (firstDead.empty()) firstDead = key;
                // The temporary pointer lives until the end of this statement, so a sweep inside
                // this very Add still sees a living value.
                cache.Add(key, std::make_shared<Value>());
            } else if (*p == 'l') {
                alive.push_back(std::make_shared<Value>());
                cache.Add(key, alive.back());
                liveKeys.push_back(key);
            } else {
                // A script needs an unremoved 'l' before each 'r', or back() would be called on an
                // empty vector. The value itself stays in alive; only its key leaves the cache.
                ASSERT_TRUE(cache.Remove(liveKeys.back()));
                liveKeys.pop_back();
            }
        }
        EXPECT_EQ(cache.ContainsKey(firstDead), !c.deadSwept);
        // Sweeps may take only dead entries, so the keys of living values must have survived in
        // all cases.
        for (const std::string& key : liveKeys) EXPECT_TRUE(cache.ContainsKey(key)) << key;
    }
}

TEST(WeakCache, SweepRunsOnlyEveryNthInsertionNotOnLookups) {
    Cache cache(2);
    auto live = std::make_shared<Value>();
    cache.Add("a", live);
    cache.Add("b", live); // second insertion: sweep (nothing dead yet), count back to 0
    {
        // The inner scope releases the value after its insertion, leaving a dead entry with the
        // count at 1.
        auto v = std::make_shared<Value>();
        cache.Add("dying", v); // count 1
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cache.TryGet("dying"), nullptr);
    EXPECT_TRUE(cache.ContainsKey("dying")) << "lookups do not count as insertions";
    cache.Add("c", live); // count 2: sweep
    EXPECT_FALSE(cache.ContainsKey("dying"));
    EXPECT_EQ(cache.Count(), 3);
}

TEST(WeakCache, LookupSweepsWhenTheCountIsAlreadyReached) {
    // With a neatening count of 0 every call sweeps, lookups included.
    Cache cache(0);
    auto v = std::make_shared<Value>();
    cache.Add("k", v);
    v.reset();
    // ContainsKey finds the dead entry and leaves it in place; it is the TryGet after it that
    // sweeps the entry away.
    EXPECT_TRUE(cache.ContainsKey("k"));
    EXPECT_EQ(cache.TryGet("k"), nullptr);
    EXPECT_FALSE(cache.ContainsKey("k"));
}

TEST(WeakCache, RemoveAndClear) {
    Cache cache(2);
    auto v = std::make_shared<Value>();
    cache.Add("a", v);
    // The result tells whether the key was there, hence true and then false for the same key.
    EXPECT_TRUE(cache.Remove("a"));
    EXPECT_FALSE(cache.Remove("a"));
    cache.Add("dead", std::make_shared<Value>());
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0);
    // Clear reset the insertion count: one insertion is not enough for a sweep.
    cache.Add("dead", std::make_shared<Value>());
    EXPECT_TRUE(cache.ContainsKey("dead"));
}

} // namespace
