#pragma once
// Which earlier window of the thread the successor replaces: the thread's active bindings of the same
// application that name another window of this run, newest first, the first of them proven closed.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <string>
#include <vector>

#include "app/companion/model/binding/thread_window_binding_snapshot.hpp"
#include "app/companion/successor_activation/companion_agent_successor_activation_error.hpp"
#include "app/computer_use/observation/liveness/target_window_liveness.hpp"
#include "platform/desktop/window_list_queries.hpp"

namespace wayfern {

struct CompanionSuccessorPredecessorCandidate {
  ThreadWindowBindingSnapshot binding;
  WindowIdentity window;  // one current window instance of the binding, in this run
  friend bool operator==(const CompanionSuccessorPredecessorCandidate&,
                         const CompanionSuccessorPredecessorCandidate&) = default;
};

// One candidate per current window instance of `captureScope` that is not `successor`, of each active
// binding whose descriptor names `bundleIdentifier`; newest binding first, equal times in stored order.
std::vector<CompanionSuccessorPredecessorCandidate> successorPredecessorCandidates(
    const std::vector<ThreadWindowBindingSnapshot>& bindings, const std::string& bundleIdentifier,
    const WindowInstanceCaptureScopeID& captureScope, WindowIdentity successor);

// The first candidate whose window is proven closed: gone from the window server's records, or kept
// there off screen, and closed by the liveness executor's word. Otherwise the first failure met on the way (predecessorLiveness),
// or predecessorWindowStillExists.
boost::asio::awaitable<std::expected<CompanionSuccessorPredecessorCandidate, CompanionAgentSuccessorActivationError>>
findClosedPredecessor(std::vector<CompanionSuccessorPredecessorCandidate> candidates,
                      platform::WindowListQueries& windowRecords, ComputerTargetWindowLivenessExecuting& liveness);

}  // namespace wayfern
