#include "app/computer_use/observation/feedback/program_action_window_observations.hpp"

#include <algorithm>
#include <unordered_map>

#include <boost/asio/this_coro.hpp>

#include "app/computer_use/observation/shared/observation_sleep.hpp"
#include "foundation/concurrency/cancellation.hpp"

namespace wayfern {

namespace {

using FeedbackReport = ComputerActionWindowFeedbackReport;
using SamplingState = ComputerActionWindowSamplingState;

// The same windows, whatever their order.
bool sameWindowSet(const ComputerActionWindowInventory& left, const ComputerActionWindowInventory& right) {
  if (left.windows.size() != right.windows.size()) return false;
  std::unordered_map<WindowIdentity, const ComputerActionWindowInventoryWindow*> byIdentity;
  for (const auto& window : left.windows) byIdentity.try_emplace(window.identity, &window);
  return std::ranges::all_of(right.windows, [&](const ComputerActionWindowInventoryWindow& window) {
    const auto found = byIdentity.find(window.identity);
    return found != byIdentity.end() && *found->second == window;
  });
}

}  // namespace

boost::asio::awaitable<void> MacOSComputerProgramActionWindowObservations::record(MacOSComputerProgramActionWindowSnapshot baseline,
                                                                                 MacOSComputerProgramWindowBinding binding) {
  return onStrand([this, baseline = std::move(baseline), binding]() mutable -> boost::asio::awaitable<void> {
    const bool known = std::ranges::any_of(entries_, [&](const Entry& entry) { return entry.target.process == binding.process; });
    if (!known) entries_.push_back({std::move(baseline), binding});
    co_return;
  });
}

boost::asio::awaitable<std::optional<foundation::Json>> MacOSComputerProgramActionWindowObservations::compare(
    platform::ProcessInstanceIdentity process) {
  return onStrand([this, process]() -> boost::asio::awaitable<std::optional<foundation::Json>> {
    const auto found = std::ranges::find_if(entries_, [&](const Entry& entry) { return entry.target.process == process; });
    if (found == entries_.end()) co_return std::nullopt;
    // Copied before the await: entries may be appended meanwhile.
    const Entry entry = *found;
    co_return co_await observe(parts_, entry.target, entry.before, ComputerActionWindowPhase::afterObservation);
  });
}

boost::asio::awaitable<std::size_t> MacOSComputerProgramActionWindowObservations::entryCount() {
  return onStrand([this]() -> boost::asio::awaitable<std::size_t> { co_return entries_.size(); });
}

boost::asio::awaitable<foundation::Json> MacOSComputerProgramActionWindowObservations::observe(
    const MacOSComputerActionWindowObservationParts& parts, MacOSComputerProgramWindowBinding target,
    MacOSComputerProgramActionWindowSnapshot baseline, ComputerActionWindowPhase phase) {
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  const auto context = [&] {
    const auto elapsed = parts.clock.continuousNow() - baseline.capturedAt;
    return ComputerActionWindowStatusContext{phase, target.windowID,
                                             std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()};
  };
  const auto processID = target.process.processID;
  if (phase == ComputerActionWindowPhase::afterAction &&
      !co_await observationSleepUntil(parts.clock, parts.clock.now() + kFirstWait)) {
    co_return FeedbackReport::decisionResult("cancelledAfterAction", context());
  }
  if (foundation::isCancelled(cancellation)) co_return FeedbackReport::decisionResult("cancelledAfterAction", context());
  const auto identity = parts.readIdentity(processID);
  if (!identity) co_return FeedbackReport::decisionResult("targetProcessUnavailableAfterAction", context());
  if (*identity != target.process) co_return FeedbackReport::decisionResult("targetProcessChangedAfterAction", context());

  auto sample = co_await MacOSComputerProgramActionWindowSnapshot::capture(parts, processID);
  auto state = SamplingState::unchanged;
  if (phase == ComputerActionWindowPhase::afterAction && baseline.inventory && sample.inventory &&
      baseline.inventory->windows != sample.inventory->windows) {
    state = SamplingState::budgetReached;
    for (int resample = 0; resample < kMaximumResamples; ++resample) {
      if (!co_await observationSleepUntil(parts.clock, parts.clock.now() + kResampleWait)) {
        state = SamplingState::cancelled;
        break;
      }
      const auto again = parts.readIdentity(processID);
      if (!again || *again != target.process) co_return FeedbackReport::decisionResult("targetProcessChangedAfterAction", context());
      auto next = co_await MacOSComputerProgramActionWindowSnapshot::capture(parts, processID);
      if (!sample.inventory || !next.inventory) {
        state = SamplingState::unavailable;
        break;
      }
      const bool converged = sameWindowSet(*sample.inventory, *next.inventory);
      sample = std::move(next);
      if (converged) {
        state = SamplingState::converged;
        break;
      }
      state = SamplingState::budgetReached;
    }
  }
  if (phase == ComputerActionWindowPhase::afterObservation) state = SamplingState::sampledAfterObservation;

  if (!baseline.inventory || !sample.inventory) co_return FeedbackReport::unavailableResult(baseline.inventory, sample.inventory, context());
  const std::vector<ComputerActionFocusResult> beforeFocus{baseline.focus, baseline.systemFocus};
  const std::vector<ComputerActionFocusResult> afterFocus{sample.focus, sample.systemFocus};
  auto candidates = FeedbackReport::candidates(*baseline.inventory, beforeFocus, *sample.inventory, afterFocus, processID);
  const auto closed = FeedbackReport::closedWindows(*baseline.inventory, *sample.inventory);
  const bool focusPartial = std::ranges::any_of(beforeFocus, [](const auto& focus) { return !focus.has_value(); }) ||
                            std::ranges::any_of(afterFocus, [](const auto& focus) { return !focus.has_value(); });
  if (candidates.empty() && closed.empty() && !focusPartial) co_return FeedbackReport::noChangeResult(context());
  const auto omitted = candidates.size() > FeedbackReport::kMaximumCandidates ? candidates.size() - FeedbackReport::kMaximumCandidates : 0;
  candidates.resize(std::min(candidates.size(), FeedbackReport::kMaximumCandidates));
  std::vector<WindowIdentity> shown;
  for (const auto& candidate : candidates) shown.push_back(candidate.window.identity);
  const auto inventory = parts.makeInventory();
  const auto metadata = co_await inventory->metadata(std::move(shown));
  co_return FeedbackReport::changesResult(candidates, omitted, closed, focusPartial, metadata, processID, state, context());
}

}  // namespace wayfern
