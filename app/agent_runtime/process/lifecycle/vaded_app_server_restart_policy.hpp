#pragma once
// What the application shell may do after the agent runtime failed: it schedules at most one
// automatic restart per failure, never sooner than kMinimumAutomaticRestartInterval after the
// previous recovery, and only after failures that allow it.
#include <chrono>

#include "app/agent_runtime/process/lifecycle/vaded_app_server_failure.hpp"

namespace wayfern {

enum class VadedAppServerRecovery {
  automaticRestart,   // a restart may be scheduled
  noRestart,          // a child of the failed attempt may still be running
  ownershipFollowUp,  // another application or engine owns the runtime home: the shell's own follow-up
};

inline constexpr std::chrono::seconds kMinimumAutomaticRestartInterval{2};

// noRestart after terminationTimedOut and after versionProbeTimedOut whose probe child was still
// running; ownershipFollowUp after ownershipHeldByActiveApplication and existingEngineUsingHome;
// automaticRestart after every other failure.
VadedAppServerRecovery recoveryAfter(const VadedAppServerFailure& failure);

}  // namespace wayfern
