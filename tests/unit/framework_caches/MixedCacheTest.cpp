/*
 * Checks a cache made of two parts: a strong one that keeps the most recent values alive and a
 * weak one that finds older values only while somebody else holds them. The tests add more values
 * than the strong part can take, then look evicted keys up again. Such a lookup can move a value
 * back into the strong part, which in turn may push out another.
 */
#include "framework/assets/MixedCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Value {
    std::string name;
};
using Cache = vela::MixedCache<std::string, Value>;

std::shared_ptr<Value> Make(const std::string& name) { return std::make_shared<Value>(Value{name}); }

TEST(MixedCache, RecentValuesAreHeldStrongly) {
    Cache cache(2, 10);
    cache.Add("a", Make("a"));
    cache.Add("b", Make("b"));
    ASSERT_NE(cache.TryGet("a"), nullptr) << "nobody else holds it, the strong part does";
    EXPECT_EQ(cache.TryGet("a")->name, "a");
    EXPECT_EQ(cache.lru().Count(), 2);
}

TEST(MixedCache, EvictedValueDiesUnlessHeldElsewhere) {
    struct Case {
        const char* name;
        bool heldElsewhere;
    };
    for (const Case& c : {Case{"released value is gone", false}, Case{"held value is found again", true}}) {
        SCOPED_TRACE(c.name);
        Cache cache(1, 10);
        auto a = Make("a");
        cache.Add("a", a);
        // Dropping this reference leaves the cache as the only owner, so the eviction below
        // destroys the value.
        if (!c.heldElsewhere) a.reset();
        cache.Add("b", Make("b")); // the strong part evicts "a"
        EXPECT_FALSE(cache.lru().ContainsKey("a"));
        auto found = cache.TryGet("a");
        EXPECT_EQ(found != nullptr, c.heldElsewhere);
        // A successful lookup also puts the value back into the strong part, while a failed one
        // adds nothing.
        EXPECT_EQ(cache.lru().ContainsKey("a"), c.heldElsewhere);
    }
}

TEST(MixedCache, PromotionFromTheWeakPartMayEvictAnotherEntry) {
    Cache cache(2, 10);
    auto a = Make("a");
    cache.Add("a", a);
    cache.Add("b", Make("b"));
    cache.Add("c", Make("c")); // strong part: c, b; "a" lives on only through the caller
    EXPECT_EQ(cache.lru().GetKeyListCopy(), (std::vector<std::string>{"c", "b"}));

    // The strong part goes from c, b to a, c: with room for two, taking "a" back costs "b" its
    // place.
    EXPECT_EQ(cache.TryGet("a"), a);
    EXPECT_EQ(cache.lru().GetKeyListCopy(), (std::vector<std::string>{"a", "c"}));
    // "b" was only held by the strong part, so the promotion released it.
    EXPECT_EQ(cache.TryGet("b"), nullptr);

    a.reset(); // the strong part still has it
    EXPECT_NE(cache.TryGet("a"), nullptr);
}

TEST(MixedCache, ClearEmptiesBothParts) {
    Cache cache(2, 10);
    auto a = Make("a");
    cache.Add("a", a);
    // The caller still holds the value, so the weak part could find it if Clear emptied only the
    // strong part.
    cache.Clear();
    EXPECT_EQ(cache.TryGet("a"), nullptr) << "a cleared cache forgets values that are still alive";
    EXPECT_EQ(cache.lru().Count(), 0);
    EXPECT_EQ(cache.weak().Count(), 0);
}

} // namespace
