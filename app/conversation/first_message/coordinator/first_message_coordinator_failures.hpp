#pragma once
// The coordinator's failures, built alike by its start and by its commit.
#include <optional>
#include <string>
#include <utility>

#include "app/conversation/page_bridge/bridge/conversation_first_message_coordinator_failure.hpp"
#include "app/agent_ids/thread_id.hpp"

namespace wayfern::first_message_coordinator_failures {

using CoordinatorFailure = ConversationFirstMessageCoordinatorFailure;

inline CoordinatorFailure coordinatorFailure(CoordinatorFailure::Case kind,
                                             std::optional<ThreadID> threadID = std::nullopt,
                                             std::optional<FirstMessageCompanionRefusal> refusal = std::nullopt) {
  CoordinatorFailure failure;
  failure.kind = kind;
  if (threadID) failure.threadID = threadID->rawValue();
  failure.companionRefusal = std::move(refusal);
  return failure;
}

inline CoordinatorFailure coordinatorRuntimeFailure(AgentRuntimeBusFailure busFailure) {
  CoordinatorFailure failure;
  failure.kind = CoordinatorFailure::Case::runtime;
  failure.busFailure = std::move(busFailure);
  return failure;
}

}  // namespace wayfern::first_message_coordinator_failures
