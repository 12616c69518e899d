/*
 * Plays scripted operations on a least-recently-used cache and checks which keys remain, in what
 * order, and which values the callback received. A scenario is plain data: Run executes its steps
 * on a fresh cache, then compares the key list, the count and the callback log with the expected
 * ones. The tests at the end cover what step strings cannot express: pointer identity, copies, a
 * callback that adds to the cache that called it, and a null value.
 */
#include "framework/assets/LRUCache.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct Value {
    explicit Value(std::string n) : name(std::move(n)) {}
    std::string name;
};
using Cache = vela::LRUCache<std::string, Value>;

// One step of a scenario: "+K" adds K (value "K1", or "K2" when K was added
// before), "?K" TryGet, "!K" Use, "-K" Remove, "L3" AdjustLimit(3), "C" Clear.
struct Scenario {
    const char* name;
    int limit;
    std::vector<std::string> steps;
    std::vector<std::string> order;      // keys afterwards, most recent first
    std::vector<std::string> weededOut;  // "key=value" per callback call, in order
};

class LRUCacheScenario : public ::testing::Test {
protected:
    void Run(const Scenario& s) {
        SCOPED_TRACE(s.name);
        std::vector<std::string> weeded;
        std::map<std::string, int> additions;
        // The callback also checks its own timing: by the time it runs, the key must no longer be
        // found, so a callback may add to the cache without meeting the entry that is leaving.
        Cache cache(s.limit, [&](const std::string& key, const std::shared_ptr<Value>& value) {
            EXPECT_FALSE(cache.ContainsKey(key)) << "the entry is gone before the callback runs";
            weeded.push_back(key + "=" + value->name);
        });
        for (const std::string& step : s.steps) {
            // For the one-letter step "C" this yields an empty key, since substr accepts a
            // position equal to the length. An empty step would throw here.
            std::string key = step.substr(1);
            switch (step[0]) {
                // The number counts additions per key and is not reset by "-K" or "C", so the log
                // shows which addition a value came from: "+A", "-A", "+A", "+B" at limit 1 logs
                // A=A1 and then A=A2.
                case '+': cache.Add(key, std::make_shared<Value>(key + std::to_string(++additions[key]))); break;
                case '?': cache.TryGet(key); break;
                case '!': cache.Use(key); break;
                case '-': cache.Remove(key); break;
                case 'L': cache.AdjustLimit(std::stoi(key)); break;
                case 'C': cache.Clear(); break;
                // FAIL returns from Run, so a mistyped step skips the remaining steps and the
                // final comparisons.
                default: FAIL() << "bad step " << step;
            }
        }
        EXPECT_EQ(cache.GetKeyListCopy(), s.order);
        EXPECT_EQ(cache.Count(), static_cast<int>(s.order.size()));
        EXPECT_EQ(weeded, s.weededOut);
    }
};

TEST_F(LRUCacheScenario, EvictionOrder) {
    // Traced for the TryGet row: after "+A", "+B" the order is B, A; "?A" makes it A, B; "+C"
    // gives C, A, B, one over the limit of 2, so B leaves from the back.
    const Scenario scenarios[] = {
        {"the oldest of three goes at limit 2", 2, {"+A", "+B", "+C"}, {"C", "B"}, {"A=A1"}},
        {"TryGet refreshes a key", 2, {"+A", "+B", "?A", "+C"}, {"C", "A"}, {"B=B1"}},
        {"Use refreshes a key", 2, {"+A", "+B", "!A", "+C"}, {"C", "A"}, {"B=B1"}},
        {"misses change nothing", 2, {"+A", "+B", "?X", "!X", "-X", "+C"}, {"C", "B"}, {"A=A1"}},
        {"re-adding keeps the old value and refreshes", 2, {"+A", "+B", "+A"}, {"A", "B"}, {}},
        {"a long run evicts one per insertion", 2, {"+A", "+B", "+C", "+D", "+E"}, {"E", "D"},
         {"A=A1", "B=B1", "C=C1"}},
        {"limit 0 keeps nothing", 0, {"+A"}, {}, {"A=A1"}},
    };
    for (const Scenario& s : scenarios) Run(s);
}

