// A frame hook held as a handle runs while the handle lives and is removed
// when it is dropped, moved over or reset, also from inside its own call; a
// handle that outlives Engine::Reset removes nothing registered after it.
#include "engine/core/Engine.h"
#include "engine/core/FrameHook.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

namespace {

using engine::Engine;
using engine::FrameHook;
using engine::FramePhase;

class FrameHookTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Instance().UseManualClock(); }
    void TearDown() override { Engine::Instance().Reset(); }
};

TEST_F(FrameHookTest, TheHookRunsWhileItsHandleLives) {
    struct Case {
        const char* name;
        // What happens to the handle after the first two frames (`keeper` lives on).
        std::function<void(std::optional<FrameHook>& handle, FrameHook& keeper)> then;
        int calls; // over four frames
    };
    const Case cases[] = {
        {"kept", [](auto&, auto&) {}, 4},
        {"destroyed", [](auto& handle, auto&) { handle.reset(); }, 2},
        {"reset", [](auto& handle, auto&) { handle->Reset(); }, 2},
        {"moved into another handle that is kept", [](auto& handle, auto& keeper) {
             keeper = std::move(*handle);
             handle.reset(); // the moved-from handle removes nothing
         }, 4},
        {"assigned over with an empty handle", [](auto& handle, auto&) { *handle = FrameHook(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        FrameHook keeper;
        std::optional<FrameHook> handle;
        handle.emplace(FramePhase::Layout, [&calls] { ++calls; });
        EXPECT_TRUE(handle->IsActive());
        Engine::Instance().RunFrames(2);
        c.then(handle, keeper);
        Engine::Instance().RunFrames(2);
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(FrameHookTest, AHookThatDropsItsOwnHandleRunsOnceAndTheFrameGoesOn) {
    int calls = 0;
    int later = 0;
    std::optional<FrameHook> self;
    self.emplace(FramePhase::Layout, [&] {
        ++calls;
        self.reset();
    });
    FrameHook after(FramePhase::Layout, [&later] { ++later; });
    Engine::Instance().RunFrames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(later, 3);
}

TEST_F(FrameHookTest, AHandleThatOutlivesAResetRemovesNothingNewer) {
    FrameHook old(FramePhase::EndOfFrame, [] {});
    Engine::Instance().Reset();
    EXPECT_FALSE(old.IsActive());
    int calls = 0;
    FrameHook fresh(FramePhase::EndOfFrame, [&calls] { ++calls; });
    old.Reset();
    Engine::Instance().RunFrames(1);
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_EQ(calls, 1);
}

} // namespace
