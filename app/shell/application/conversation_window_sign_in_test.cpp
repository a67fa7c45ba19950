// A whole conversation as a person holds it with the local stand-ins: signed out, they sign in through the
// account service stand-in's sign-in page in a browser, whose local account sends the browser on to the
// application's deep link; then the conversation window, over the real bus and the stand-in runtime with
// the scenario `./dev run` stages, answers two messages with streamed replies, lists the new thread in its
// history, and reopening it from the history shows both turns again.
#include <gtest/gtest.h>

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <future>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/account/native_sign_in/desktop_url_opening.hpp"
#include "app/shell/application/testing/conversation_window_fixture.hpp"
#include "foundation/testing/build_paths.hpp"
#include "stand_ins/browser/local_account_sign_in.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

// The person's browser: opens the page the application asks for, follows the local account's link, and
// hands the deep link it is sent to on to the application, as the desktop's handler of the application's
// URL scheme does. It browses on a thread of its own, as a browser runs beside the application.
class SignInBrowser final : public DesktopURLOpening {
 public:
  SignInBrowser(stand_ins::BrowserNetwork network, std::function<std::future<bool>(std::string)> openDeepLink)
      : network_(std::move(network)), openDeepLink_(std::move(openDeepLink)) {}
  ~SignInBrowser() override { finish(); }

  boost::asio::awaitable<bool> openURL(std::string url) override {
    finish();
    opened_.push_back(url);
    browsing_ = std::thread([this, url] { browse(url); });
    co_return true;
  }

  // Waits until the browser is done; what it saw can be read then.
  void finish() {
    if (browsing_.joinable()) browsing_.join();
  }
  const std::vector<std::string>& opened() const { return opened_; }
  const std::string& deepLink() const { return deepLink_; }
  // Whether the application took the deep link as its sign-in's callback.
  bool deepLinkAccepted() { return handedOver_.valid() && handedOver_.get(); }

 private:
  void browse(const std::string& url) {
    const auto deepLink = stand_ins::continueAsLocalAccount(url, network_);
    if (!deepLink) return;
    deepLink_ = *deepLink;
    handedOver_ = openDeepLink_(deepLink_);
  }

  stand_ins::BrowserNetwork network_;
  std::function<std::future<bool>(std::string)> openDeepLink_;
  std::vector<std::string> opened_;
  std::string deepLink_;
  std::future<bool> handedOver_;
  std::thread browsing_;
};

class ConversationWindowSignInTest : public testing::ConversationWindowFixture {
 protected:
  ConversationWindowSignInTest() {
    browser_ = std::make_shared<SignInBrowser>(
        stand_ins::BrowserNetwork{.certificateAuthority = stand_ins::AccountServiceStandIn::certificateAuthorityFile(),
                                  .connectTo = accountService_.connectTo()},
        [this](std::string url) { return handleSignInCallback(std::move(url)); });
    urlOpener_ = browser_;
  }

  // The scenario `./dev run` stages.
  std::string scenario() const override {
    return foundation::testing::readTestFile(foundation::testing::buildPath("CT_STAND_IN_SCENARIOS_DIRECTORY") +
                                             "/conversations.json");
  }

  std::string shown(const std::string& kind) {
    return call("return [...document.querySelectorAll('.entry-" + kind + "')].map((e) => e.textContent.trim()).join('|');")
        .text.value_or("");
  }

  std::shared_ptr<SignInBrowser> browser_;
};

