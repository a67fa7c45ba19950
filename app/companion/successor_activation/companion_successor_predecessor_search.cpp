#include "app/companion/successor_activation/companion_successor_predecessor_search.hpp"

#include <algorithm>
#include <optional>

#include "app/computer_use/input/windows/exact_window_record.hpp"

namespace wayfern {
namespace {

using Liveness = ComputerTargetWindowLivenessFailure;
using Error = CompanionAgentSuccessorActivationError;

Liveness livenessFailure(Liveness::Case kind, WindowIdentity window, std::int32_t actualProcessID = 0) {
  return {.kind = kind, .identity = window, .count = 0, .actualProcessID = actualProcessID};
}

// Proven closed, or why not: a window still there with its own process is no failure (nullopt).
using Examination = std::expected<void, std::optional<Liveness>>;

boost::asio::awaitable<Examination> examine(WindowIdentity window, platform::WindowListQueries& windowRecords,
                                            ComputerTargetWindowLivenessExecuting& liveness) {
  using RecordFailure = MacOSComputerExactWindowRecordFailure;
  const auto record = readExactWindowRecord(windowRecords, window.windowID);
  if (record) {
    if (record->processID != window.processID) {
      co_return std::unexpected(livenessFailure(Liveness::Case::identityMismatch, window, record->processID));
    }
    if (record->isOnScreen) co_return std::unexpected(std::nullopt);
    // An X client withdraws a window it closes before it destroys it, and a busy one can take seconds
    // between the two: off screen, a closure the executor proves counts; anything else leaves it present.
    const auto answer = co_await liveness.execute(window);
    if (answer && answer->has_value() && !**answer) co_return Examination{};
    co_return std::unexpected(std::nullopt);
  }
  if (record.error() == RecordFailure::queryUnavailable) {
    co_return std::unexpected(livenessFailure(Liveness::Case::queryUnavailable, window));
  }
  if (record.error() != RecordFailure::windowUnavailable) {
    co_return std::unexpected(livenessFailure(Liveness::Case::recordInvalid, window));
  }
  const auto answer = co_await liveness.execute(window);
  if (!answer) co_return std::unexpected(livenessFailure(Liveness::Case::cancelled, window));
  if (!answer->has_value()) co_return std::unexpected(answer->error());
  if (**answer) co_return std::unexpected(livenessFailure(Liveness::Case::closureConfirmationUnavailable, window));
  co_return Examination{};
}

}  // namespace

std::vector<CompanionSuccessorPredecessorCandidate> successorPredecessorCandidates(
    const std::vector<ThreadWindowBindingSnapshot>& bindings, const std::string& bundleIdentifier,
    const WindowInstanceCaptureScopeID& captureScope, WindowIdentity successor) {
  std::vector<CompanionSuccessorPredecessorCandidate> candidates;
  for (const auto& binding : bindings) {
    if (binding.lifecycle != ThreadWindowBindingLifecycle::active ||
        binding.recoveryDescriptor.bundleIdentifier() != bundleIdentifier) {
      continue;
    }
    for (const auto& evidence : binding.evidence) {
      const auto* instance = evidence.ifCurrentWindowInstance();
      if (instance && instance->captureScopeID == captureScope && instance->identity != successor) {
        candidates.push_back({binding, instance->identity});
      }
    }
  }
  std::ranges::stable_sort(candidates, [](const auto& a, const auto& b) { return a.binding.updatedAt > b.binding.updatedAt; });
  return candidates;
}

boost::asio::awaitable<std::expected<CompanionSuccessorPredecessorCandidate, CompanionAgentSuccessorActivationError>>
findClosedPredecessor(std::vector<CompanionSuccessorPredecessorCandidate> candidates,
                      platform::WindowListQueries& windowRecords, ComputerTargetWindowLivenessExecuting& liveness) {
  std::optional<Liveness> firstFailure;
  for (auto& candidate : candidates) {
    const auto examined = co_await examine(candidate.window, windowRecords, liveness);
    if (examined) co_return std::move(candidate);
    if (!firstFailure) firstFailure = examined.error();
  }
  if (firstFailure) co_return std::unexpected(Error::predecessorLiveness(*firstFailure));
  co_return std::unexpected(Error::predecessorWindowStillExists());
}

}  // namespace wayfern
