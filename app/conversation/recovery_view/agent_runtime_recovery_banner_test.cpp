#include "app/conversation/recovery_view/agent_runtime_recovery_banner.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

TEST(AgentRuntimeRecoveryBannerTest, TheBannerFollowsTheRuntimeAndItsAvailability) {
  using Availability = AgentRuntimeWorkAvailability;
  using Banner = AgentRuntimeRecoveryBanner;
  struct Row {
    bool composed;
    std::optional<Availability> availability;
    std::optional<Banner> banner;
  };
  const Row rows[] = {
      {false, std::nullopt, Banner{"home.warning.runtime", false}},
      {false, Availability::available(), Banner{"home.warning.runtime", false}},
      {true, std::nullopt, std::nullopt},
      {true, Availability::available(), std::nullopt},
      {true, Availability::starting(), std::nullopt},
      {true, Availability::unavailable(), std::nullopt},
      {true, Availability::failed(VadedAppServerFailure::ownershipHeldByActiveApplication()),
       Banner{"home.warning.runtimeOwnedByAnotherApp", false}},
      {true, Availability::failed(VadedAppServerFailure::existingEngineUsingHome()), Banner{"app.runtimeConnecting", false}},
      {true, Availability::failed(VadedAppServerFailure::notRunning()), Banner{"home.warning.runtime", true}},
      {true, Availability::failed(VadedAppServerFailure::handshakeTimedOut()), Banner{"home.warning.runtime", true}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(agentRuntimeRecoveryBanner(row.composed, row.availability), row.banner)
        << (row.availability && row.availability->failure() ? row.availability->failure()->plainText() : "");
  }
}

}  // namespace
}  // namespace wayfern
