// Figures of moving between conversations in the conversation window as the application composes it (run
// it under a virtual display and a session bus, e.g. `dbus-run-session -- xvfb-run -a <program>`; it is no
// test of the suite), with the stand-in runtime holding the threads:
// - first new task: from New Task, 1.5 s after the window was shown (the web view warm-up has run), to the
//   page's composer taking input;
// - switch: from activating another thread's history row to its page showing that thread's answer.
// Each switch is polled every 2 ms from the main loop, so a figure is at most a poll late.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/conversation/page_bridge/web_view/conversation_web_kit_warmup.hpp"
#include "app/shell/application/testing/conversation_window_fixture.hpp"
#include "foundation/testing/build_paths.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using SwitchClock = std::chrono::steady_clock;

double switchMedian(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double switchMilliseconds(SwitchClock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

class ConversationWindowSwitchFigures : public testing::ConversationWindowFixture {
 protected:
  std::string scenario() const override {
    return R"({"conversations": {"reply": ["Hello", " from the", " stand-in", " runtime."]}})";
  }

  // Polls the page shown now until `expression` is true; the time it took, or none after 60 s.
  std::optional<SwitchClock::duration> timeUntilShown(SwitchClock::time_point start, const std::string& expression) {
    const auto end = start + 60s;
    while (SwitchClock::now() < end) {
      if (auto* surface = conversationView_->surface(); surface != nullptr && surface->webView() != nullptr) {
        view_ = surface->webView();
        if (call("return String(" + expression + ");").text.value_or("") == "true") return SwitchClock::now() - start;
      }
      testing::runMainLoopFor(2ms);
    }
    return std::nullopt;
  }

  std::optional<unsigned> rowOf(const std::string& threadID) const {
    const auto& threads = history_->historyThreads();
    for (unsigned position = 0; position < threads.size(); ++position) {
      if (threads[position].id.rawValue() == threadID) return position;
    }
    return std::nullopt;
  }
};

TEST_F(ConversationWindowSwitchFigures, FirstNewTaskAndSwitchesBetweenThreads) {
  const int switches = std::getenv("CT_FIGURE_SWITCHES") ? std::atoi(std::getenv("CT_FIGURE_SWITCHES")) : 20;
  constexpr int kThreads = 3;
  // As the application does once its model has started.
  ConversationWebKitWarmup::shared(foundation::testing::buildPath("CT_CONVERSATION_PAGE_RESOURCES")).start();
  showWindow(true);
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return history_->historyState().kind == HomeThreadCollectionState::Case::ready; }, 60s));
  testing::runMainLoopFor(1500ms);

  const std::string composerReady = "document.querySelector('.send') !== null && document.querySelector('.composer-input') !== null";
  const auto newTaskStart = SwitchClock::now();
  conversationView_->openNewConversation();
  const auto firstNewTask = timeUntilShown(newTaskStart, composerReady);
  ASSERT_TRUE(firstNewTask);
  for (int thread = 1; thread <= kThreads; ++thread) {
    if (thread > 1) startNewTask();
    view_ = conversationView_->surface()->webView();
    type("Task " + std::to_string(thread));
    ASSERT_EQ(agentAnswers(), "Hello from the stand-in runtime.");
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return historyLists("thread-" + std::to_string(thread)); }, 60s));
  }

  std::vector<double> times;
  for (int index = 0; index < switches; ++index) {
    const int thread = index % kThreads + 1;
    const auto row = rowOf("thread-" + std::to_string(thread));
    ASSERT_TRUE(row);
    const auto start = SwitchClock::now();
    conversationView_->historyList().activate(*row);
    const auto shown = timeUntilShown(
        start, "document.body.innerText.includes('Task " + std::to_string(thread) +
                   "') && [...document.querySelectorAll('.entry-agent .markdown')].some((e) => e.textContent.includes('runtime.'))");
    ASSERT_TRUE(shown) << "thread-" << thread << " never showed";
    times.push_back(switchMilliseconds(*shown));
  }
  std::printf("first new task after launch to its composer: %.1f ms\n", switchMilliseconds(*firstNewTask));
  std::printf("switches: %d; to the thread's answer shown: median %.1f ms, min %.1f ms, max %.1f ms\n", switches,
              switchMedian(times), *std::min_element(times.begin(), times.end()),
              *std::max_element(times.begin(), times.end()));
}

}  // namespace
}  // namespace wayfern
