// Scripted input: the script's format, and its steps reaching the UI through
// the event system's hit testing on the frames they name.
#include "UiTestScene.h"

#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputScript.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/controls/Button.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>

namespace {

using engine::InputScript;
using testing::HasSubstr;

TEST(InputScriptFormat, ReadsEveryKindOfStep) {
    auto script = InputScript::Parse(
        "# a comment\n"
        "\n"
        "at 120 click Canvas/UIPanelLaunch/Btn\n"
        "at 130 click 540,960\r\n"
        "at 140 key Escape\n"
        "at 150 drag 100,100 100,600 20\n"
        "at 150 scroll 10.5,20 0,-3\n"
        "at 170 type hello world\n");
    auto& s = script.steps();
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0].kind, InputScript::Kind::ClickObject);
    EXPECT_EQ(s[0].path, "Canvas/UIPanelLaunch/Btn");
    EXPECT_EQ(s[0].line, 3);
    EXPECT_EQ(s[0].frame, 120);
    EXPECT_EQ(s[1].kind, InputScript::Kind::ClickPoint);
    EXPECT_EQ(s[1].from, (engine::Vector2{540, 960}));
    EXPECT_EQ(s[2].key, engine::KeyCode::Escape);
    EXPECT_EQ(s[3].kind, InputScript::Kind::Drag);
    EXPECT_EQ(s[3].to, (engine::Vector2{100, 600}));
    EXPECT_EQ(s[3].frames, 20);
    // A scroll step reuses the drag's fields: from is the point under the pointer and to is the
    // scroll amount, which may be negative.
    EXPECT_EQ(s[4].from, (engine::Vector2{10.5f, 20}));
    EXPECT_EQ(s[4].to, (engine::Vector2{0, -3}));
    // The text to type is kept in path, and everything after the word "type" belongs to it, inner
    // spaces included.
    EXPECT_EQ(s[5].path, "hello world");
}

TEST(InputScriptFormat, RefusesBadLinesNamingTheLine) {
    struct Case {
        const char* text;
        // Matched as a substring, so cases that are not about the line number leave out the
        // "demo:1:" prefix. The escape byte in one key name must come back as the four characters
        // \x1b, not as a raw control byte.
        const char* message;
    } cases[] = {
        {"click 1,2", "demo:1: a step starts with \"at FRAME\""},
        {"at x click 1,2", "demo:1: the frame must be a whole number"},
        {"at 0 click 1,2", "the frame must be a whole number from 1"},
        {"at 99999999999999999999 click 1,2", "the frame must be"},
        {"at 5 click", "click needs an object path or a point"},
        {"at 5 click 1,nan", "not a coordinate"},
        {"at 5 click 1,2e9", "not a coordinate"},
        {"at 5 key Hyper", "unknown key \"Hyper\""},
        {"at 5 key Escape now", "unexpected \"now\""},
        {"at 5 drag 1,2 3,4 0", "the drag's frames must be a whole number from 1"},
        {"at 5 drag 1,2", "a point is x,y, not \"\""},
        {"at 5 jump 1,2", "unknown step \"jump\""},
        {"at 5 key \x1b[2J", "unknown key \"\\x1b[2J\""},
        {"# ok\nat 9 key Tab\nat 3 key Tab", "demo:3: frame 3 comes after frame 9"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            InputScript::Parse(c.text, "demo");
            // Without this a script that parses without an exception would pass the case silently.
            ADD_FAILURE() << "accepted";
        } catch (const engine::FormatException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
    // One byte over 1 << 20. The text is a single comment line, so only its size can be the reason
    // for the refusal.
    EXPECT_THROW(InputScript::Parse(std::string((1 << 20) + 1, '#'), "big"), engine::FormatException);
}

TEST(InputScriptFormat, LoadsAFileAndRefusesAnOversizedOneBeforeReadingIt) {
    vela::test::TempDir dir;
    engine::File::WriteAllText(dir.Sub("ok.txt"), "at 3 key Tab\n");
    EXPECT_EQ(InputScript::Load(dir.Sub("ok.txt")).steps().size(), 1u);
    engine::File::WriteAllText(dir.Sub("big.txt"), std::string((1 << 20) + 1, '#'));
    try {
        InputScript::Load(dir.Sub("big.txt"));
        ADD_FAILURE() << "accepted";
    } catch (const engine::FormatException& e) {
        EXPECT_THAT(e.what(), HasSubstr("big.txt: an input script of 1048577 bytes is over the limit"));
    }
    // A file that cannot be opened raises a different type from one with bad content, so callers
    // can tell the two apart.
    EXPECT_THROW(InputScript::Load(dir.Sub("missing.txt")), engine::IOError);
}

// A button at the screen's centre, and a plain image beside it.
class ScriptedClicks : public uitest::UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        canvas = MakeCanvas("Canvas");
        Frames(1);
        auto image = MakeImage("Btn", canvas->transform(), {0, 0}, {200, 100});
        button = image->gameObject()->AddComponent<engine::Button>();
        // Storing the frame number rather than a count lets each test check both that a click
        // landed and when.
        button->onClick().AddListener(engine::Action<>([this] { clicks.push_back(engine::Time::frameCount()); }));
        MakeImage("Side", canvas->transform(), {400, 0}, {100, 100});
    }

    // Runs a script for `frames` frames as the player does.
    void Run(const std::string& text, int frames) {
        auto script = InputScript::Parse(text);
        // QueueDue in one frame's Layout phase queues the steps of the next frame. The lambda
        // holds a reference to the local script, so the hook has to be removed before Run returns.
        int hook = engine::Engine::Instance().AddFrameHook(engine::FramePhase::Layout, [&] { script.QueueDue(); });
        // No earlier hook call exists for the first frame of this run, so its steps are queued by
        // hand before it starts.
        script.QueueDue();
        Frames(frames);
        engine::Engine::Instance().RemoveFrameHook(hook);
    }

    std::shared_ptr<engine::Canvas> canvas;
    std::shared_ptr<engine::Button> button;
    std::vector<int64_t> clicks;
};

