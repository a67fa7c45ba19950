#include "app/agent_runtime/process/lifecycle/vaded_app_server_restart_policy.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace wayfern {
namespace {

using AppServerFailure = VadedAppServerFailure;
using Recovery = VadedAppServerRecovery;

TEST(VadedAppServerRestartPolicy, OnlyStuckChildrenAndForeignOwnersBlockTheAutomaticRestart) {
  const std::vector<std::pair<AppServerFailure, Recovery>> cases = {
      {AppServerFailure::terminationTimedOut(), Recovery::noRestart},
      {AppServerFailure::versionProbeTimedOut(4242, false), Recovery::noRestart},
      {AppServerFailure::versionProbeTimedOut(4242, true), Recovery::automaticRestart},
      {AppServerFailure::ownershipHeldByActiveApplication(), Recovery::ownershipFollowUp},
      {AppServerFailure::existingEngineUsingHome(), Recovery::ownershipFollowUp},
      {AppServerFailure::ownershipAlreadyHeld(), Recovery::automaticRestart},
      {AppServerFailure::responsesRelayTerminationTimedOut(77), Recovery::automaticRestart},
      {AppServerFailure::handshakeTimedOut(), Recovery::automaticRestart},
      {AppServerFailure::processExited(9), Recovery::automaticRestart},
      {AppServerFailure::clientFailure(
           VadedClientFailure::disconnected(VadedClientDisconnectReason::standardOutputClosed())),
       Recovery::automaticRestart},
      {AppServerFailure::packageFileMissing("bin/vaded-app-server"), Recovery::automaticRestart},
  };
  for (const auto& [failure, recovery] : cases) EXPECT_EQ(recoveryAfter(failure), recovery) << failure.plainText();
}

}  // namespace
}  // namespace wayfern
