// `reconcile` and `inspect` over the real bus and the stand-in runtime: the reconcile waits for this
// page's own automatic setup of the request, then declines it once; the inspection reads and answers
// without touching the request.
#include <gtest/gtest.h>

#include "app/browser_integration/page_setup/testing/page_setup_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::SetupRequest;
using SetupFailure = ConversationBrowserConnectionSetupFailure;

constexpr std::string_view kInterruptedDecline =
    R"("result":{"_meta":{"corvane_talvo_setup_details":"The automatic command did not complete its pending reply. )"
    R"(Preparation may have changed owned registration. No preparation or browser operation was replayed.",)"
    R"("corvane_talvo_setup_failure":"browserSetupAutomaticPreparationInterrupted"},"action":"decline"})";

class BrowserConnectionSetupReconciliationTest : public testing::PageSetupFixture {
 protected:
  // Starts an automatic connect of `requestID` held inside the coordinator, then a reconcile on a
  // reloaded page that waits for it.
  void beginWaitingReconcile(const VadedRequestID& requestID) {
    coordinator_->holding = true;
    automaticPage_ = makePage();
    automatic_ = begin(automaticPage_, paramsFor(requestID, "automatic_connect"));
    runMainUntil([&] { return coordinator_->working; });
    const auto sleepers = clock_.pendingSleeperCount();
    reconcilePage_ = makePage();
    reconcile_ = begin(reconcilePage_, paramsFor(requestID, "reconcile"));
    runMainUntil([&] { return clock_.pendingSleeperCount() > sleepers; });
  }
  // Lets the held automatic connect end, then wakes the reconcile's poll.
  void endAutomaticThenPoll() {
    coordinator_->holding = false;
    finish(automatic_);
    clock_.advance(250ms);
    finish(reconcile_);
  }

  std::shared_ptr<testing::RecordingSetupPage> automaticPage_;
  std::shared_ptr<testing::RecordingSetupPage> reconcilePage_;
  std::future<void> automatic_;
  std::future<void> reconcile_;
};

TEST_F(BrowserConnectionSetupReconciliationTest, AReconcileWaitsForTheReloadedPagesAutomaticSetupThenDeclinesOnce) {
  startWith({{"81", false}});
  const auto requestID = VadedRequestID::integer(81);
  beginWaitingReconcile(requestID);
  EXPECT_EQ(reconcilePage_->answerCount(), 0u);
  // The old document is gone: its run ends without answering and gives its claim back.
  automaticPage_->documentCurrent = false;
  endAutomaticThenPoll();
  EXPECT_EQ(automaticPage_->answerCount(), 0u);
  EXPECT_TRUE(reconcilePage_->resolved()) << reconcilePage_->failureCode();
  EXPECT_TRUE(standInReceived(reply("81", kInterruptedDecline)));
  EXPECT_EQ(standInReceivedCount(R"({"id":81,)"), 1);
  // Neither the reconcile nor the inspection records analytics.
  EXPECT_EQ(eventNames(), std::vector<std::string>{"browser_setup_auto_connect_attempted"});
}

TEST_F(BrowserConnectionSetupReconciliationTest, AReconcileFindsTheRequestAnsweredByTheSetupItWaitedFor) {
  startWith({{"81", false}});
  beginWaitingReconcile(VadedRequestID::integer(81));
  endAutomaticThenPoll();
  EXPECT_TRUE(automaticPage_->resolved());
  EXPECT_TRUE(standInReceived(reply("81", kAccept)));
  EXPECT_EQ(reconcilePage_->failureCode(), "invalidBrowserConnectionSetupRequest");
  EXPECT_EQ(standInReceivedCount(R"({"id":81,)"), 1);
}

TEST_F(BrowserConnectionSetupReconciliationTest, AReconcileStillWaitingAtTheReplyDeadlineGivesUp) {
  startWith({{"81", false}});
  beginWaitingReconcile(VadedRequestID::integer(81));
  clock_.advance(120s);
  finish(reconcile_);
  EXPECT_EQ(reconcilePage_->failureCode(), "browserSetupDeadlineExceeded");
  coordinator_->holding = false;
  finish(automatic_);
}

TEST_F(BrowserConnectionSetupReconciliationTest, AReloadDuringTheWaitEndsTheReconcileWithoutAnAnswer) {
  startWith({{"81", false}});
  beginWaitingReconcile(VadedRequestID::integer(81));
  reconcilePage_->documentCurrent = false;
  clock_.advance(250ms);
  finish(reconcile_);
  EXPECT_EQ(reconcilePage_->answerCount(), 0u);
  coordinator_->holding = false;
  finish(automatic_);
  EXPECT_TRUE(automaticPage_->resolved());
}

