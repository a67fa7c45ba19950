#include "app/account/account_services/telemetry_membership_observer.hpp"

#include <gtest/gtest.h>

#include "app/feedback_telemetry/telemetry/analytics_test_support.hpp"
#include "app/feedback_telemetry/telemetry/corvane_talvo_error_reporting_queue.hpp"

namespace wayfern {
namespace {

using State = CorvaneAccountState;
using testing::ClientCall;
using testing::CrashUserIDSet;
using testing::LoggedEvent;
using testing::ScopedRecordingClient;
using testing::UserIDSet;
using testing::UserPropertySet;

using testing::kIdleDeadline;

CorvaneAccountSnapshot account(std::string userID, std::string planName) {
  CorvaneAccountSnapshot snapshot;
  snapshot.user.id = std::move(userID);
  snapshot.membership.planName = std::move(planName);
  return snapshot;
}

CorvaneAuthenticatedAccount identifiedOnly(std::string userID) {
  CorvaneUserProfile profile;
  profile.id = std::move(userID);
  return CorvaneAuthenticatedAccount::identified(std::move(profile));
}

State ready(std::string userID, std::string planName) {
  return State::Ready{account(std::move(userID), std::move(planName))};
}

// Each test starts from a sign-out, which forgets what an earlier test observed.
class LogTelemetryMembershipObserved : public ::testing::Test {
 protected:
  void SetUp() override {
    logTelemetryMembershipObserved(State::SignedOut{});
    settle();
    client->clear();
  }
  void settle() { ASSERT_TRUE(CorvaneTalvoErrorReportingQueue::shared().waitUntilIdle(kIdleDeadline)); }
  std::vector<std::string> observedPlans() {
    std::vector<std::string> plans;
    for (const auto& event : client->callsOf<LoggedEvent>()) {
      EXPECT_EQ(event.name, "membership_observed");
      EXPECT_EQ(event.parameters.at("selection_value"), event.parameters.at("membership_plan"));
      plans.push_back(*event.parameters.at("membership_plan").ifString());
    }
    return plans;
  }

  ScopedRecordingClient client;
};

TEST_F(LogTelemetryMembershipObserved, SetsTheIdentityAndPropertiesOfASignedInMember) {
  logTelemetryMembershipObserved(ready("user-1", "Pro"));
  settle();
  // On the caller's thread, in this order; the crash-report identifier comes from the queue.
  auto calls = client->calls();
  std::erase_if(calls, [](const ClientCall& call) { return std::holds_alternative<CrashUserIDSet>(call); });
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], ClientCall(UserIDSet{"user-1"}));
  EXPECT_EQ(calls[1], ClientCall(UserPropertySet{"membership_plan", "Pro"}));
  EXPECT_EQ(std::get<LoggedEvent>(calls[2]).name, "membership_observed");
  EXPECT_EQ(calls[3], ClientCall(UserPropertySet{"membership_category", "paid"}));
  EXPECT_EQ(client->callsOf<CrashUserIDSet>(), std::vector<CrashUserIDSet>{{"user-1"}});
  EXPECT_EQ(observedPlans(), std::vector<std::string>{"Pro"});
}

TEST_F(LogTelemetryMembershipObserved, SendsTheEventOnlyWhenTheObservedMembershipChanges) {
  logTelemetryMembershipObserved(ready("user-1", "Pro"));
  logTelemetryMembershipObserved(State::Refreshing{CorvaneAuthenticatedAccount::complete(account("user-1", "Pro"))});
  logTelemetryMembershipObserved(ready("user-1", "Max"));
  logTelemetryMembershipObserved(State::Refreshing{identifiedOnly("user-1")});
  logTelemetryMembershipObserved(State::SignedOut{});
  logTelemetryMembershipObserved(ready("user-1", "Max"));
  settle();
  EXPECT_EQ(observedPlans(), (std::vector<std::string>{"Pro", "Max", "Max"}));
}

TEST_F(LogTelemetryMembershipObserved, CutsThePlanPropertyToThirtySixCharactersButSendsTheFullName) {
  const std::string plan = std::string(40, 'p') + "\xC3\xA9" + std::string(9, 'q');  // 50 characters
  logTelemetryMembershipObserved(ready("user-1", plan));
  settle();
  EXPECT_EQ(client->callsOf<UserPropertySet>().front(), (UserPropertySet{"membership_plan", std::string(36, 'p')}));
  EXPECT_EQ(observedPlans(), std::vector<std::string>{plan});
}

TEST_F(LogTelemetryMembershipObserved, NamesTheCategoryOfEachState) {
  struct Case {
    const char* name;
    State state;
    std::string category;
  };
  const Case cases[] = {
      {"free plan", ready("u", "free"), "free"},
      {"team plan", ready("u", "Team"), "team"},
      {"paid plan", ready("u", "Lite"), "paid"},
      {"unknown plan", ready("u", "Enterprise"), "unknown"},
      {"profile only", State::Refreshing{identifiedOnly("u")}, "unknown"},
      {"idle", State::Idle{}, "unknown"},
      {"signed out", State::SignedOut{}, "signed_out"},
  };
  for (const auto& c : cases) {
    client->clear();
    logTelemetryMembershipObserved(c.state);
    EXPECT_EQ(client->callsOf<UserPropertySet>().back(), (UserPropertySet{"membership_category", c.category}))
        << c.name;
  }
  settle();
}

TEST_F(LogTelemetryMembershipObserved, AnIdleStateClearsTheIdentityAndQueuesTheEmptyCrashIdentifierOnlyAfterAnother) {
  logTelemetryMembershipObserved(State::Idle{});
  settle();
  // Nothing but the empty identifier was queued before: nothing to send.
  EXPECT_TRUE(client->callsOf<CrashUserIDSet>().empty());
  EXPECT_EQ(client->callsOf<UserIDSet>(), std::vector<UserIDSet>{{std::nullopt}});
  EXPECT_EQ(client->callsOf<UserPropertySet>(),
            (std::vector<UserPropertySet>{{"membership_plan", std::nullopt}, {"membership_category", "unknown"}}));

  logTelemetryMembershipObserved(ready("user-1", "Pro"));
  logTelemetryMembershipObserved(State::Idle{});
  settle();
  EXPECT_EQ(client->callsOf<CrashUserIDSet>(), (std::vector<CrashUserIDSet>{{"user-1"}, {""}}));
}

}  // namespace
}  // namespace wayfern
