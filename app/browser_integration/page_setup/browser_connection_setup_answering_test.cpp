// The setup and cancel flows' ways to end, over the real bus and the stand-in runtime: what the
// runtime receives, what the page and analytics learn, and where the claim is left.
#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>

#include "app/browser_integration/page_setup/testing/page_setup_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::SetupRequest;
using SetupFailure = ConversationBrowserConnectionSetupFailure;

SetupFailure storeOpenFailure() {
  return {SetupFailure::Case::storeOpen, std::nullopt,
          ConversationBrowserStoreOpenFailure{ConversationBrowserStoreOpenFailure::Case::automationReadFailed, -1743}};
}

class BrowserConnectionSetupAnsweringTest : public testing::PageSetupFixture {};

TEST_F(BrowserConnectionSetupAnsweringTest, AFailedSetupDeclinesOnlyWhatTheUserCannotActOn) {
  struct Case {
    std::string id;
    bool userInteraction;
    std::string decision;
    SetupFailure failure;
    std::optional<std::string> declineCode;  // the runtime is declined with it; else it receives nothing
    std::string declineDetails;
  };
  const std::vector<Case> cases{
      {"81", true, "install", storeOpenFailure(), "browserSetupAutomationReadFailed",
       "storeOpen(automationReadFailed(-1743))"},
      {"82", true, "update",
       SetupFailure{SetupFailure::Case::integration, "corvaneZurireviBrowserTargetUnavailable", std::nullopt},
       "corvaneZurireviBrowserTargetUnavailable", "integration(corvaneZurireviBrowserTargetUnavailable)"},
      {"83", true, "connect", SetupFailure::of(SetupFailure::Case::requestNoLongerActive), std::nullopt, ""},
      {"84", true, "install", SetupFailure::of(SetupFailure::Case::cancelled), std::nullopt, ""},
      {"85", false, "automatic_connect", SetupFailure::of(SetupFailure::Case::requestNoLongerActive),
       "browserSetupRequestNoLongerActive", "requestNoLongerActive"},
  };
  std::vector<SetupRequest> requests;
  for (const auto& testCase : cases) requests.push_back({testCase.id, testCase.userInteraction});
  startWith(requests);
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.id);
    const auto requestID = VadedRequestID::integer(std::stoll(testCase.id));
    coordinator_->outcome = std::unexpected(testCase.failure);
    auto page = makePage();
    runCommand(page, paramsFor(requestID, testCase.decision));
    if (testCase.declineCode) {
      EXPECT_TRUE(page->declined()) << page->failureCode();
      EXPECT_TRUE(
          standInReceived(reply(testCase.id, R"("result":{"_meta":{"corvane_talvo_setup_details":")" +
                                                 testCase.declineDetails + R"(","corvane_talvo_setup_failure":")" +
                                                 *testCase.declineCode + R"("},"action":"decline"})")));
    } else {
      EXPECT_EQ(page->failureCode(), testCase.failure.code());
      EXPECT_TRUE(isPending(requestID));
      EXPECT_EQ(claimOf(requestID), std::nullopt);
    }
    const auto events = eventNames();
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(events.back().ends_with("_failed")) << events.back();
  }
}

