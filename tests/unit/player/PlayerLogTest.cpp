// player.log: the lines of a frame go out together at its end, the file reads
// as when every line was written at once (format, order, rotation), and
// nothing logged is lost at a normal end.
#include "app/player/PlayerLog.h"

#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/File.h"
#include "engine/core/FileWorkers.h"
#include "engine/core/MainThreadQueue.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

namespace {

using engine::Engine;
using engine::FramePhase;
using vela::player::PlayerLog;

// Logs through the engine's Debug calls while a PlayerLog is alive and reads the file back, to see
// which lines are on disk at which moment. A frame hook in the Layout phase logs in the middle of
// a frame, and RunFrames(1) then carries that frame to its end, where the buffered lines are
// written. Some tests also read the file inside the hook and compare that with what is there
// later. The engine, the file workers and the main-thread queue are shared by the whole process,
// so the fixture resets them around each test.
class PlayerLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().UseManualClock();
        Engine::Instance().Reset();
    }
    // Workers finish first, so that none is still logging while the engine is reset. The queue is
    // cleared last, so that nothing they left in it reaches the next test.
    void TearDown() override {
        engine::FileWorkers::WaitIdle();
        Engine::Instance().Reset();
        engine::MainThreadQueue::Clear();
    }
    // A missing file reads as empty text, which lets a test ask for the size or search the text
    // before anything was written.
    std::string Read(const std::string& name = "player.log") const {
        return engine::File::Exists(dir.Sub(name)) ? engine::File::ReadAllText(dir.Sub(name)) : "";
    }
    // The lines of `text` without their time stamps.
    static std::string Unstamped(const std::string& text) {
        // The line feed before a stamp is captured and put back by `$1`, so lines stay apart.
        // Continuation lines carry no stamp and pass through unchanged.
        static const std::regex stamp(R"((^|\n)\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )");
        return std::regex_replace(text, stamp, "$1");
    }

    vela::test::TempDir dir;
};

TEST_F(PlayerLogTest, AFramesLinesGoOutAtItsEndAndEveryLineBeforeTheLogCloses) {
    // The log has to append: this line must still open the file at the end.
    engine::File::WriteAllText(dir.Sub("player.log"), "an earlier run\n");
    auto log = std::make_unique<PlayerLog>(dir.Sub("player.log"), false);
    log->WriteHeader("1.0.0", "1.0.1", "--seconds 5");
    engine::Debug::Log("before the frames");
    // Outside a frame a line is in the file at once.
    EXPECT_NE(Read().find("before the frames\n"), std::string::npos) << Read();

    std::string midFrame;
    const int hook = Engine::Instance().AddFrameHook(FramePhase::Layout, [&] {
        // Covers two rules of the format: a line after the first is indented by four spaces, and
        // the escape byte is written out as the four characters \x1b, so it cannot act on a
        // terminal.
        engine::Debug::LogWarning("in the frame:\nsecond line\x1b[2J");
        engine::Debug::LogError("an error");
        midFrame = Read();
    });
    Engine::Instance().RunFrames(1);
    Engine::Instance().RemoveFrameHook(hook);
    EXPECT_EQ(midFrame.find("in the frame"), std::string::npos) << "the frame's lines wait for its end";
    engine::Debug::Log("after the frames");
    // A worker's line waits for the next frame end, or for the log to close.
    engine::FileWorkers::Run([] { engine::Debug::Log("from a worker"); return 0; }, [](int) {});
    // The worker has to be done before the log closes, or its line might come too late for the
    // file.
    engine::FileWorkers::WaitIdle();
    log.reset();

    const std::string text = Read();
    // `rfind` with position 0 matches only at the start of the text, so this is a "starts with"
    // check.
    EXPECT_EQ(text.rfind("an earlier run\n===== player run ", 0), 0u) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\n\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[Log\] before the frames\n)")))
        << text;
    const std::string header = text.substr(0, text.find("[Log]"));
    EXPECT_NE(header.find(" | app 1.0.0 | res 1.0.1 | args: --seconds 5\n"), std::string::npos) << header;
    // Skips to the line after the header: first the header's marker, then the next line feed, then
    // one more character.
    EXPECT_EQ(Unstamped(text.substr(text.find('\n', text.find("===== player run")) + 1)),
              "[Log] before the frames\n"
              "[Warning] in the frame:\n"
              "    second line\\x1b[2J\n"
              "[Error] an error\n"
              "[Log] after the frames\n"
              "[Log] from a worker\n");
}

TEST_F(PlayerLogTest, AFullFileIsRotatedAfterTheLineThatFilledItAlsoInsideAFrame) {
    // Each line is 100 bytes: a 24-byte stamp, " [Log] ", 68 bytes of text and the line feed.
    auto line = [](int n) { return "line " + std::to_string(n) + " " + std::string(61, 'x'); };
    PlayerLog log(dir.Sub("player.log"), false, 300);
    const int hook = Engine::Instance().AddFrameHook(FramePhase::Layout, [&] {
        for (int n = 1; n <= 7; ++n) engine::Debug::Log(line(n));
    });
    Engine::Instance().RunFrames(1);
    Engine::Instance().RemoveFrameHook(hook);
    // Lines 1-3 fill the first file, 4-6 the next (which replaces it as player.log.1).
    EXPECT_EQ(Unstamped(Read("player.log.1")), "[Log] " + line(4) + "\n[Log] " + line(5) + "\n[Log] " + line(6) + "\n");
    EXPECT_EQ(Unstamped(Read()), "[Log] " + line(7) + "\n");
    // Confirms the 100 bytes a line on which the rotation points above rest.
    EXPECT_EQ(Read().size(), 100u);
}

TEST_F(PlayerLogTest, ManyLinesInOneFrameAreWrittenBeforeTheFrameEndsOnceTheBufferIsFull) {
    PlayerLog log(dir.Sub("player.log"), false);
    size_t midFrame = 0;
    const std::string message(1000, 'y');
    const int hook = Engine::Instance().AddFrameHook(FramePhase::Layout, [&] {
        // The message text alone adds up to at least two buffers, and stamps and tags come on top,
        // so the buffer must fill before the frame ends.
        for (size_t bytes = 0; bytes < 2 * PlayerLog::kBufferBytes; bytes += message.size()) engine::Debug::Log(message);
        midFrame = Read().size();
    });
    Engine::Instance().RunFrames(1);
    Engine::Instance().RemoveFrameHook(hook);
    EXPECT_GE(midFrame, PlayerLog::kBufferBytes);
    // The rest, still buffered when the hook read the size, is written at the frame's end.
    EXPECT_GT(Read().size(), midFrame);
}

TEST_F(PlayerLogTest, ALogThatCannotBeOpenedIsSaidOnceAndItsLinesGoToStderr) {
    const std::string path = dir.Sub("no-such-folder/player.log");
    ::testing::internal::CaptureStderr();
    {
        // The inner scope closes the log before the captured output is fetched, so lines it still
        // held are included.
        PlayerLog log(path, false);
        EXPECT_FALSE(log.opened());
        engine::Debug::Log("a line with nowhere else to go");
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("player: cannot open the log " + path + ": No such file or directory; the log goes to stderr instead\n", 0), 0u)
        << err;
    EXPECT_NE(err.find("a line with nowhere else to go"), std::string::npos) << err;

    // The counterpart: in a folder that exists, the same kind of call opens the log.
    PlayerLog opened(dir.Sub("player.log"), false);
    EXPECT_TRUE(opened.opened());
}

} // namespace
