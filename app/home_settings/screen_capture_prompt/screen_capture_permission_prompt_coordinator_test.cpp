// The prompts on a main context the test steps: turns wait on them (also from another executor), a page
// observes its thread's and answers them, a turn's end, the runtime's stop or a wait that gives up ends
// them as `cancelled`, and beyond 64 pending a new one cannot be shown.
#include "app/home_settings/screen_capture_prompt/screen_capture_permission_prompt_coordinator.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using PromptOutcome = ScreenCapturePermissionPromptOutcome;
using PromptList = std::vector<ScreenCapturePermissionPrompt>;

class ScreenCapturePermissionPromptCoordinatorTest : public ::testing::Test {
 protected:
  // One page's observation: every list it was sent, in order.
  struct Page {
    std::unique_ptr<ScreenCapturePermissionPromptStream> stream;
    std::vector<std::vector<std::string>> lists;  // the turns of each list
    boost::asio::cancellation_signal stop;
  };

  // Every wait and every page's reading ends before the streams they wait on go.
  ~ScreenCapturePermissionPromptCoordinatorTest() override {
    atOutcome_ = nullptr;
    run(coordinator_->cancelAllPrompts());
    for (const auto& page : pages_) page->stop.emit(boost::asio::cancellation_type::terminal);
    settle();
  }

  ScreenCapturePermissionPromptScope scope(const std::string& thread, const std::string& turn) const {
    return scopeOf(generation_, thread, turn);
  }
  static ScreenCapturePermissionPromptScope scopeOf(AgentRuntimeGeneration generation, const std::string& thread,
                                                    const std::string& turn) {
    return {generation, ThreadID::initValidatingAppServerValue(thread).value(),
            AgentTurnID::initValidatingAppServerValue(turn).value()};
  }
  // A turn waiting on `context` (the main one unless given); its outcome lands here once it has one.
  std::shared_ptr<std::optional<PromptOutcome>> await(const ScreenCapturePermissionPromptScope& raised,
                                                boost::asio::cancellation_slot slot = {},
                                                boost::asio::io_context* context = nullptr) {
    auto result = std::make_shared<std::optional<PromptOutcome>>();
    boost::asio::co_spawn(context ? *context : main_, coordinator_->awaitPromptOutcome(raised),
                          boost::asio::bind_cancellation_slot(slot, [this, result](std::exception_ptr failure, PromptOutcome outcome) {
                            ASSERT_FALSE(failure) << "the wait never fails";
                            *result = outcome;
                            if (atOutcome_) atOutcome_();
                          }));
    settle();
    return result;
  }
  void run(boost::asio::awaitable<void> step) {
    boost::asio::co_spawn(main_, std::move(step), [](std::exception_ptr failure) { ASSERT_FALSE(failure); });
    settle();
  }
  std::shared_ptr<Page> observe(const std::string& thread, foundation::Uuid observerID = foundation::Uuid::random()) {
    auto page = std::make_shared<Page>();
    page->stream = coordinator_->addObserver(observerID, ThreadID::initValidatingAppServerValue(thread).value());
    foundation::spawnTask(main_, read(page.get()), "prompt page reading", page->stop.slot());
    pages_.push_back(page);
    settle();
    return page;
  }
  static boost::asio::awaitable<void> read(Page* page) {
    while (auto prompts = co_await page->stream->next()) page->lists.push_back(turnsOf(*prompts));
  }
  static std::vector<std::string> turnsOf(const PromptList& prompts) {
    std::vector<std::string> turns;
    for (const auto& prompt : prompts) turns.push_back(prompt.turnID.rawValue());
    return turns;
  }
  // The pending prompt of the thread's turn.
  ScreenCapturePermissionPrompt promptOf(const std::string& thread, const std::string& turn) const {
    for (const auto& prompt : coordinator_->promptsForThread(ThreadID::initValidatingAppServerValue(thread).value())) {
      if (prompt.turnID.rawValue() == turn) return prompt;
    }
    ADD_FAILURE() << "no prompt pending for " << thread << "/" << turn;
    return {foundation::Uuid::random(), ThreadID::initValidatingAppServerValue(thread).value(),
            AgentTurnID::initValidatingAppServerValue(turn).value()};
  }
  // Runs what is ready on both contexts until only waits are left.
  void settle() {
    for (bool ran = true; ran;) {
      main_.restart();
      elsewhere_.restart();
      ran = main_.poll() + elsewhere_.poll() > 0;
    }
  }

