#pragma once
// The per-thread count of applied turn completions. It only grows and never wraps: a thread whose
// count is at the top refuses further completions.
#include <cstdint>
#include <expected>

#include "app/agent_runtime/infrastructure/turns/agent_runtime_turn_lifecycle_failure.hpp"
#include "app/agent_ids/thread_id.hpp"

namespace wayfern {

// `revision` + 1, or lifecycleRevisionExhausted naming `thread` when `revision` is the largest
// unsigned 64-bit value.
std::expected<std::uint64_t, AgentRuntimeTurnLifecycleFailure> advanceTurnLifecycleRevision(
    std::uint64_t revision, const ThreadID& thread);

}  // namespace wayfern
