/*
 * Checks a buffer that hands out copies of a list, so that code walking the copy may change the
 * list meanwhile. Take copies a list and TakeWith lets a callback fill the copy; both return a
 * snapshot whose lifetime marks the walk. While one snapshot lives, a second needs storage of its
 * own; once it ends, its storage serves the next walk but keeps no elements.
 */
#include "engine/core/detail/SnapshotBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using engine::detail::SnapshotBuffer;

TEST(SnapshotBufferTest, AWalkSeesTheListAsItWasWhenItStarted) {
    SnapshotBuffer<int> buffer;
    std::vector<int> list{1, 2, 3};
    std::vector<int> walked;
    {
        auto snapshot = buffer.Take(list);
        for (int v : snapshot) {
            walked.push_back(v);
            if (v == 1) {
                // Changing the vector under a direct range-for would invalidate its iterators.
                // Here the list becomes {1, 3, 4} while the walk still yields 1, 2, 3.
                list.erase(list.begin() + 1);
                list.push_back(4);
            }
        }
    }
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3}));
}

TEST(SnapshotBufferTest, SequentialWalksReuseTheKeptStorage) {
    SnapshotBuffer<int> buffer;
    const std::vector<int> list{1, 2, 3, 4};
    const int* first = nullptr;
    {
        // The inner scope ends this snapshot before the next Take; if it were still alive, the
        // second would count as nested and get other storage.
        auto snapshot = buffer.Take(list);
        first = snapshot.items().data();
    }
    auto again = buffer.Take(list);
    EXPECT_EQ(again.items().data(), first) << "the storage of the first walk serves the next";
    EXPECT_EQ(again.items(), list);
}

TEST(SnapshotBufferTest, ANestedWalkCopiesForItselfAndLeavesTheOuterCopyAlone) {
    SnapshotBuffer<int> buffer;
    std::vector<int> list{1, 2, 3};
    std::vector<int> outer, inner;
    {
        auto snapshot = buffer.Take(list);
        for (int v : snapshot) {
            outer.push_back(v);
            if (v != 1) continue;
            // Changed before the nested Take, so a copy wrongly written into the outer storage
            // would show up in the values walked outside.
            list = {7, 8};
            auto nested = buffer.Take(list);
            EXPECT_NE(nested.items().data(), snapshot.items().data());
            for (int w : nested) inner.push_back(w);
        }
    }
    EXPECT_EQ(outer, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(inner, (std::vector<int>{7, 8}));
    auto after = buffer.Take(list);
    EXPECT_EQ(after.items(), list) << "the kept storage is free again once the outer walk ends";
}

TEST(SnapshotBufferTest, AFinishedWalkDropsItsReferences) {
    SnapshotBuffer<std::shared_ptr<int>> buffer;
    std::vector<std::shared_ptr<int>> list{std::make_shared<int>(1)};
    // A weak pointer does not keep the int alive, so after list.clear() only a copy left in the
    // buffer could.
    std::weak_ptr<int> watched = list.front();
    { auto snapshot = buffer.Take(list); }
    list.clear();
    EXPECT_TRUE(watched.expired()) << "the kept storage holds nothing between walks";
}

TEST(SnapshotBufferTest, TakeWithFillsTheCopyItsOwnWay) {
    SnapshotBuffer<int> buffer;
    const std::vector<int> list{1, 2, 3, 4, 5};
    auto odd = buffer.TakeWith([&](std::vector<int>& into) {
        for (int v : list)
            if (v % 2) into.push_back(v);
    });
    EXPECT_EQ(odd.items(), (std::vector<int>{1, 3, 5}));
}

} // namespace
