// The page's "browserConnectionSetupResolve" command over the real bus and the stand-in runtime: each
// decision's answer to the runtime (as the stand-in received it), to the page and to analytics, the
// checks before a decision runs, and one setup at a time per request.
#include <gtest/gtest.h>

#include "app/browser_integration/page_setup/testing/page_setup_fixture.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using testing::SetupRequest;
using Action = ConversationBrowserConnectionSetupAction;

class BrowserConnectionSetupRunnerTest : public testing::PageSetupFixture {};

TEST_F(BrowserConnectionSetupRunnerTest, EachDecisionAnswersTheRuntimeThePageAndAnalytics) {
  struct Case {
    std::string id;
    bool userInteraction;
    std::string decision;
    std::optional<std::string> runtimeReceives;  // the result the stand-in records, if any
    VadedJSONValue pageResult;
    std::vector<std::string> events;
    std::vector<Action> coordinatorActions;
  };
  const VadedJSONValue resolved = VadedJSONObject{{"resolved", true}};
  const std::string interrupted =
      R"("result":{"_meta":{"corvane_talvo_setup_details":"The automatic command did not complete its pending reply. )"
      R"(Preparation may have changed owned registration. No preparation or browser operation was replayed.",)"
      R"("corvane_talvo_setup_failure":"browserSetupAutomaticPreparationInterrupted"},"action":"decline"})";
  const std::vector<Case> cases{
      {"81",
       true,
       "install",
       std::string(kAccept),
       resolved,
       {"browser_setup_install_attempted", "browser_setup_install_succeeded"},
       {Action::install}},
      {"82",
       true,
       "update",
       std::string(kAccept),
       resolved,
       {"browser_setup_update_attempted", "browser_setup_update_succeeded"},
       {Action::update}},
      {"83",
       true,
       "connect",
       std::string(kAccept),
       resolved,
       {"browser_setup_connect_attempted", "browser_setup_connect_succeeded"},
       {Action::connect}},
      {"84",
       false,
       "automatic_connect",
       std::string(kAccept),
       resolved,
       {"browser_setup_auto_connect_attempted", "browser_setup_auto_connect_succeeded"},
       {Action::connect}},
      {"85",
       true,
       "cancel",
       std::string(kCancel),
       resolved,
       {"browser_setup_cancel_attempted", "browser_setup_cancel_succeeded"},
       {}},
      // The diagnostic never reaches the page; the source window's browser does.
      {"86",
       true,
       "inspect",
       std::nullopt,
       VadedJSONObject{
           {"installation",
            VadedJSONObject{{"status", "installed"}, {"profile", "Default"}, {"version", "1.2.0"}, {"reason", ""}}},
           {"browser", "Google Chrome"}},
       {},
       {}},
      {"87", false, "reconcile", interrupted, resolved, {}, {}},
  };
  std::vector<SetupRequest> requests;
  for (const auto& testCase : cases) requests.push_back({testCase.id, testCase.userInteraction});
  startWith(requests);
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.decision);
    const auto requestID = VadedRequestID::integer(std::stoll(testCase.id));
    telemetry_->clear();
    coordinator_->actions.clear();
    auto page = makePage();
    runCommand(page, paramsFor(requestID, testCase.decision));
    ASSERT_EQ(page->results, std::vector<VadedJSONValue>{testCase.pageResult}) << page->failureCode();
    EXPECT_EQ(eventNames(), testCase.events);
    EXPECT_EQ(coordinator_->actions, testCase.coordinatorActions);
    if (testCase.runtimeReceives) {
      EXPECT_TRUE(standInReceived(reply(testCase.id, *testCase.runtimeReceives)));
      EXPECT_FALSE(isPending(requestID));
    } else {
      EXPECT_TRUE(isPending(requestID));
      EXPECT_EQ(claimOf(requestID), std::nullopt);
    }
    EXPECT_EQ(standInReceivedCount(R"({"id":)" + testCase.id + ","), testCase.runtimeReceives ? 1 : 0);
  }
}

