// Both persistent observers on tabs of a real headless chromium, behind a broker played over a real Unix
// socket: a page's alert and prompt answered and proven, its console lines and exception collected.
#include <gtest/gtest.h>

#include <thread>

#include "browser_provider/persistent_observers/developer_logs/persistent_dev_log_observer.hpp"
#include "browser_provider/persistent_observers/dialog_observer/persistent_dialog_observer.hpp"
#include "browser_provider/persistent_observers/tab_observation/testing/chromium_observed_browser.hpp"
#include "foundation/testing/eventually.hpp"

namespace browser_provider {
namespace {

using foundation::testing::kWaitLimit;
using namespace std::chrono_literals;
using foundation::Json;

class ObserversInChromium : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    profile_ = new foundation::testing::TemporaryDirectory();
    auto started = testing::ChromiumDebuggingPipe::start(profile_->path());
    ASSERT_TRUE(started) << started.error();
    browser_ = new testing::ChromiumDebuggingPipe(std::move(*started));
  }
  static void TearDownTestSuite() {
    delete browser_;
    delete profile_;
  }
  void SetUp() override {
    ASSERT_NE(browser_, nullptr);
    observed_.emplace(*browser_);
    auto tab = observed_->openTab("about:blank");
    ASSERT_TRUE(tab) << tab.error();
    target_ = BrowserPageTarget{"chromium", "pipe", *tab};
  }
  PersistentTabChannel::Deadline deadline() const { return BrowserConnectionClock::now() + kWaitLimit; }
  // The page's dialog, once the observer sees it open.
  std::optional<BrowserPersistentDialogState> awaitDialog(CorvaneZurireviPersistentDialogObserver& observer) const {
    const auto until = BrowserConnectionClock::now() + kWaitLimit;
    while (BrowserConnectionClock::now() < until) {
      auto state = observer.currentState();
      if (!state) {
        ADD_FAILURE() << state.error().code();
        return std::nullopt;
      }
      if (*state) return *state;
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }
  static BrowserDialogBinding bindingOf(const BrowserPersistentDialogState& state, const BrowserPageTarget& target) {
    return {"dialog-1", state.generationID, "invocation-1",      target,   state.sourceDocument,
            state.type, state.message,      state.defaultPrompt, state.url};
  }

  static inline foundation::testing::TemporaryDirectory* profile_ = nullptr;
  static inline testing::ChromiumDebuggingPipe* browser_ = nullptr;
  std::optional<testing::ChromiumObservedBrowser> observed_;
  BrowserPageTarget target_;
};

TEST_F(ObserversInChromium, AlertAndPromptAnsweredAndProven) {
  auto observer =
      CorvaneZurireviPersistentDialogObserver::init(target_, observed_->connection(), observed_->broker(), deadline());
  ASSERT_TRUE(observer) << observer.error().code();
  BrowserProgramActionApprovalRequest approval;
  approval.method = "browser.dialog.respond";
  approval.operationDigest = std::string(64, 'a');

  ASSERT_TRUE(observed_->runInPage(target_.tabID, "setTimeout(() => alert('Saved'), 0)"));
  const auto alert = awaitDialog(**observer);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->type, BrowserJavaScriptDialogType::alert);
  EXPECT_EQ(alert->message, "Saved");
  EXPECT_EQ(alert->url, "about:blank");
  const BrowserDialogResponseRequest accept{target_, "dialog-1", BrowserDialogResponseAction::accept, {}};
  auto answered = (*observer)->respond(bindingOf(*alert, target_), accept, approval);
  ASSERT_TRUE(answered) << answered.error().code();
  EXPECT_EQ(*answered->findString("dialogType"), "alert");
  // The same dialog again: it is the one that closed.
  EXPECT_EQ((*observer)->respond(bindingOf(*alert, target_), accept, approval).error(),
            BrowserProgramFailure::browserDialogFailed(BrowserDialogFailureKind::alreadyClosed, "dialog-already-closed",
                                                       target_.jsonValue(), false));

  ASSERT_TRUE(observed_->runInPage(target_.tabID, "setTimeout(() => { window.answer = prompt('Name?', 'anon'); }, 0)"));
  const auto prompt = awaitDialog(**observer);
  ASSERT_TRUE(prompt);
  EXPECT_NE(prompt->generationID, alert->generationID);
  EXPECT_EQ(prompt->defaultPrompt, "anon");
  const BrowserDialogResponseRequest named{target_, "dialog-1", BrowserDialogResponseAction::accept, "Ada"};
  answered = (*observer)->respond(bindingOf(*prompt, target_), named, approval);
  ASSERT_TRUE(answered) << answered.error().code();
  auto answer = observed_->runInPage(target_.tabID, "window.answer");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer->find("result")->find("value"), Json("Ada"));

  EXPECT_EQ((*observer)->stop(false), std::nullopt);
  EXPECT_FALSE(observed_->leased(target_.tabID));
}

TEST_F(ObserversInChromium, ConsoleLinesAndExceptionsCollected) {
  auto observer =
      CorvaneZurireviPersistentDevLogObserver::init(target_, observed_->connection(), observed_->broker(), deadline());
  ASSERT_TRUE(observer) << observer.error().code();
  ASSERT_TRUE(observed_->runInPage(target_.tabID,
                                   "console.log('hello', 42, true, null); console.warn('careful');"
                                   "setTimeout(() => { throw new Error('boom'); }, 0)"));
  std::vector<BrowserDevLogEntry> entries;
  for (const auto until = BrowserConnectionClock::now() + kWaitLimit; BrowserConnectionClock::now() < until;) {
    auto read = (*observer)->entries({}, {}, 100);
    ASSERT_TRUE(read) << read.error().code();
    entries = *read;
    if (entries.size() >= 3) break;
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(entries.size(), 3U);
  EXPECT_EQ(entries[0].level, BrowserDevLogLevel::log);
  EXPECT_EQ(entries[0].message, "hello 42 true null");
  EXPECT_EQ(entries[1].level, BrowserDevLogLevel::warn);
  EXPECT_EQ(entries[1].message, "careful");
  EXPECT_EQ(entries[2].level, BrowserDevLogLevel::error);
  EXPECT_TRUE(entries[2].message.starts_with("Error: boom")) << entries[2].message;
  EXPECT_EQ((*observer)->entries("boom", std::set{BrowserDevLogLevel::error}, 10)->size(), 1U);
  EXPECT_EQ((*observer)->stop(false), std::nullopt);
  EXPECT_FALSE(observed_->leased(target_.tabID));
}

}  // namespace
}  // namespace browser_provider
