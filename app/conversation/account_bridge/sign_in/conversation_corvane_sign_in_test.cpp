// The page's sign-in over the real account service: the account service stand-in over HTTPS, the real
// credential broker and native authenticator, whose loopback callback server the browser's sign-in page
// (played by the test) reaches over real HTTP; the turn commands' account gate through the real command executor, over the
// real bus with the stand-in runtime.
#include "app/conversation/account_bridge/sign_in/conversation_corvane_sign_in.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "app/account/account_client/api/account_service_test_support.hpp"
#include "app/account/native_sign_in/testing/sign_in_page_player.hpp"
#include "app/conversation/account_bridge/sign_in/corvane_sign_in_request.hpp"
#include "app/conversation/account_bridge/testing/stand_in_corvane_account.hpp"
#include "app/conversation/commands/testing/commands_fixture.hpp"
#include "foundation/testing/eventually.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using stand_ins::AccountServiceStandIn;

class ConversationCorvaneSignInTest : public testing::ConversationCommandsFixture {
 protected:
  ConversationCorvaneSignInTest() { startItem(); }

  void composeAccount(bool personSignsIn) {
    // The person signs in (the page posts the token to the callback server) or walks away.
    page_ = std::make_shared<testing::SignInPagePlayer>(
        personSignsIn ? testing::SignInPagePlayer::Answer::post : testing::SignInPagePlayer::Answer::nothing,
        AccountServiceStandIn::webBaseURL(), "callback-token-0123456789");
    account_ = testing::standInCorvaneAccount(io_.get_executor(), accountService_, page_, clock_);
    signIn_ = std::make_unique<ConversationCorvaneSignIn>(ConversationCorvaneSignIn::Dependencies{
        .accounts = CorvaneAccountAccess{account_},
        .interfaceLanguage = [this] { return language_; },
        .rememberRequestingWindow = [this] { return std::function<void()>([this] { ++windowReactivations_; }); },
        .clock = &clock_,
        .wallClock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'772'356'542)); }});
  }

  ConversationBridgeCommand signInCommand(std::string_view params, std::string requestID = "sign-in-1") const {
    return command(ConversationBridgeCommandKind::corvaneSignIn, params, std::move(requestID));
  }
  std::future<void> startCommand(ConversationBridgeCommand command) {
    return launch([](ConversationCorvaneSignIn& signIn, testing::CommandTestItem& item,
                     ConversationBridgeCommand carried) -> boost::asio::awaitable<void> {
      co_await signIn.handle(item, std::move(carried));
    }(*signIn_, *item_, std::move(command)));
  }
  void runCommand(ConversationBridgeCommand command) { wait(startCommand(std::move(command))); }
  void wait(std::future<void> done) {
    ASSERT_EQ(done.wait_for(foundation::testing::kWaitLimit), std::future_status::ready);
    done.get();
  }

  // The attempt the page sees once the sign-in runs.
  CorvaneSignInAttemptID runningAttempt() {
    return *foundation::testing::readUntil([&] { return await(account_->state()).signInAttemptID(); },
                                           [](const auto& running) { return running.has_value(); },
                                           "no sign-in started");
  }
  std::string resultOutcome(const testing::CommandAnswer& answer) const {
    if (!answer.result) return "failure " + answer.failure->code();
    return *answer.result->findString("outcome");
  }

  AccountServiceStandIn accountService_;
  std::shared_ptr<testing::SignInPagePlayer> page_;
  std::shared_ptr<CorvaneAccountService> account_;
  std::unique_ptr<ConversationCorvaneSignIn> signIn_;
  WayfernLanguage language_ = WayfernLanguage::english;
  int windowReactivations_ = 0;
};

TEST_F(ConversationCorvaneSignInTest, ASignInInTheBrowserAnswersSignedInAndBringsTheWindowBack) {
  composeAccount(true);
  language_ = WayfernLanguage::korean;
  runCommand(signInCommand(R"({"action":"start"})"));
  EXPECT_EQ(resultOutcome(onlyAnswer()), "signedIn");
  EXPECT_EQ(windowReactivations_, 1);
  EXPECT_EQ(signIn_->signInFailureEvidence(), std::nullopt);
  ASSERT_EQ(page_->opened.size(), 1u);
  EXPECT_NE(page_->opened[0].find("/" + std::string(rawValue(CorvaneNativeLoginLocale::english)) + "/auth/native"),
            std::string::npos)
      << "a Korean interface asks for the English page: " << page_->opened[0];
}

TEST_F(ConversationCorvaneSignInTest, ASignInTimingOutFailsWithEvidenceWhoseDiagnosisIsExact) {
  composeAccount(false);
  auto started = startCommand(signInCommand(R"({"action":"start"})", "sign-in-7"));
  (void)runningAttempt();
  advanceOnceSleeping(1, 12'500ms);
  advanceOnceSleeping(1, 300s);
  wait(std::move(started));
  EXPECT_EQ(onlyFailureCode(), "corvaneAccountFailed");
  EXPECT_EQ(windowReactivations_, 0);
  ASSERT_TRUE(signIn_->signInFailureEvidence());
  const auto& evidence = *signIn_->signInFailureEvidence();
  EXPECT_TRUE(evidence.starts_with("Failure time: 2026-03-01T09:15:42Z\nDuration seconds: ")) << evidence;
  EXPECT_NE(evidence.find("\nBridge request ID: sign-in-7\nauthentication / callbackTimedOut"), std::string::npos)
      << evidence;
  EXPECT_FALSE(evidence.ends_with('\n'));
}

TEST_F(ConversationCorvaneSignInTest, ACancelOfTheRunningAttemptEndsItAndAStaleOneChangesNothing) {
  composeAccount(false);
  auto started = startCommand(signInCommand(R"({"action":"start"})", "sign-in-1"));
  const auto attempt = runningAttempt();
  runCommand(signInCommand(R"({"action":"cancel","attemptID":")" + foundation::Uuid::random().text() + R"("})",
                           "cancel-stale"));
  ASSERT_EQ(item_->answers.size(), 1u);
  EXPECT_EQ(resultOutcome(item_->answers[0]), "stale");
  runCommand(signInCommand(R"({"action":"cancel","attemptID":")" + attempt.rawValue.lowercaseText() + R"("})",
                           "cancel-running"));
  wait(std::move(started));
  ASSERT_EQ(item_->answers.size(), 3u);
  for (const auto& answer : item_->answers) {
    if (answer.requestID != "cancel-stale") {
      EXPECT_EQ(resultOutcome(answer), "cancelled") << answer.requestID;
    }
  }
  EXPECT_EQ(signIn_->signInFailureEvidence(), std::nullopt) << "an abandoned sign-in keeps no evidence";
}

TEST_F(ConversationCorvaneSignInTest, ParamsOfAnyOtherShapeAreRefused) {
  composeAccount(true);
  for (const std::string params :
       {R"("start")", R"({})", R"({"action":1})", R"({"action":"begin"})", R"({"action":"start","x":1})",
        R"({"action":"cancel"})", R"({"action":"cancel","attemptID":"not-a-uuid"})",
        R"({"action":"cancel","attemptID":"0123456789abcdef0123456789abcdef"})",
        R"({"action":"cancel","attemptID":7})"}) {
    item_->answers.clear();
    runCommand(signInCommand(params));
    EXPECT_EQ(onlyFailureCode(), "invalidCorvaneSignInRequest") << params;
  }
  EXPECT_TRUE(page_->opened.empty());
}

TEST_F(ConversationCorvaneSignInTest, WithoutAnAccountServiceTheCommandSaysSo) {
  signIn_ = std::make_unique<ConversationCorvaneSignIn>(ConversationCorvaneSignIn::Dependencies{
      .accounts = CorvaneAccountAccess{CorvaneAccountCompositionFailure::environmentConfigurationMissing()},
      .interfaceLanguage = [] { return WayfernLanguage::english; },
      .rememberRequestingWindow = nullptr,
      .clock = &clock_});
  runCommand(signInCommand(R"({"action":"start"})"));
  EXPECT_EQ(onlyFailureCode(), "corvaneAccountUnavailable");
}

TEST_F(ConversationCorvaneSignInTest, TurnCommandsWaitForAnAcceptedAccountWhileOthersRun) {
  composeAccount(true);
  item_->accountGate = [this] { return corvaneAuthenticationAccepted(CorvaneAccountAccess{account_}); };
  run(command(ConversationBridgeCommandKind::threadTurnStart, R"({"input":[],"clientUserMessageId":"m-1"})", "turn-1"));
  EXPECT_EQ(onlyFailureCode(), "authenticationNotAccepted");
  item_->answers.clear();
  run(command(ConversationBridgeCommandKind::modelList, "{}", "models-1"));
  ASSERT_EQ(item_->answers.size(), 1u);
  EXPECT_FALSE(item_->answers[0].failure && item_->answers[0].failure->code() == "authenticationNotAccepted");

  item_->answers.clear();
  runCommand(signInCommand(R"({"action":"start"})"));
  EXPECT_TRUE(await(corvaneAuthenticationAccepted(CorvaneAccountAccess{account_})));
  EXPECT_FALSE(await(corvaneAuthenticationAccepted(
      CorvaneAccountAccess{CorvaneAccountCompositionFailure::environmentConfigurationMissing()})));
}

}  // namespace
}  // namespace wayfern
