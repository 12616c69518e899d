/*
 * Checks how delegates compare, hash and get called, and how a listener list built on them
 * behaves. Equality is what lets a listener be removed by passing an equal delegate, so the list
 * tests rest on the rules in the first table. The remaining tests change a list while it is being
 * raised and read the order of calls from a recorded vector.
 */
#include "engine/core/Delegate.h"
#include "engine/core/ListenerList.h"

#include <gtest/gtest.h>
#include <unordered_set>

namespace {

struct Target {
    int last = 0;
    void OnValue(int v) { last = v; }
    void OnOther(int v) { last = -v; }
};

int g_free = 0;
// The two functions have different bodies, so a linker that merges identical code can't give them
// one address and make them compare equal.
void FreeA(int v) { g_free = v; }
void FreeB(int v) { g_free = v * 2; }

using IntAction = engine::Action<int>;

TEST(Delegate, EqualityTable) {
    Target t1, t2;
    IntAction lambda([](int) {});
    // A bound member is equal when both the object and the member match. A lambda is equal to its
    // own copies only; writing the same text twice makes two different ones.
    struct Case {
        const char* name;
        IntAction a, b;
        bool equal;
    } cases[] = {
        {"same member, same object", IntAction::Bind<&Target::OnValue>(&t1), IntAction::Bind<&Target::OnValue>(&t1), true},
        {"same member, other object", IntAction::Bind<&Target::OnValue>(&t1), IntAction::Bind<&Target::OnValue>(&t2), false},
        {"other member, same object", IntAction::Bind<&Target::OnValue>(&t1), IntAction::Bind<&Target::OnOther>(&t1), false},
        {"same free function", IntAction(&FreeA), IntAction::Bind<&FreeA>(), true},
        {"other free function", IntAction(&FreeA), IntAction(&FreeB), false},
        {"lambda and its copy", lambda, IntAction(lambda), true},
        {"two lambdas of one expression", IntAction([](int) {}), IntAction([](int) {}), false},
        {"null and null", IntAction(), IntAction(nullptr), true},
        {"null and bound", IntAction(), IntAction(&FreeA), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        if (c.equal) {
            // Equal delegates must hash alike, or a hash set would keep duplicates. Unequal ones
            // may collide, so nothing is checked for them.
            EXPECT_EQ(c.a.Hash(), c.b.Hash());
        }
    }
}

TEST(Delegate, CallsAndHashesIntoSets) {
    Target t;
    auto d = IntAction::Bind<&Target::OnValue>(&t);
    d(7);
    EXPECT_EQ(t.last, 7);
    // The second entry equals the first and is dropped, which leaves two of the three.
    std::unordered_set<IntAction> set{d, IntAction::Bind<&Target::OnValue>(&t), IntAction(&FreeA)};
    EXPECT_EQ(set.size(), 2u);
    // Calling an empty delegate throws instead of doing nothing.
    EXPECT_THROW(IntAction()(1), engine::InvalidOperationException);
}

TEST(ListenerList, RemoveTakesFirstEqualEntry) {
    std::vector<int> calls;
    engine::ListenerList<int> list;
    IntAction a([&](int) { calls.push_back(1); });
    IntAction b([&](int) { calls.push_back(2); });
    list.Add(a);
    list.Add(b);
    list.Add(a);
    // The list a, b, a becomes b, a, hence the calls 2 and then 1. Removing the last match would
    // give 1, 2.
    EXPECT_TRUE(list.Remove(a));
    list.Raise(0);
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));
    EXPECT_FALSE(list.Remove(IntAction([](int) {})));
}

TEST(ListenerList, ChangesDuringRaiseDoNotAffectIt) {
    engine::ListenerList<int> list;
    std::vector<std::string> calls;
    IntAction late([&](int) { calls.push_back("late"); });
    IntAction second([&](int) { calls.push_back("second"); });
    // Changes the list from within its own raise. The listeners refer to `list` and to each other
    // by reference, so all of them must outlive the Raise calls.
    IntAction first([&](int) {
        calls.push_back("first");
        list.Add(late);      // waits for the next raise
        list.Remove(second); // removed before its turn: skipped
    });
    list.Add(first);
    list.Add(second);
    list.Raise(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    // Without `first` the next raise makes no more changes, and `late` is the one entry left.
    list.Remove(first);
    list.Raise(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
}

TEST(ListenerList, ARaiseFromInsideARaiseWalksItsOwnSnapshot) {
    engine::ListenerList<int> list;
    std::vector<std::string> calls;
    IntAction inner([&](int depth) { calls.push_back("inner " + std::to_string(depth)); });
    IntAction outer([&](int depth) {
        calls.push_back("outer " + std::to_string(depth));
        // Changes are made at depth 0 only, which also keeps the nested raise from raising again
        // without end.
        if (depth == 0) {
            list.Remove(inner); // gone for the nested raise and for the rest of this one
            list.Raise(1);
            list.Add(inner);    // waits for the next raise
        }
    });
    list.Add(outer);
    list.Add(inner);
    list.Raise(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer 0", "outer 1"}));
    calls.clear();
    // Depth 2 skips the changing branch, so this raise simply shows the list left behind: outer,
    // then the inner added back.
    list.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer 2", "inner 2"}));
}

} // namespace