class ConversationWindowSignInConversationTest : public ConversationWindowSignInTest {
 protected:
  // Signs in through the browser, then holds a two-message conversation in a new task until the history
  // lists its thread.
  void signInAndHoldAConversation() {
    showWindow(false);
    const bool signedIn = signIn();
    browser_->finish();
    ASSERT_TRUE(signedIn) << "the sign-in failed";
    ASSERT_EQ(browser_->opened().size(), 1u);
    const std::regex pageURL(R"(https://localhost/en/auth/native\?native_port=\d+&native_nonce=([0-9a-f]{64})&app=corvane_talvo)");
    std::smatch page;
    ASSERT_TRUE(std::regex_match(browser_->opened().front(), page, pageURL)) << browser_->opened().front();
    EXPECT_EQ(browser_->deepLink(), "corvane-talvo://auth/native-callback?token=" +
                                        std::string(stand_ins::AccountServiceStandIn::kIssuedAccessToken) + "&nonce=" + page[1].str());
    EXPECT_TRUE(browser_->deepLinkAccepted());
    EXPECT_EQ(accountState(), CorvaneAccountState::Case::ready);

    startNewTask();
    type("Tidy the notes");
    // A message that names none of the scenario's replies gets its greeting, which lists what to try.
    EXPECT_TRUE(agentAnswers().starts_with("Hello from the stand-in runtime.")) << agentAnswers();
    // As a person would, the next message waits for the turn to end: sent while it runs, it would steer it.
    EXPECT_EQ(waitFor("document.querySelector('.composer .stop').hidden", [](const std::string& hidden) { return hidden == "true"; }),
              "true");
    type("And the list");
    EXPECT_EQ(waitFor("[...document.querySelectorAll('.entry-agent .markdown')].length", [](const std::string& count) { return count == "2"; }),
              "2");
    // Each message shows once: the runtime's copy takes the place of the page's own.
    EXPECT_EQ(waitFor("document.querySelectorAll('.entry-user').length", [](const std::string& count) { return count == "2"; }),
              "2");
    EXPECT_EQ(standInReceivedCount("\"thread/start\""), 1);
    EXPECT_EQ(standInReceivedCount("\"turn/start\""), 2);
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return historyLists("thread-1"); }, 60s));
    holdForScreenshot();
  }
};

TEST_F(ConversationWindowSignInConversationTest, APersonSignsInThroughTheBrowserAndHoldsAConversation) {
  signInAndHoldAConversation();
}

TEST_F(ConversationWindowSignInConversationTest, AConversationReopensFromTheHistoryWithBothTurns) {
  signInAndHoldAConversation();
  if (HasFatalFailure()) return;
  // Another new task lets the conversation go; opening it from the history shows both turns again.
  startNewTask();
  // The row is listed since its thread started; what it previews depends on when the list was last read.
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return historyLists("thread-1"); }, 30s));
  const auto threads = history_->historyThreads();
  ASSERT_EQ(threads.size(), 1u);
  history_->selectHistoryThread(threads.front().id);
  ASSERT_TRUE(testing::runMainLoopUntil([&] { return conversationView_->historyConversation()->threadID().has_value(); }, 30s));
  view_ = conversationView_->surface()->webView();
  const auto answers = waitFor("[...document.querySelectorAll('.entry-agent .markdown')].length",
                               [](const std::string& count) { return count == "2"; });
  EXPECT_EQ(answers, "2");
  const std::string asked = shown("user");
  EXPECT_NE(asked.find("Tidy the notes"), std::string::npos) << asked;
  EXPECT_NE(asked.find("And the list"), std::string::npos) << asked;
  // The page resumed the thread with its remembered permissions and read the turns back from the runtime;
  // each message shows once, without the submission time the application appended to it.
  EXPECT_GE(standInReceivedCount("\"thread/resume\""), 1);
  EXPECT_EQ(standInReceivedCount("\"thread/turns/list\""), 1);
  EXPECT_EQ(waitFor("document.querySelectorAll('.entry-user').length", [](const std::string& count) { return count == "2"; }),
            "2");
  EXPECT_EQ(waitFor("document.querySelector('.banner').hidden", [](const std::string& hidden) { return hidden == "true"; }),
            "true");
  // The runtime gave the thread back when the first conversation went, so no message was lost.
  EXPECT_EQ(standInReceivedCount("\"thread/unsubscribe\""), 1);
  EXPECT_EQ(shown("error"), "");
  holdForScreenshot();
}

}  // namespace
}  // namespace wayfern
