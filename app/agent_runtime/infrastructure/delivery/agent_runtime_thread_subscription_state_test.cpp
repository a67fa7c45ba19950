#include "app/agent_runtime/infrastructure/delivery/agent_runtime_thread_subscription_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

using State = AgentRuntimeThreadSubscriptionState;

const VadedRequestOriginID kOrigin{foundation::Uuid::random()};
const VadedRequestOriginID kOtherOrigin{foundation::Uuid::random()};

TEST(ThreadSubscriptionState, EqualityComparesCaseAndOrigin) {
  EXPECT_EQ(State::unsubscribing(kOrigin), State::unsubscribing(kOrigin));
  EXPECT_NE(State::unsubscribing(kOrigin), State::unsubscribing(kOtherOrigin));
  EXPECT_NE(State::unsubscribing(kOrigin), State::outcomeUnknown(kOrigin));
  EXPECT_NE(State::notEstablished(), State::subscribed());
}

TEST(ThreadSubscriptionState, OnlyTheAnswerOfTheUnsubscribeInFlightMovesIt) {
  struct Case {
    std::string name;
    State before;
    VadedRequestOriginID answered;
    std::optional<bool> failedMayHaveExecuted;  // none: the unsubscribe succeeded
    State after;
  };
  const std::vector<Case> cases{
      {"successEndsTheSubscription", State::unsubscribing(kOrigin), kOrigin, std::nullopt, State::notEstablished()},
      {"failureThatDidNotRunKeepsItSubscribed", State::unsubscribing(kOrigin), kOrigin, false, State::subscribed()},
      {"failureThatMayHaveRunIsUnknown", State::unsubscribing(kOrigin), kOrigin, true,
       State::outcomeUnknown(kOrigin)},
      {"successOfAnotherOrigin", State::unsubscribing(kOrigin), kOtherOrigin, std::nullopt,
       State::unsubscribing(kOrigin)},
      {"failureOfAnotherOrigin", State::unsubscribing(kOrigin), kOtherOrigin, true, State::unsubscribing(kOrigin)},
      {"lateSuccessAfterResubscribe", State::subscribed(), kOrigin, std::nullopt, State::subscribed()},
      {"lateFailureWhenUnknown", State::outcomeUnknown(kOrigin), kOrigin, false, State::outcomeUnknown(kOrigin)},
      {"successWithoutSubscription", State::notEstablished(), kOrigin, std::nullopt, State::notEstablished()},
  };
  for (const auto& testCase : cases) {
    const auto after = testCase.failedMayHaveExecuted
                           ? testCase.before.afterUnsubscribeFailed(testCase.answered, *testCase.failedMayHaveExecuted)
                           : testCase.before.afterUnsubscribeSucceeded(testCase.answered);
    EXPECT_EQ(after, testCase.after) << testCase.name;
  }
}

}  // namespace
}  // namespace wayfern