TEST_F(LRUCacheScenario, LimitChanges) {
    // With three entries and the limit lowered to 1, "+D" pushes out only A and "+E" only B. The
    // cache therefore stays at three entries, over its limit, instead of shrinking to it.
    const Scenario scenarios[] = {
        {"lowering the limit evicts nothing by itself", 3, {"+A", "+B", "+C", "L1"}, {"C", "B", "A"}, {}},
        {"then each insertion evicts exactly one", 3, {"+A", "+B", "+C", "L1", "+D", "+E"}, {"E", "D", "C"},
         {"A=A1", "B=B1"}},
        {"raising the limit makes room", 2, {"+A", "+B", "L3", "+C"}, {"C", "B", "A"}, {}},
        {"a refresh is no insertion, even over the limit", 3, {"+A", "+B", "+C", "L1", "+A"},
         {"A", "C", "B"}, {}},
    };
    for (const Scenario& s : scenarios) Run(s);
}

TEST_F(LRUCacheScenario, RemoveAndClear) {
    const Scenario scenarios[] = {
        {"Remove calls back once", 3, {"+A", "+B", "-A", "-A"}, {"B"}, {"A=A1"}},
        {"Clear calls back never", 3, {"+A", "+B", "C"}, {}, {}},
        {"a key added after Clear is new", 3, {"+A", "C", "+A"}, {"A"}, {}},
        {"a removed key comes back with its new value", 1, {"+A", "-A", "+A", "+B"}, {"B"}, {"A=A1", "A=A2"}},
    };
    for (const Scenario& s : scenarios) Run(s);
}

TEST(LRUCache, LookupsReturnTheStoredValueAndContainsKeyKeepsTheOrder) {
    Cache cache(3);
    auto a = std::make_shared<Value>("a");
    auto b = std::make_shared<Value>("b");
    cache.Add("A", a);
    cache.Add("B", b);
    // The key exists, so this value is dropped and the entry only moves to the front. The pointer
    // comparison below would fail if the value had been replaced.
    cache.Add("A", std::make_shared<Value>("other"));
    EXPECT_EQ(cache.TryGet("A"), a);
    EXPECT_EQ(cache.TryGet("missing"), nullptr);
    // A lookup that refreshed would turn the order into B, A; the list checked next is still A, B.
    EXPECT_TRUE(cache.ContainsKey("B"));
    EXPECT_EQ(cache.GetKeyListCopy(), (std::vector<std::string>{"A", "B"}));

    // The copy has its own references to the values, so clearing the cache neither empties it nor
    // destroys them.
    auto copy = cache.GetDictCopy();
    cache.Clear();
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy["A"], a);
    EXPECT_EQ(copy["B"], b);
    EXPECT_EQ(cache.LimitCount(), 3);
}

TEST(LRUCache, EvictionCallbackMayUseTheCache) {
    // An eviction that unloads a bundle may load another one into the same cache.
    Cache* self = nullptr;
    std::vector<std::string> weeded;
    Cache cache(2, [&](const std::string& key, const std::shared_ptr<Value>&) {
        // Logged before the nested Add, because that Add evicts B and logs it from inside this
        // call; the other way round, B would come before A.
        weeded.push_back(key);
        if (key == "A") self->Add("Z", std::make_shared<Value>("z"));
    });
    // Must be set before the third Add, the first one that evicts and so the first to follow the
    // pointer.
    self = &cache;
    cache.Add("A", std::make_shared<Value>("a"));
    cache.Add("B", std::make_shared<Value>("b"));
    cache.Add("C", std::make_shared<Value>("c")); // evicts A, whose callback adds Z and evicts B
    EXPECT_EQ(weeded, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(cache.GetKeyListCopy(), (std::vector<std::string>{"Z", "C"}));
}

TEST(LRUCache, NullValueIsRefused) {
    Cache cache(2);
    // TryGet answers a miss with null, so a stored null could not be told from an absent key.
    EXPECT_THROW(cache.Add("A", nullptr), engine::ArgumentNullException);
    EXPECT_EQ(cache.Count(), 0);
}

} // namespace