TEST_F(BrowserConnectionSetupAnsweringTest, ALongFailureReachesTheRuntimeCutTo3000CharactersAndMarked) {
  startWith({{"81"}});
  const std::string code(4'000, 'x');
  coordinator_->outcome = std::unexpected(SetupFailure{SetupFailure::Case::integration, code, std::nullopt});
  auto page = makePage();
  runCommand(page, paramsFor(VadedRequestID::integer(81), "install"));
  ASSERT_TRUE(page->declined()) << page->failureCode();
  const auto details = ("integration(" + code + ")").substr(0, 3'000) + " [truncated]";
  EXPECT_TRUE(standInReceived(R"("corvane_talvo_setup_details":")" + details + R"(","corvane_talvo_setup_failure":")" +
                              code + "\""));
}

TEST_F(BrowserConnectionSetupAnsweringTest, AnAutomaticConnectionIsTriedOnceAndOnlyWhereItCanSucceed) {
  startWith({{"81", false}, {"82", true, "missing"}, {"83", true, "missing"}});
  const auto unattended = VadedRequestID::integer(81);
  // Four seconds leave less than the five kept for the answer: the request stays pending, unclaimed.
  auto hurried = makePage();
  runCommand(hurried, paramsFor(unattended, "automatic_connect"), 4'000);
  EXPECT_EQ(hurried->failureCode(), "browserSetupDeadlineExceeded");
  EXPECT_EQ(claimOf(unattended), std::nullopt);
  EXPECT_TRUE(coordinator_->actions.empty());
  auto again = makePage();
  runCommand(again, paramsFor(unattended, "automatic_connect"));
  EXPECT_EQ(again->failureCode(), "browserSetupAutomaticConnectionUnavailable");
  auto cancel = makePage();
  runCommand(cancel, paramsFor(unattended, "cancel"), 4'000);
  EXPECT_TRUE(cancel->resolved()) << cancel->failureCode();
  EXPECT_TRUE(standInReceived(reply("81", kCancel)));
  // A request that asks the user, with no extension seen by the runtime: the local Chrome decides.
  EXPECT_EQ(coordinator_->evidenceReads, 0);
  coordinator_->evidence->status = "missing";
  auto missing = makePage();
  runCommand(missing, paramsFor(VadedRequestID::integer(82), "automatic_connect"));
  EXPECT_EQ(missing->failureCode(), "browserSetupAutomaticConnectionUnavailable");
  coordinator_->evidence->status = "unknown";
  auto unknown = makePage();
  runCommand(unknown, paramsFor(VadedRequestID::integer(83), "automatic_connect"));
  EXPECT_TRUE(unknown->resolved()) << unknown->failureCode();
  EXPECT_TRUE(standInReceived(reply("83", kAccept)));
  EXPECT_EQ(coordinator_->evidenceReads, 2);
  // A target that does not fit the page is refused before any claim.
  coordinator_->evidence = std::unexpected(SetupFailure::of(SetupFailure::Case::targetContextMismatch));
  auto mismatch = makePage();
  runCommand(mismatch, paramsFor(VadedRequestID::integer(82), "automatic_connect"));
  EXPECT_EQ(mismatch->failureCode(), "browserSetupTargetContextMismatch");
  EXPECT_EQ(claimOf(VadedRequestID::integer(82)), std::nullopt);
}

TEST_F(BrowserConnectionSetupAnsweringTest, ThePageDeadlineAndTheSetupDeadlineBoundTheCoordinator) {
  startWith({{"81"}, {"82", false}});
  auto page = makePage();
  const auto started = clock_.continuousNow();
  runCommand(page, paramsFor(VadedRequestID::integer(81), "install"), 30'000);
  ASSERT_TRUE(page->resolved());
  // The command's 30 s less the 5 s kept for the answer; an unattended request's 120 s bound it too.
  EXPECT_EQ(coordinator_->deadlines.back(), started + 25s);
  auto automatic = makePage();
  runCommand(automatic, paramsFor(VadedRequestID::integer(82), "automatic_connect"), 300'000);
  ASSERT_TRUE(automatic->resolved());
  EXPECT_LE(coordinator_->deadlines.back(), started + 115s);
}

TEST_F(BrowserConnectionSetupAnsweringTest, APageThatWentAwayIsNotAnsweredAndTheClaimIsGivenBack) {
  startWith({{"81"}, {"82"}});
  coordinator_->holding = true;
  auto succeeding = makePage();
  auto running = begin(succeeding, paramsFor(VadedRequestID::integer(81), "install"));
  runMainUntil([&] { return coordinator_->working; });
  succeeding->documentCurrent = false;
  coordinator_->holding = false;
  finish(running);
  EXPECT_EQ(succeeding->answerCount(), 0u);
  EXPECT_EQ(claimOf(VadedRequestID::integer(81)), std::nullopt);
  EXPECT_EQ(eventNames(), std::vector<std::string>{"browser_setup_install_attempted"});

  // A failure that would have been declined still reaches the page's failure path; the runtime gets nothing.
  coordinator_->holding = true;
  coordinator_->outcome = std::unexpected(storeOpenFailure());
  auto failing = makePage();
  running = begin(failing, paramsFor(VadedRequestID::integer(82), "install"));
  runMainUntil([&] { return coordinator_->working; });
  failing->commandCurrent = false;
  coordinator_->holding = false;
  finish(running);
  EXPECT_EQ(failing->failureCode(), "browserSetupAutomationReadFailed");
  EXPECT_EQ(claimOf(VadedRequestID::integer(82)), std::nullopt);
  EXPECT_EQ(standInReceivedCount(R"({"id":81,)") + standInReceivedCount(R"({"id":82,)"), 0);
}

TEST_F(BrowserConnectionSetupAnsweringTest, ACancelledCommandLeavesTheRequestToTheUserAndGivesItsClaimBack) {
  startWith({{"81"}});
  const auto requestID = VadedRequestID::integer(81);
  coordinator_->holding = true;
  boost::asio::cancellation_signal cancel;
  auto page = makePage();
  auto running = begin(page, paramsFor(requestID, "install"), 60'000, cancel.slot());
  runMainUntil([&] { return coordinator_->working; });
  cancel.emit(boost::asio::cancellation_type::terminal);
  finish(running);
  EXPECT_EQ(coordinator_->livenessAnswers.back(), SetupFailure::of(SetupFailure::Case::cancelled));
  EXPECT_EQ(page->failureCode(), "browserSetupCancelled");
  EXPECT_TRUE(isPending(requestID));
  EXPECT_EQ(claimOf(requestID), std::nullopt);
  EXPECT_FALSE(runner_.isInFlight(requestID));
  EXPECT_EQ(standInReceivedCount(R"({"id":81,)"), 0);
}

TEST_F(BrowserConnectionSetupAnsweringTest, AnAnswerTheBusRefusesReachesThePageWithTheBusCode) {
  startWith({{"81"}, {"82"}}, "81");
  coordinator_->checksLivenessAfterWork = false;
  coordinator_->holding = true;
  // Withdrawn by the runtime while the setup ran.
  auto withdrawn = makePage();
  auto running = begin(withdrawn, paramsFor(VadedRequestID::integer(81), "install"));
  runMainUntil([&] { return coordinator_->working; });
  cue(AgentRuntimeMethod::threadList);
  coordinator_->holding = false;
  finish(running);
  EXPECT_EQ(withdrawn->failureCode(), "serverRequestNotPending");

  // The command's deadline passed before the accept went out: the claim stays on the request, so
  // another setup is refused while a cancel still goes out.
  const auto requestID = VadedRequestID::integer(82);
  coordinator_->holding = true;
  auto late = makePage();
  running = begin(late, paramsFor(requestID, "install"), 10'000);
  runMainUntil([&] { return coordinator_->working; });
  clock_.advance(11s);
  coordinator_->holding = false;
  finish(running);
  EXPECT_EQ(late->failureCode(), "serverRequestReplyDeadlineExceeded");
  EXPECT_NE(claimOf(requestID), std::nullopt);
  auto refused = makePage();
  runCommand(refused, paramsFor(requestID, "install"));
  EXPECT_EQ(refused->failureCode(), "browserSetupOperationAlreadyInProgress");
  auto cancel = makePage();
  runCommand(cancel, paramsFor(requestID, "cancel"));
  EXPECT_TRUE(cancel->resolved()) << cancel->failureCode();
  EXPECT_TRUE(standInReceived(reply("82", kCancel)));
}

TEST_F(BrowserConnectionSetupAnsweringTest, TheLivenessCheckStopsASetupWhoseRequestNoLongerStands) {
  startWith({{"81"}, {"82", false}});
  // The reply deadline of an unattended request passed: declined is impossible, the page learns why.
  coordinator_->holding = true;
  auto unattended = makePage();
  auto running = begin(unattended, paramsFor(VadedRequestID::integer(82), "automatic_connect"), 300'000);
  runMainUntil([&] { return coordinator_->working; });
  clock_.advance(121s);
  coordinator_->holding = false;
  finish(running);
  ASSERT_EQ(coordinator_->livenessAnswers.size(), 2u);
  EXPECT_EQ(coordinator_->livenessAnswers[1], SetupFailure::of(SetupFailure::Case::deadlineExceeded));
  EXPECT_EQ(unattended->failureCode(), "serverRequestReplyDeadlineExceeded");

  // The turn ended meanwhile.
  coordinator_->livenessAnswers.clear();
  coordinator_->holding = true;
  auto ended = makePage();
  running = begin(ended, paramsFor(VadedRequestID::integer(81), "install"));
  runMainUntil([&] { return coordinator_->working; });
  cue(AgentRuntimeMethod::modelList);
  coordinator_->holding = false;
  finish(running);
  ASSERT_EQ(coordinator_->livenessAnswers.size(), 2u);
  EXPECT_EQ(coordinator_->livenessAnswers[1], SetupFailure::of(SetupFailure::Case::requestNoLongerActive));
  EXPECT_EQ(ended->failureCode(), "browserSetupRequestNoLongerActive");
  EXPECT_TRUE(isPending(VadedRequestID::integer(81)));
  EXPECT_EQ(claimOf(VadedRequestID::integer(81)), std::nullopt);
}

}  // namespace
}  // namespace wayfern
