// A page opened on a thread tells its resume monitor how the resume went, as a companion switching to
// the thread waits for it: our page in a real web view under a virtual display, put together through the
// item's assembly over the real bus, whose runtime is the stand-in.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/conversation/conversation_item/testing/new_conversation_page_fixture.hpp"
#include "app/conversation/first_message/resume_monitor/conversation_thread_resume_monitor.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;

// What a listener of the monitor read, as "succeeded:<thread>" or "failed:<code>", and whether its
// stream ended.
struct ResumeReports {
  std::vector<std::string> outcomes;
  bool ended = false;
};

boost::asio::awaitable<void> listen(std::shared_ptr<ConversationThreadResumeMonitor> monitor,
                                    std::shared_ptr<ResumeReports> reports) {
  auto stream = co_await monitor->waitForOutcome();
  while (auto outcome = co_await stream->next()) {
    reports->outcomes.push_back(outcome->succeededThread() ? "succeeded:" + outcome->succeededThread()->rawValue()
                                                           : "failed:" + outcome->failure()->code());
  }
  reports->ended = true;
}

class ConversationThreadResumeReportPageTest : public testing::NewConversationPageFixture {
 protected:
  std::filesystem::path workspace() const { return directory_.path() / "workspace"; }

  // The page opened on thread-1, whose resume the stand-in answers with `resume` (its actions), a
  // listener on the monitor from the start.
  std::shared_ptr<ResumeReports> showThreadResumedWith(const std::string& resume) {
    compose(R"({"rules": [{"on": "request", "method": "thread/resume", "do": [)" + resume + "]}]}");
    start();
    // On the main context, as a companion's switch controller makes it.
    threadResumeMonitor_ = std::make_shared<ConversationThreadResumeMonitor>(GLibMainContextExecutor{});
    auto reports = std::make_shared<ResumeReports>();
    std::filesystem::create_directories(workspace());
    showConversation("thread-1", workspace());
    foundation::spawnTask(GLibMainContextExecutor{}, listen(threadResumeMonitor_, reports), "resume listener");
    return reports;
  }
};

TEST_F(ConversationThreadResumeReportPageTest, AResumeTheRuntimeAnsweredIsReportedAsTheThreadsAndEndsTheReports) {
  const auto reports = showThreadResumedWith(R"({"op": "respond", "result": {"thread": {"id": "thread-1", "cwd": )" +
                                             testing::quotedJson(workspace().string()) + R"(, "turns": []}}})");

  ASSERT_TRUE(testing::runMainLoopUntil([&] { return reports->ended; }, 60s)) << reports->outcomes.size() << " reports";
  EXPECT_EQ(reports->outcomes, std::vector<std::string>{"succeeded:thread-1"});
}

TEST_F(ConversationThreadResumeReportPageTest, ARefusedResumeIsReportedFailedAndTheViewsEndEndsTheObservation) {
  const auto reports =
      showThreadResumedWith(R"({"op": "respond", "error": {"code": -32600, "message": "no such thread"}})");

  ASSERT_TRUE(testing::runMainLoopUntil([&] { return !reports->outcomes.empty(); }, 60s));
  EXPECT_TRUE(reports->outcomes.front().starts_with("failed:")) << reports->outcomes.front();
  EXPECT_NE(reports->outcomes.front(), "failed:threadResumeObservationEnded");
  // A failure leaves the report open: the same page may still resume the thread.
  testing::runMainLoopFor(200ms);
  EXPECT_FALSE(reports->ended);

  // The view goes: whoever waits learns that no answer can come any more.
  item_->dismantleWebView(view_);
  window_.reset();
  g_object_unref(view_);
  view_ = nullptr;
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return reports->ended; }, kWaitLimit));
  EXPECT_EQ(reports->outcomes.back(), "failed:threadResumeObservationEnded");
}

TEST_F(ConversationThreadResumeReportPageTest, AWebProcessLostWhileTheResumeRunsEndsTheObservation) {
  const auto reports = showThreadResumedWith(R"({"op": "hold"})");
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return standInReceivedCount("thread/resume") >= 1; }, 60s));

  webkit_web_view_terminate_web_process(view_);

  ASSERT_TRUE(testing::runMainLoopUntil([&] { return reports->ended; }, kWaitLimit));
  EXPECT_EQ(reports->outcomes, std::vector<std::string>{"failed:threadResumeObservationEnded"});
}

}  // namespace
}  // namespace wayfern
