// Delays and time-outs of web requests on the manual clock, and when frame
// tasks that await a request resume.
#include "tests/unit/net/NetTestFixture.h"

namespace {

using engine::Engine;
using engine::ScriptedResponse;
using engine::WebRequest;
using engine::WebRequestResult;

class ScriptedTimingTest : public vela::test::ScriptedNetTest {};

// Every end time is a multiple of the 0.25 s frame (9.5 s is frame 38), and such sums are exact in
// binary, so the clock can be compared this strictly.
TEST_F(ScriptedTimingTest, TimeOutsAndDelaysPlayOutOnTheManualClock) {
    struct Case {
        const char* name;
        int timeout;
        ScriptedResponse answer;
        // An answer due at the very moment of the time-out wins, as the row at exactly 10 s shows.
        double doneAt;
        WebRequestResult result;
        int64_t code;
    } cases[] = {
        {"5 s time-out before a 6 s answer", 5, ScriptedResponse::Ok("late").After(6), 5, WebRequestResult::ConnectionError, 0},
        {"10 s time-out, answer at 9.5 s", 10, ScriptedResponse::Ok("in time").After(9.5), 9.5, WebRequestResult::Success, 200},
        {"10 s time-out, answer at exactly 10 s", 10, ScriptedResponse::Ok("just").After(10), 10, WebRequestResult::Success, 200},
        {"60 s time-out before a 61 s answer", 60, ScriptedResponse::Ok("late").After(61), 60, WebRequestResult::ConnectionError, 0},
        {"60 s time-out of an error answer", 60, ScriptedResponse::Status(504).After(90), 60, WebRequestResult::ConnectionError, 0},
        {"no time-out waits 300 s", 0, ScriptedResponse::Ok("slow").After(300), 300, WebRequestResult::Success, 200},
        {"a failure after 3 s within the time-out", 60, ScriptedResponse::Failure().After(3), 3, WebRequestResult::ConnectionError, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // TimeUntilDone returns the clock, not the time since Send, so each row needs the clock
        // back at 0 for its end time to hold.
        Engine::Instance().Reset();
        Engine::Instance().UseManualClock();
        net->Respond("http://cdn.test/f", c.answer);
        auto request = WebRequest::Get("http://cdn.test/f");
        request.SetTimeout(c.timeout);
        request.Send();
        EXPECT_DOUBLE_EQ(TimeUntilDone(request), c.doneAt);
        EXPECT_EQ(request.result(), c.result) << request.error();
        EXPECT_EQ(request.responseCode(), c.code);
    }
}

TEST_F(ScriptedTimingTest, TimedOutRequestIsNotCompletedAgainWhenTheAnswerArrives) {
    net->Respond("http://svc.test/v", ScriptedResponse::Ok("late").After(8));
    auto host = engine::GameObject::Create("Host")->AddComponent<engine::Behaviour>();
    int completions = 0;
    WebRequest request = WebRequest::Post("http://svc.test/v", std::string_view("{}"));
    request.SetTimeout(5);
    // The request and the counter go in as reference parameters, not captures: the closure is a
    // temporary that is gone after this statement, while the coroutine lives on and would read
    // dangling captures. Both locals must outlive the task.
    host->StartFrameTask([](WebRequest& r, int& n) -> engine::FrameTask {
        co_await r.Send();
        ++n;
    }(request, completions));
    // 299 frames of 1/60 s end just short of 5 s and two more go just past it, so rounding in the
    // summed frame times cannot change the outcome.
    Engine::Instance().RunFrames(5 * 60 - 1);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(request.isDone());
    Engine::Instance().RunFrames(2);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(request.result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request.responseCode(), 0);
    // Another 600 frames pass the 8 s at which the answer was due; the counter, code and text must
    // stay as the time-out left them.
    Engine::Instance().RunFrames(10 * 60);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(request.responseCode(), 0);
    EXPECT_TRUE(request.text().empty());
    EXPECT_EQ(net->activeCount(), 0u);
}

TEST_F(ScriptedTimingTest, AwaitingTaskResumesInTheFrameTheRequestEnds) {
    net->Respond("http://svc.test/now", ScriptedResponse::Ok("a"));
    net->Respond("http://svc.test/later", ScriptedResponse::Ok("b").After(1));
    auto host = engine::GameObject::Create("Host")->AddComponent<engine::Behaviour>();
    std::vector<std::pair<std::string, int64_t>> log;
    // The frame number is logged right after each await. A task resumed one frame late would log 2
    // for the first request and send the second one later as well.
    host->StartFrameTask([](auto& out) -> engine::FrameTask {
        auto first = WebRequest::Get("http://svc.test/now");
        co_await first.Send();
        out.emplace_back(first.text(), engine::Time::frameCount());
        auto second = WebRequest::Get("http://svc.test/later");
        co_await second.Send();
        out.emplace_back(second.text(), engine::Time::frameCount());
    }(log));
    Engine::Instance().RunFrames(10, 0.25);
    // Sent before frame 1: answered in frame 1. Sent in frame 1 at 0.25 s:
    // answered at 1.25 s, frame 5.
    EXPECT_EQ(log, (std::vector<std::pair<std::string, int64_t>>{{"a", 1}, {"b", 5}}));
}

} // namespace
