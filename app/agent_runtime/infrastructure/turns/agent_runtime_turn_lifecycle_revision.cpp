#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_revision.hpp"

#include <limits>

namespace wayfern {

std::expected<std::uint64_t, AgentRuntimeTurnLifecycleFailure> advanceTurnLifecycleRevision(
    std::uint64_t revision, const ThreadID& thread) {
  if (revision == std::numeric_limits<std::uint64_t>::max()) {
    return std::unexpected(AgentRuntimeTurnLifecycleFailure::lifecycleRevisionExhausted(thread));
  }
  return revision + 1;
}

}  // namespace wayfern
