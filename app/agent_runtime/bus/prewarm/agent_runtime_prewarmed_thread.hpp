#pragma once
// A thread started ahead of a conversation's first message: the conditions it was started under (its
// preparation identity), the start's outcome shared by everyone who waits for it, when it goes stale
// and who still wants it.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/agent_runtime/bus/credentials/agent_runtime_synchronized_credential.hpp"
#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/agent_runtime/infrastructure/vocabulary/agent_runtime_thread_start_receipt.hpp"
#include "app/agent_ids/uuid_identifiers.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "foundation/concurrency/continuous_clock.hpp"
#include "foundation/concurrency/shared_outcome.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

struct AgentRuntimeThreadPreparationIdentity {
  VadedJSONValue params;  // the prepared "thread/start" params
  AgentRuntimeGeneration generation;
  std::optional<AgentRuntimeSynchronizedCredential> credential;
  std::uint64_t configurationRevision = 0;
  std::string personalization;

  friend bool operator==(const AgentRuntimeThreadPreparationIdentity&,
                         const AgentRuntimeThreadPreparationIdentity&) = default;
};

struct AgentRuntimePrewarmedThread {
  using StartResult = std::expected<AgentRuntimeThreadStartReceipt, AgentRuntimeBusFailure>;

  foundation::Uuid id;  // one prewarm attempt
  AgentRuntimeThreadPreparationIdentity identity;
  std::shared_ptr<foundation::SharedOutcome<StartResult>> start;
  // Set once the thread exists: the instant its age, counted from the runtime's "createdAt", reaches
  // the freshness limit. A pending start is fresh.
  std::optional<foundation::ContinuousClock::time_point> staleAt;
  std::set<foundation::Uuid> owners;
};

}  // namespace wayfern
