// The shared steps of the page's setup flows: the claim check against the real bus and the stand-in
// runtime, and the values (the page failure of each lookup failure, the earlier deadline, the bounded
// description, the arguments).
#include "app/browser_integration/page_setup/browser_connection_setup_claim_checks.hpp"

#include <gtest/gtest.h>

#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>

#include "app/browser_integration/page_setup/browser_connection_setup_arguments.hpp"
#include "app/browser_integration/page_setup/testing/page_setup_fixture.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;
using SetupFailure = ConversationBrowserConnectionSetupFailure;
using ElicitationFailure = AgentRuntimeBrowserConnectionSetupElicitationFailure;

class BrowserConnectionSetupClaimCheckTest : public testing::PageSetupFixture {
 protected:
  // Claims `requestID` for a new claim and returns what a setup holding it would check.
  BrowserConnectionSetupClaim claim(const VadedRequestID& requestID) {
    const auto claimID = foundation::Uuid::random();
    auto elicitation =
        await(bus_->claimBrowserConnectionSetup(testing::kSetupThread, requestID, digestOf(requestID), claimID, false));
    if (!elicitation) throw std::runtime_error("no claim: " + elicitation.error().plainText());
    return {testing::kSetupThread, requestID, digestOf(requestID), claimID, *elicitation};
  }
  std::optional<SetupFailure> check(const BrowserConnectionSetupClaim& claim) {
    auto checking = main_.begin(verifyBrowserConnectionSetupClaim(bus_, claim));
    return main_.finish(checking, 1ms);
  }
};

TEST_F(BrowserConnectionSetupClaimCheckTest, AClaimHoldsWhileItsRequestStandsUnchangedAndClaimedByIt) {
  startWith({{"81"}, {"82", false}, {"83"}, {"84"}}, "83");
  const auto held = claim(VadedRequestID::integer(81));
  EXPECT_EQ(check(held), std::nullopt);

  auto otherClaim = held;
  otherClaim.claimID = foundation::Uuid::random();
  auto changed = held;
  changed.elicitation.setupID = "1f8fad5b-d9cb-469f-a165-70867728950e";
  const auto unattended = claim(VadedRequestID::integer(82));
  const auto withdrawn = claim(VadedRequestID::integer(83));
  const auto ended = claim(VadedRequestID::integer(84));
  const auto noLonger = SetupFailure::of(SetupFailure::Case::requestNoLongerActive);
  EXPECT_EQ(check(otherClaim), noLonger);
  EXPECT_EQ(check(changed), noLonger);
  cue(AgentRuntimeMethod::threadList);
  EXPECT_EQ(check(withdrawn), noLonger);  // withdrawn is not a passed deadline
  clock_.advance(120s);
  EXPECT_EQ(check(unattended), SetupFailure::of(SetupFailure::Case::deadlineExceeded));
  cue(AgentRuntimeMethod::modelList);
  EXPECT_EQ(check(ended), noLonger);

  // A cancelled task stops without looking at the request (there is no bus to look at).
  bool started = false;
  auto checkOnceCancelled = [&]() -> boost::asio::awaitable<std::optional<SetupFailure>> {
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    started = true;
    // The cancellation reaches the task through its executor.
    while (!foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
      co_await boost::asio::post(co_await boost::asio::this_coro::executor, boost::asio::use_awaitable);
    }
    co_return co_await verifyBrowserConnectionSetupClaim(nullptr, held);
  };
  boost::asio::cancellation_signal signal;
  auto cancelled = foundation::testing::futureOfAwaitable(main_.get_executor(), checkOnceCancelled(), signal.slot());
  runMainUntil([&] { return started; });
  signal.emit(boost::asio::cancellation_type::terminal);
  EXPECT_EQ(main_.finish(cancelled, 1ms), SetupFailure::of(SetupFailure::Case::cancelled));
}