TEST_F(BrowserConnectionSetupReconciliationTest, OnlyAnUnclaimedAutomaticRequestIsReconciled) {
  startWith({{"81"}, {"82", false}});
  // A request that asks the user is refused at once and left untouched.
  auto asking = makePage();
  runCommand(asking, paramsFor(VadedRequestID::integer(81), "reconcile"));
  EXPECT_EQ(asking->failureCode(), "invalidBrowserConnectionSetupRequest");
  EXPECT_TRUE(isPending(VadedRequestID::integer(81)));
  EXPECT_EQ(claimOf(VadedRequestID::integer(81)), std::nullopt);
  // Another operation's claim is kept.
  const auto other = foundation::Uuid::random();
  const auto requestID = VadedRequestID::integer(82);
  ASSERT_TRUE(
      await(bus_->claimBrowserConnectionSetup(testing::kSetupThread, requestID, digestOf(requestID), other, false)));
  auto claimed = makePage();
  runCommand(claimed, paramsFor(requestID, "reconcile"));
  EXPECT_EQ(claimed->failureCode(), "browserSetupOperationAlreadyInProgress");
  EXPECT_EQ(claimOf(requestID), other);
  EXPECT_EQ(standInReceivedCount(R"({"id":82,)"), 0);
}

TEST_F(BrowserConnectionSetupReconciliationTest, AnInspectionAnswersWhatItReadAndNothingMore) {
  startWith({{"81"}, {"82", true, "installed", "general"}});
  struct Case {
    std::string name;
    std::expected<BrowserChromeInstallationEvidence, SetupFailure> evidence;
    bool documentCurrent;
    std::optional<std::string> code;  // none: the result below
  };
  const BrowserChromeInstallationEvidence unknown{
      "unknown", "", "", "browserSetupSourceWindowUnavailable",
      BrowserChromeInstallationDiagnostic{
          .stage = "window gone", .attemptedPath = {}, .relatedPaths = {}, .failures = {}}};
  const std::vector<Case> cases{
      {"unknown evidence is a result", unknown, true, std::nullopt},
      {"a target that does not fit the page",
       std::unexpected(SetupFailure::of(SetupFailure::Case::targetContextMismatch)), true,
       "browserSetupTargetContextMismatch"},
      {"the document was replaced", unknown, false, ""},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    coordinator_->evidence = testCase.evidence;
    auto page = makePage();
    page->documentCurrent = testCase.documentCurrent;
    runCommand(page, paramsFor(VadedRequestID::integer(82), "inspect"));
    if (!testCase.code) {
      const VadedJSONValue expected =
          VadedJSONObject{{"installation", VadedJSONObject{{"status", "unknown"},
                                                           {"profile", ""},
                                                           {"version", ""},
                                                           {"reason", "browserSetupSourceWindowUnavailable"}}}};
      EXPECT_EQ(page->results, std::vector<VadedJSONValue>{expected});
    } else if (testCase.code->empty()) {
      EXPECT_EQ(page->answerCount(), 0u);
    } else {
      EXPECT_EQ(page->failureCode(), *testCase.code);
    }
  }
  // The request for a source window's browser names that browser; the general one above names none.
  coordinator_->evidence = unknown;
  auto named = makePage();
  runCommand(named, paramsFor(VadedRequestID::integer(81), "inspect"));
  const VadedJSONValue namedResult =
      VadedJSONObject{{"installation", VadedJSONObject{{"status", "unknown"},
                                                       {"profile", ""},
                                                       {"version", ""},
                                                       {"reason", "browserSetupSourceWindowUnavailable"}}},
                      {"browser", "Google Chrome"}};
  EXPECT_EQ(named->results, std::vector<VadedJSONValue>{namedResult}) << named->failureCode();
  EXPECT_TRUE(isPending(VadedRequestID::integer(82)));
  EXPECT_EQ(claimOf(VadedRequestID::integer(82)), std::nullopt);
  // Once the request's turn has ended, it is no longer active.
  cue(AgentRuntimeMethod::modelList);
  auto ended = makePage();
  runCommand(ended, paramsFor(VadedRequestID::integer(81), "inspect"));
  EXPECT_EQ(ended->failureCode(), "browserSetupRequestNoLongerActive");
  EXPECT_TRUE(eventNames().empty());
}

}  // namespace
}  // namespace wayfern