TEST_F(BrowserConnectionSetupRunnerTest, ACommandTheRunnerCannotTakeIsRefusedBeforeAnythingRuns) {
  startWith({{"81"}});
  const auto valid = paramsFor(VadedRequestID::integer(81), "install");
  auto withMember = [&](std::string name, VadedJSONValue value) {
    auto params = *valid.ifObject();
    params.insert_or_assign(std::move(name), std::move(value));
    return VadedJSONValue(std::move(params));
  };
  auto without = [&](std::string_view name) {
    auto params = *valid.ifObject();
    params.erase(params.find(name));
    return VadedJSONValue(std::move(params));
  };
  std::string upperDigest = digestOf(VadedRequestID::integer(81));
  upperDigest[10] = 'A';
  struct Case {
    std::string name;
    VadedJSONValue params;
    bool hasThread = true;
    bool runtimeComposed = true;
    std::string code;
  };
  const std::vector<Case> cases{
      {"no thread, even with invalid params", VadedJSONValue("x"), false, true, "threadRequired"},
      {"params not an object", VadedJSONValue(VadedJSONArray{}), true, true, "invalidBrowserConnectionSetupRequest"},
      {"a fourth member", withMember("extra", 1), true, true, "invalidBrowserConnectionSetupRequest"},
      {"a member missing", without("decision"), true, true, "invalidBrowserConnectionSetupRequest"},
      {"empty request id", withMember("requestID", ""), true, true, "invalidBrowserConnectionSetupRequest"},
      {"fractional request id", withMember("requestID", 81.5), true, true, "invalidBrowserConnectionSetupRequest"},
      {"upper-case digest", withMember("operationDigest", upperDigest), true, true,
       "invalidBrowserConnectionSetupRequest"},
      {"63-digit digest", withMember("operationDigest", std::string(63, 'a')), true, true,
       "invalidBrowserConnectionSetupRequest"},
      {"65-digit digest", withMember("operationDigest", std::string(65, 'a')), true, true,
       "invalidBrowserConnectionSetupRequest"},
      {"decision in other case", withMember("decision", "Install"), true, true, "invalidBrowserConnectionSetupRequest"},
      {"decision with a hyphen", withMember("decision", "automatic-connect"), true, true,
       "invalidBrowserConnectionSetupRequest"},
      {"runtime not composed", valid, true, false, "runtimeUnavailable"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    auto page = makePage();
    if (!testCase.hasThread) page->thread.reset();
    if (!testCase.runtimeComposed)
      page->bus = std::unexpected(AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable());
    runCommand(page, testCase.params);
    EXPECT_EQ(page->failureCode(), testCase.code);
  }
  EXPECT_TRUE(eventNames().empty());
  EXPECT_TRUE(coordinator_->actions.empty());
  EXPECT_EQ(claimOf(VadedRequestID::integer(81)), std::nullopt);
}

TEST_F(BrowserConnectionSetupRunnerTest, TheStringSevenAndTheIntegerSevenAreDifferentRequests) {
  startWith({{R"("7")"}, {"7", false}});
  auto stringPage = makePage();
  runCommand(stringPage, paramsFor(VadedRequestID::string("7"), "install"));
  EXPECT_TRUE(stringPage->resolved()) << stringPage->failureCode();
  EXPECT_TRUE(standInReceived(reply(R"("7")", kAccept)));
  // The integer 7 asks no user: an install of it is refused, and its claim given back.
  auto integerPage = makePage();
  runCommand(integerPage, paramsFor(VadedRequestID::integer(7), "install"));
  EXPECT_EQ(integerPage->failureCode(), "invalidBrowserConnectionSetupRequest");
  EXPECT_EQ(claimOf(VadedRequestID::integer(7)), std::nullopt);
  EXPECT_TRUE(isPending(VadedRequestID::integer(7)));
  // Refused after its claim, without a "failed" event.
  EXPECT_EQ(eventNames(),
            (std::vector<std::string>{"browser_setup_install_attempted", "browser_setup_install_succeeded",
                                      "browser_setup_install_attempted"}));
}

TEST_F(BrowserConnectionSetupRunnerTest, OneSetupOfARequestRunsAtATimeWhileCancelAndInspectStillGo) {
  startWith({{"81"}});
  const auto requestID = VadedRequestID::integer(81);
  const auto params = paramsFor(requestID, "install");
  coordinator_->holding = true;
  auto firstPage = makePage();
  auto first = begin(firstPage, params);
  runMainUntil([&] { return coordinator_->working; });
  ASSERT_TRUE(runner_.isInFlight(requestID));

  // Refused by the page's own guard before the runtime's request is looked at, whatever digest it names.
  auto secondPage = makePage();
  auto otherDigest = *params.ifObject();
  otherDigest.insert_or_assign("operationDigest", std::string(64, 'e'));
  runCommand(secondPage, VadedJSONValue(std::move(otherDigest)));
  EXPECT_EQ(secondPage->failureCode(), "browserSetupOperationAlreadyInProgress");

  auto inspectPage = makePage();
  runCommand(inspectPage, paramsFor(requestID, "inspect"));
  EXPECT_EQ(inspectPage->results.size(), 1u) << inspectPage->failureCode();

  auto cancelPage = makePage();
  runCommand(cancelPage, paramsFor(requestID, "cancel"));
  EXPECT_TRUE(cancelPage->resolved()) << cancelPage->failureCode();
  EXPECT_TRUE(standInReceived(reply("81", kCancel)));

  // The running install finds its request answered at its next check and leaves it alone.
  coordinator_->holding = false;
  finish(first);
  EXPECT_EQ(firstPage->failureCode(), "browserSetupRequestNoLongerActive");
  EXPECT_FALSE(runner_.isInFlight(requestID));
  EXPECT_EQ(standInReceivedCount(R"({"id":81,)"), 1);
  EXPECT_EQ(eventNames(),
            (std::vector<std::string>{"browser_setup_install_attempted", "browser_setup_install_attempted",
                                      "browser_setup_install_failed", "browser_setup_cancel_attempted",
                                      "browser_setup_cancel_succeeded", "browser_setup_install_failed"}));

  // Once the first has ended, another install passes the page's guard (and finds the request gone).
  auto thirdPage = makePage();
  runCommand(thirdPage, params);
  EXPECT_EQ(thirdPage->failureCode(), "invalidBrowserConnectionSetupRequest");
}

}  // namespace
}  // namespace wayfern