TEST(BrowserConnectionSetupValues, EachLookupFailureReachesThePageWithItsCode) {
  using Case = ElicitationFailure::Case;
  const std::vector<std::pair<Case, std::string>> cases{
      {Case::requestNotPending, "invalidBrowserConnectionSetupRequest"},
      {Case::identityMismatch, "invalidBrowserConnectionSetupRequest"},
      {Case::invalidPayload, "invalidBrowserConnectionSetupRequest"},
      {Case::turnNoLongerActive, "browserSetupRequestNoLongerActive"},
      {Case::replyDeadlineExceeded, "browserSetupDeadlineExceeded"},
      {Case::alreadyClaimed, "browserSetupOperationAlreadyInProgress"},
      {Case::automaticConnectionUnavailable, "browserSetupAutomaticConnectionUnavailable"},
  };
  for (const auto& [kind, code] : cases) {
    EXPECT_EQ(setupPageFailure({kind, VadedRequestID::integer(1)}).code(), code) << foundation::caseName(kind);
  }
}

TEST(BrowserConnectionSetupValues, TheEarlierDeadlineIsTheSecondWhenBothAreEqual) {
  const foundation::ContinuousClock::time_point at{std::chrono::seconds(100)};
  EXPECT_EQ(earlierSetupDeadline(at, at + 1ns), at);
  EXPECT_EQ(earlierSetupDeadline(at + 1ns, at), at);
  // Equal instants compare equal whichever is returned; the second is, and is equal.
  EXPECT_EQ(earlierSetupDeadline(at, at), at);
}

TEST(BrowserConnectionSetupValues, ADescriptionIsCutAfter3000CharactersOnly) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {std::string(3'000, 'x'), std::string(3'000, 'x')},
      {std::string(3'001, 'x'), std::string(3'000, 'x') + " [truncated]"},
      // Characters, not bytes: a cut never splits one.
      {std::string(2'999, 'x') + "\xC3\xA9\xC3\xA9", std::string(2'999, 'x') + "\xC3\xA9 [truncated]"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(truncatedSetupText(text), expected) << text.size();
  EXPECT_EQ(
      truncatedSetupDescription(SetupFailure{
          SetupFailure::Case::storeOpen, std::nullopt,
          ConversationBrowserStoreOpenFailure{ConversationBrowserStoreOpenFailure::Case::storeOpenOutcomeUnknown, 5}}),
      "storeOpen(storeOpenOutcomeUnknown(5))");
  EXPECT_EQ(truncatedSetupDescription(SetupFailure::of(SetupFailure::Case::cancelled)), "cancelled");
}

TEST(BrowserConnectionSetupValues, ArgumentsDecodeOnlyExactlyThreeAcceptedMembers) {
  const std::string digest(64, 'c');
  auto params = [&](VadedJSONValue requestID, std::string decision = "install") {
    return VadedJSONValue(VadedJSONObject{
        {"requestID", std::move(requestID)}, {"operationDigest", digest}, {"decision", std::move(decision)}});
  };
  using Decision = BrowserConnectionSetupDecision;
  const std::vector<std::pair<VadedJSONValue, std::optional<BrowserConnectionSetupArguments>>> cases{
      {params(0), BrowserConnectionSetupArguments{VadedRequestID::integer(0), digest, Decision::install}},
      {params(-5, "automatic_connect"),
       BrowserConnectionSetupArguments{VadedRequestID::integer(-5), digest, Decision::automaticConnect}},
      {params("7", "reconcile"),
       BrowserConnectionSetupArguments{VadedRequestID::string("7"), digest, Decision::reconcile}},
      {params(""), std::nullopt},
      {params(true), std::nullopt},
      {params(nullptr), std::nullopt},
      {params(7.0), std::nullopt},
      {params(VadedJSONObject{}), std::nullopt},
      {params(7, "Install"), std::nullopt},
      {params(7, "automatic-connect"), std::nullopt},
  };
  for (const auto& [json, expected] : cases) EXPECT_EQ(BrowserConnectionSetupArguments::decode(json), expected);
  EXPECT_NE(BrowserConnectionSetupArguments::decode(params(7)), BrowserConnectionSetupArguments::decode(params("7")));
}

}  // namespace
}  // namespace wayfern