  boost::asio::io_context main_;
  boost::asio::io_context elsewhere_;
  AgentRuntimeGeneration generation_{foundation::Uuid::random()};
  std::shared_ptr<ScreenCapturePermissionPromptCoordinator> coordinator_ =
      std::make_shared<ScreenCapturePermissionPromptCoordinator>(main_.get_executor());
  // After the contexts: a stream posts its leaving to the main one as it goes.
  std::vector<std::shared_ptr<Page>> pages_;
  std::function<void()> atOutcome_;  // run as each wait's outcome lands
};

using PromptLists = std::vector<std::vector<std::string>>;

TEST_F(ScreenCapturePermissionPromptCoordinatorTest, TheAnswerReachesEveryWaitOfTheTurnAfterThePageSawThePromptGo) {
  struct Case {
    const char* name;
    bool declined;
    bool requesterInstalled;
    PromptOutcome expected;
    int requesterRuns;
  };
  const Case cases[] = {
      {"declined", true, false, PromptOutcome::declined, 0},
      {"declined with a requester", true, true, PromptOutcome::declined, 0},
      {"allowed without a requester", false, false, PromptOutcome::authorizationRequestUnavailable, 0},
      {"allowed with a requester", false, true, PromptOutcome::authorizationRequested, 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    coordinator_ = std::make_shared<ScreenCapturePermissionPromptCoordinator>(main_.get_executor());
    int requesterRuns = 0;
    if (test.requesterInstalled) coordinator_->setAuthorizationRequester([&requesterRuns] { ++requesterRuns; });
    const auto page = observe("thread-1");
    std::vector<std::size_t> listsSeenAtOutcome;
    atOutcome_ = [&] { listsSeenAtOutcome.push_back(page->lists.size()); };
    const auto other = observe("thread-other");
    const auto first = await(scope("thread-1", "turn-a"));
    const auto second = await(scope("thread-1", "turn-a"), {}, &elsewhere_);
    EXPECT_EQ(page->lists, (PromptLists{{}, {"turn-a"}})) << "a second wait of the turn shares the prompt and tells nobody";
    EXPECT_EQ(other->lists, (PromptLists{{}, {}})) << "every observer is sent its thread's list after a change";
    EXPECT_FALSE(first->has_value());
    EXPECT_FALSE(second->has_value());

    const auto id = promptOf("thread-1", "turn-a").id;
    EXPECT_TRUE(coordinator_->resolvePrompt(id, test.declined).has_value());
    EXPECT_EQ(requesterRuns, 0) << "the requester starts in a task of its own";
    settle();
    EXPECT_EQ(*first, test.expected);
    EXPECT_EQ(*second, test.expected);
    EXPECT_EQ(page->lists, (PromptLists{{}, {"turn-a"}, {}}));
    EXPECT_EQ(listsSeenAtOutcome, (std::vector<std::size_t>{3, 3})) << "the page had its list before the turns their outcome";
    atOutcome_ = nullptr;
    EXPECT_EQ(requesterRuns, test.requesterRuns);
    EXPECT_EQ(coordinator_->resolvePrompt(id, true).error(), ScreenCapturePermissionPromptResolutionFailure::requestNotPending);
  }
}

TEST_F(ScreenCapturePermissionPromptCoordinatorTest, AThreadsPromptsAreListedOldestFirstAndOrdinalsAreNeverReused) {
  const auto page = observe("thread-1");
  for (const char* turn : {"turn-c", "turn-a", "turn-b", "turn-d"}) (void)await(scope("thread-1", turn));
  (void)await(scope("thread-2", "turn-x"));
  ASSERT_TRUE(coordinator_->resolvePrompt(promptOf("thread-1", "turn-c").id, true).has_value());
  (void)await(scope("thread-1", "turn-c"));
  settle();
  EXPECT_EQ(page->lists.back(), (std::vector<std::string>{"turn-a", "turn-b", "turn-d", "turn-c"}));
  EXPECT_EQ(turnsOf(coordinator_->promptsForThread(ThreadID::initValidatingAppServerValue("thread-2").value())),
            std::vector<std::string>{"turn-x"});
  const auto again = promptOf("thread-1", "turn-c");
  EXPECT_EQ(again.threadID.rawValue(), "thread-1");
}

TEST_F(ScreenCapturePermissionPromptCoordinatorTest, ATurnsEndAndTheRuntimesStopEndTheirPromptsAsCancelled) {
  const auto page = observe("thread-1");
  const auto ended = await(scope("thread-1", "turn-a"));
  const auto other = await(scope("thread-1", "turn-b"));
  const auto elsewhere = await(scope("thread-2", "turn-c"), {}, &elsewhere_);
  const auto withdrawnID = promptOf("thread-1", "turn-a").id;

  run(coordinator_->withdrawPrompt(scope("thread-1", "turn-a")));
  EXPECT_EQ(*ended, PromptOutcome::cancelled);
  EXPECT_FALSE(other->has_value());
  EXPECT_EQ(page->lists, (PromptLists{{}, {"turn-a"}, {"turn-a", "turn-b"}, {"turn-a", "turn-b"}, {"turn-b"}}));
  run(coordinator_->withdrawPrompt(scope("thread-1", "turn-a")));
  EXPECT_EQ(page->lists.size(), 5u) << "withdrawing what is not pending tells nobody";
  EXPECT_EQ(coordinator_->resolvePrompt(withdrawnID, false).error(),
            ScreenCapturePermissionPromptResolutionFailure::requestNotPending);

  run(coordinator_->cancelAllPrompts());
  EXPECT_EQ(*other, PromptOutcome::cancelled);
  EXPECT_EQ(*elsewhere, PromptOutcome::cancelled);
  EXPECT_EQ(page->lists.back(), std::vector<std::string>{});
  const auto told = page->lists.size();
  run(coordinator_->cancelAllPrompts());
  EXPECT_EQ(page->lists.size(), told + 1) << "observers are told even when nothing was pending";
}

TEST_F(ScreenCapturePermissionPromptCoordinatorTest, AScopeOfAnotherLaunchIsAnotherPrompt) {
  const auto stale = scopeOf(AgentRuntimeGeneration{foundation::Uuid::random()}, "thread-1", "turn-a");
  const auto earlier = await(stale);
  const auto current = await(scope("thread-1", "turn-a"));
  const auto listed = coordinator_->promptsForThread(ThreadID::initValidatingAppServerValue("thread-1").value());
  ASSERT_EQ(listed.size(), 2u) << "the same thread and turn of two launches";
  EXPECT_NE(listed[0].id, listed[1].id);

  run(coordinator_->withdrawPrompt(stale));
  EXPECT_EQ(*earlier, PromptOutcome::cancelled);
  EXPECT_FALSE(current->has_value()) << "the current launch's prompt stays";
  EXPECT_EQ(coordinator_->resolvePrompt(listed[0].id, true).error(),
            ScreenCapturePermissionPromptResolutionFailure::requestNotPending);
  ASSERT_TRUE(coordinator_->resolvePrompt(listed[1].id, true).has_value());
  settle();
  EXPECT_EQ(*current, PromptOutcome::declined);
}

TEST_F(ScreenCapturePermissionPromptCoordinatorTest, BeyondSixtyFourPendingANewPromptCannotBeShown) {
  const auto page = observe("thread-1");
  for (std::size_t turn = 0; turn < ScreenCapturePermissionPromptCoordinator::kPendingLimit; ++turn) {
    (void)await(scope("thread-1", "turn-" + std::to_string(turn)));
  }
  const auto told = page->lists.size();
  const auto refused = await(scope("thread-1", "turn-64"));
  EXPECT_EQ(*refused, PromptOutcome::presentationUnavailable);
  EXPECT_EQ(page->lists.size(), told) << "nothing was registered, nobody told";
  EXPECT_EQ(page->lists.back().size(), 64u);

  const auto joined = await(scope("thread-1", "turn-0"));
  EXPECT_FALSE(joined->has_value()) << "a pending prompt still takes another wait";
  run(coordinator_->withdrawPrompt(scope("thread-1", "turn-3")));
  const auto shown = await(scope("thread-1", "turn-64"));
  EXPECT_FALSE(shown->has_value()) << "room again after one ended";
  EXPECT_EQ(page->lists.back().back(), "turn-64");
}

TEST_F(ScreenCapturePermissionPromptCoordinatorTest, AWaitThatIsCancelledLeavesThePromptToTheTurnsOtherWaits) {
  const auto page = observe("thread-1");
  boost::asio::cancellation_signal firstStop;
  boost::asio::cancellation_signal secondStop;
  const auto first = await(scope("thread-1", "turn-a"), firstStop.slot());
  const auto second = await(scope("thread-1", "turn-a"), secondStop.slot(), &elsewhere_);
  const auto id = promptOf("thread-1", "turn-a").id;

  firstStop.emit(boost::asio::cancellation_type::terminal);
  settle();
  EXPECT_EQ(*first, PromptOutcome::cancelled) << "a cancelled wait answers, it does not fail";
  EXPECT_FALSE(second->has_value());
  EXPECT_EQ(page->lists, (PromptLists{{}, {"turn-a"}})) << "the prompt stays for the other wait";

  secondStop.emit(boost::asio::cancellation_type::terminal);
  settle();
  EXPECT_EQ(*second, PromptOutcome::cancelled);
  EXPECT_EQ(page->lists, (PromptLists{{}, {"turn-a"}, {}})) << "its last wait gone, the prompt leaves the page";
  EXPECT_EQ(coordinator_->resolvePrompt(id, true).error(),
            ScreenCapturePermissionPromptResolutionFailure::requestNotPending);
}

TEST_F(ScreenCapturePermissionPromptCoordinatorTest, AnObserverStaysUntilItsStreamIsDropped) {
  const auto observerID = foundation::Uuid::random();
  coordinator_->addObserver(observerID, ThreadID::initValidatingAppServerValue("thread-1").value()).reset();
  // Registered again under the same id before the first registration's removal ran.
  const auto page = observe("thread-1", observerID);
  (void)await(scope("thread-1", "turn-a"));
  EXPECT_EQ(page->lists, (PromptLists{{}, {"turn-a"}}));
}

// The application installs its one requester at launch; a second one is a composition that ran twice.
TEST_F(ScreenCapturePermissionPromptCoordinatorTest, TheRequesterIsInstalledOnceAndASecondStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<std::string> ran;
  coordinator_->setAuthorizationRequester([&ran] { ran.push_back("first"); });
  EXPECT_DEATH(coordinator_->setAuthorizationRequester([&ran] { ran.push_back("second"); }),
               "contract violation: the screen-capture authorization requester is installed once");
  const auto outcome = await(scope("thread-1", "turn-a"));
  ASSERT_TRUE(coordinator_->resolvePrompt(promptOf("thread-1", "turn-a").id, false).has_value());
  settle();
  EXPECT_EQ(*outcome, PromptOutcome::authorizationRequested);
  EXPECT_EQ(ran, std::vector<std::string>{"first"});
}

}  // namespace
}  // namespace wayfern
