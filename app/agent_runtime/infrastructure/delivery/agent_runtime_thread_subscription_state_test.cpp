#include "app/agent_runtime/infrastructure/delivery/agent_runtime_thread_subscription_state.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

using SubscriptionState = AgentRuntimeThreadSubscriptionState;

const VadedRequestOriginID kOrigin{foundation::Uuid::random()};
const VadedRequestOriginID kOtherOrigin{foundation::Uuid::random()};

TEST(ThreadSubscriptionState, EqualityComparesCaseAndOrigin) {
  EXPECT_EQ(SubscriptionState::unsubscribing(kOrigin), SubscriptionState::unsubscribing(kOrigin));
  EXPECT_NE(SubscriptionState::unsubscribing(kOrigin), SubscriptionState::unsubscribing(kOtherOrigin));
  EXPECT_NE(SubscriptionState::unsubscribing(kOrigin), SubscriptionState::outcomeUnknown(kOrigin));
  EXPECT_NE(SubscriptionState::notEstablished(), SubscriptionState::subscribed());
}

TEST(ThreadSubscriptionState, OnlyTheAnswerOfTheUnsubscribeInFlightMovesIt) {
  struct Case {
    std::string name;
    SubscriptionState before;
    VadedRequestOriginID answered;
    std::optional<bool> failedMayHaveExecuted;  // none: the unsubscribe succeeded
    SubscriptionState after;
  };
  const std::vector<Case> cases{
      {"successEndsTheSubscription", SubscriptionState::unsubscribing(kOrigin), kOrigin, std::nullopt, SubscriptionState::notEstablished()},
      {"failureThatDidNotRunKeepsItSubscribed", SubscriptionState::unsubscribing(kOrigin), kOrigin, false, SubscriptionState::subscribed()},
      {"failureThatMayHaveRunIsUnknown", SubscriptionState::unsubscribing(kOrigin), kOrigin, true,
       SubscriptionState::outcomeUnknown(kOrigin)},
      {"successOfAnotherOrigin", SubscriptionState::unsubscribing(kOrigin), kOtherOrigin, std::nullopt,
       SubscriptionState::unsubscribing(kOrigin)},
      {"failureOfAnotherOrigin", SubscriptionState::unsubscribing(kOrigin), kOtherOrigin, true, SubscriptionState::unsubscribing(kOrigin)},
      {"lateSuccessAfterResubscribe", SubscriptionState::subscribed(), kOrigin, std::nullopt, SubscriptionState::subscribed()},
      {"lateFailureWhenUnknown", SubscriptionState::outcomeUnknown(kOrigin), kOrigin, false, SubscriptionState::outcomeUnknown(kOrigin)},
      {"successWithoutSubscription", SubscriptionState::notEstablished(), kOrigin, std::nullopt, SubscriptionState::notEstablished()},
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
