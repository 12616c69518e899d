/*
 * Checks that a map with string keys and int values iterates in insertion order, refuses or
 * reports repeated and missing keys, and stays consistent through copies and moves.
 */
#include "framework/core/OrderedDictionary.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Dict = vela::OrderedDictionary<std::string, int>;

std::vector<std::string> Keys(const Dict& d) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : d) keys.push_back(k);
    return keys;
}

TEST(OrderedDictionary, KeepsInsertionOrderThroughChanges) {
    Dict d;
    d.Add("z", 1);
    d.Add("a", 2);
    d.Add("m", 3);
    d.Set("a", 20); // replaced in place
    d.Set("b", 4);  // added at the end
    EXPECT_TRUE(d.Remove("z"));
    EXPECT_FALSE(d.Remove("z"));
    // At this point the order is a, m, b, so the new z lands fourth and does not get its old first
    // place back.
    d.Add("z", 5); // comes back at the end
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"a", "m", "b", "z"}));
    EXPECT_EQ(d.At("a"), 20);
    EXPECT_EQ(d.Count(), 4u);
}

TEST(OrderedDictionary, MissingAndDuplicateKeys) {
    Dict d;
    d.Add("a", 1);
    EXPECT_THROW(d.Add("a", 2), engine::DuplicateKeyException);
    EXPECT_FALSE(d.TryAdd("a", 3));
    // Neither the throwing Add nor the refused TryAdd may overwrite the stored 1.
    EXPECT_EQ(d.At("a"), 1);
    EXPECT_THROW(d.At("b"), engine::KeyNotFoundException);
    EXPECT_EQ(d.Find("b"), nullptr);
    EXPECT_FALSE(d.ContainsKey("b"));
}

TEST(OrderedDictionary, CopiesAreIndependentAndMovesKeepTheIndex) {
    Dict d;
    d.Add("a", 1);
    d.Add("b", 2);
    Dict copy = d;
    copy.At("a") = 10;
    copy.Remove("b");
    EXPECT_EQ(d.At("a"), 1);
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"a", "b"}));
    Dict moved = std::move(d);
    // Looking up b and then removing the entry ahead of it exercises key lookup in the moved-to
    // object, not just its iteration order.
    moved.At("b") = 3;
    EXPECT_TRUE(moved.Remove("a"));
    EXPECT_EQ(Keys(moved), std::vector<std::string>{"b"});
    copy = moved;
    EXPECT_EQ(copy.At("b"), 3);
}

} // namespace
