#include "app/agent_runtime/process/lifecycle/vaded_app_server_restart_policy.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace wayfern {
namespace {

using Failure = VadedAppServerFailure;
using Recovery = VadedAppServerRecovery;

TEST(VadedAppServerRestartPolicy, OnlyStuckChildrenAndForeignOwnersBlockTheAutomaticRestart) {
  const std::vector<std::pair<Failure, Recovery>> cases = {
      {Failure::terminationTimedOut(), Recovery::noRestart},
      {Failure::versionProbeTimedOut(4242, false), Recovery::noRestart},
      {Failure::versionProbeTimedOut(4242, true), Recovery::automaticRestart},
      {Failure::ownershipHeldByActiveApplication(), Recovery::ownershipFollowUp},
      {Failure::existingEngineUsingHome(), Recovery::ownershipFollowUp},
      {Failure::ownershipAlreadyHeld(), Recovery::automaticRestart},
      {Failure::responsesRelayTerminationTimedOut(77), Recovery::automaticRestart},
      {Failure::handshakeTimedOut(), Recovery::automaticRestart},
      {Failure::processExited(9), Recovery::automaticRestart},
      {Failure::clientFailure(VadedClientFailure::disconnected(VadedClientDisconnectReason::standardOutputClosed())),
       Recovery::automaticRestart},
      {Failure::packageFileMissing("bin/vaded-app-server"), Recovery::automaticRestart},
  };
  for (const auto& [failure, recovery] : cases) EXPECT_EQ(recoveryAfter(failure), recovery) << failure.plainText();
}

}  // namespace
}  // namespace wayfern