TEST_F(ScriptedClicks, HitOnTheFrameNamedAndMissElsewhere) {
    // Frame 1 ran in SetUp. Screen points are from the top-left: the button spans 440..640 x 910..1010.
    Run("at 4 click 540,960\n"
        "at 6 click 100,100\n"
        "at 8 click 630,1005\n"
        "at 9 click 940,960\n",
        10);
    // 630,1005 is just inside the button's lower right corner. 100,100 is empty screen, and
    // 940,960 is the centre of Side, 400 to the right of the button.
    EXPECT_EQ(clicks, (std::vector<int64_t>{4, 8}));
}

TEST_F(ScriptedClicks, ClickByPathAimsAtTheObjectsCentre) {
    button->transform()->SetLocalPosition({-300, 500, 0}); // up and to the left
    // The button's centre is now at 240,460 on the screen, and the script knows only its path. The
    // second path names no object, and its step adds no click.
    Run("at 3 click Canvas/Btn\nat 5 click Canvas/Nothing\n", 6);
    EXPECT_EQ(clicks, (std::vector<int64_t>{3}));
}

TEST_F(ScriptedClicks, ABlockerOnTopTakesTheClick) {
    // Created after the button under the same parent, so it is in front, and it spans the whole
    // 1080 x 1920 screen.
    auto blocker = MakeImage("Blocker", canvas->transform(), {0, 0}, {1080, 1920});
    Run("at 3 click Canvas/Btn\n", 4);
    EXPECT_TRUE(clicks.empty()) << "the blocker covers the button";

    auto group = blocker->gameObject()->AddComponent<engine::CanvasGroup>();
    group->SetBlocksRaycasts(false);
    // SetUp ran frame 1 and the first Run frames 2 to 5, so these two frames are 6 and 7, and the
    // step must name one of them.
    Run("at 7 click Canvas/Btn\n", 2);
    EXPECT_EQ(clicks, (std::vector<int64_t>{7})) << "a blocker that lets hits through";
}

TEST_F(ScriptedClicks, AMaskCutsOffHitsOutsideIt) {
    // 40 high around the screen's centre, so the mask leaves only 940..980 of the button's
    // 910..1010 open to hits.
    auto viewport = MakeRect("Viewport", canvas->transform(), {0, 0}, {1080, 40});
    viewport->gameObject()->AddComponent<engine::RectMask2D>();
    button->transform()->SetParent(viewport, false);
    Run("at 3 click 540,930\nat 5 click 540,960\n", 4);
    EXPECT_EQ(clicks, (std::vector<int64_t>{5})) << "930 is inside the button but outside the mask";
}

TEST_F(ScriptedClicks, DragAndKeyArriveOnTheirFrames) {
    std::vector<std::string> journal;
    auto side = engine::GameObject::Find("Canvas/Side");
    auto drags = side->AddComponent<uitest::DragRecorder>();
    drags->journal = &journal;
    // The drag starts at the centre of Side. Ten frames after SetUp's are 2 to 11, enough for the
    // whole drag but one short of the key step.
    Run("at 3 drag 940,960 940,700 4\nat 12 key Escape\n", 10);
    ASSERT_FALSE(drags->drags.empty());
    EXPECT_EQ(journal.front(), "Side.potential");
    EXPECT_EQ(journal.back(), "Side.end");
    EXPECT_FLOAT_EQ(drags->drags.back().position.y, 1920 - 700) << "screenshot points are flipped to the engine's";
    EXPECT_FALSE(engine::Input::GetKeyDown(engine::KeyCode::Escape)) << "frame 12 has not run yet";
    // Run has already removed its hook, but the Layout phase of frame 11 had queued the key for
    // frame 12, so it still arrives.
    Frames(1);
    EXPECT_TRUE(engine::Input::GetKeyDown(engine::KeyCode::Escape));
}

} // namespace
