// Figures of a companion switching to a history thread with real conversation web items (run it under a
// virtual display, for example `dbus-run-session -- xvfb-run -a companion_history_switch_figures`):
// from the pick in the history to the thread's page shown in the companion, its document ready, through
// the registry's claim, the settlement of pending registry work and the new page's load, over the real
// bus with the stand-in runtime resuming the thread; beside it, its floor in the same rounds: the
// companion's first page, of the same kind and in the same engine, from its showing to its document
// ready, with no thread to resume and no registry work. The switch starts once that page is ready, as a
// person's pick comes after the companion shows. The lines that begin with "figure" are what
// `./dev bench` reads its verdicts from.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "app/companion/hosts/display_tests/companion_host_page_fixture.hpp"
#include "bench/short_run.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace companion_hosts_page_tests {
namespace {

// Three in the suite's short run.
const int kSwitches = static_cast<int>(wayfern::bench::measuredOrShort(10, 3));

class CompanionHistorySwitchFigures : public CompanionHostPageFixture {
 protected:
  // The registry's answer, the main context turning meanwhile.
  template <typename T>
  T answerOf(boost::asio::awaitable<T> operation) {
    auto answer = foundation::testing::futureOfAwaitable(mainExecutor_, std::move(operation));
    EXPECT_TRUE(wayfern::testing::runMainLoopUntil(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60s));
    return answer.get();
  }
};

TEST_F(CompanionHistorySwitchFigures, SwitchToAHistoryThread) {
  const std::string workspace = (directory_.path() / "workspace").string();
  compose(R"({"rules": [{"on": "request", "method": "thread/resume", "do": [{"op": "respond", "result":
    {"thread": {"id": "thread-1", "cwd": )" + wayfern::testing::quotedJson(workspace) + R"(, "turns": []}}}]},
    {"on": "request", "method": "thread/turns/list", "do": [{"op": "respond", "result": {"data": []}}]}]})");
  start();
  const SurfaceID surface{uuid("5F000000-0000-4000-8000-0000000000B1")};
  std::vector<double> milliseconds;
  std::vector<double> firstPages;
  for (int round = 0; round < kSwitches; ++round) {
    auto first = makePage(std::nullopt);
    ASSERT_TRUE(answerOf(registry_.reserve(
        {CompanionThreadAssociation::unbound{}, kActivation, windowInstance().identity, surface})));
    ASSERT_TRUE(answerOf(registry_.commitActive(kActivation)));
    const auto opened = std::chrono::steady_clock::now();
    openCompanion(first);
    ASSERT_TRUE(wayfern::testing::runMainLoopUntil(
        [&] { return first->webItem()->webView() != nullptr && !first->webItem()->isDocumentLoading(); }, 60s));
    firstPages.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened).count());
    const auto picked = std::chrono::steady_clock::now();
    controller_->switchToThread(*ThreadID::initValidatingAppServerValue("thread-1"));
    ASSERT_TRUE(wayfern::testing::runMainLoopUntil(
        [&] {
          const auto& shown = host_->currentItem();
          return shown != first && !static_cast<CompanionConversationWebPage&>(*shown).webItem()->isDocumentLoading();
        },
        60s));
    milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - picked).count());
    // A fresh companion for the next round, on the same activation.
    host_->retireCurrentItem("host-user-close-succeeded");
    controller_.reset();
    hostView_.reset();
    gtk_window_destroy(window_);
    window_ = nullptr;
    host_.reset();
    ASSERT_TRUE(answerOf(registry_.beginTermination(kActivation, CompanionActivationTerminationReason::userClosed{})));
    ASSERT_TRUE(answerOf(registry_.markCleanupReady(kActivation)));
    ASSERT_TRUE(answerOf(registry_.finishCleanup(kActivation)));
  }
  std::ranges::sort(milliseconds);
  std::printf("history switch to the thread's page shown: median %.1f ms, min %.1f ms, max %.1f ms over %d\n",
              milliseconds[milliseconds.size() / 2], milliseconds.front(), milliseconds.back(), kSwitches);
  std::printf("figure CompanionHistorySwitch switch_ms %.3f\n", milliseconds[milliseconds.size() / 2]);
  std::ranges::sort(firstPages);
  std::printf("figure CompanionHistorySwitch first_page_ms %.3f\n", firstPages[firstPages.size() / 2]);
}

}  // namespace
}  // namespace companion_hosts_page_tests
