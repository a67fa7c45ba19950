#include "app/computer_use/input/background/system_focus_steal_preventer.hpp"

#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {
namespace {

using Failure = ComputerScrollWindowRoutingFailure;
using FailureCase = ComputerScrollWindowRoutingFailure::Case;

boost::asio::awaitable<bool> callerCancelled() {
  const auto state = co_await boost::asio::this_coro::cancellation_state;
  co_return foundation::isCancelled(state);
}

}  // namespace

MacOSComputerSystemFocusStealPreventer::MacOSComputerSystemFocusStealPreventer(MacOSComputerFocusStealPreventerParts parts)
    : Actor(parts.executor), parts_(std::move(parts)) {}

MacOSComputerSystemFocusStealPreventer::~MacOSComputerSystemFocusStealPreventer() {
  // A lease never ended keeps its filter: it goes with the preventer.
  if (installation_) parts_.stream.removeFilter(*installation_);
}

FocusStealUptime MacOSComputerSystemFocusStealPreventer::now() const { return uptimeNanoseconds(parts_.clock.now()); }

MacOSComputerFocusStealFilterSnapshot MacOSComputerSystemFocusStealPreventer::snapshot() const {
  const std::lock_guard lock(filterState_->lock);
  return filterState_->snapshot;
}

boost::asio::awaitable<std::expected<MacOSComputerSystemFocusStealPreventionLease, Failure>>
MacOSComputerSystemFocusStealPreventer::beginPrevention(std::int32_t processID) {
  return onStrand([this, processID]() -> boost::asio::awaitable<std::expected<Lease, Failure>> {
    // Cancellation is looked at where the steps allow it; the clean-up awaits always run.
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    if (co_await callerCancelled()) co_return std::unexpected(Failure::inputCancelledAfter(false));
    ++pendingBegins_;
    std::expected<Lease, Failure> outcome = std::unexpected(Failure::of(FailureCase::focusStealPreventionUnavailable));
    try {
      outcome = co_await begin(processID);
    } catch (const boost::system::system_error&) {
      // Cancelled while it waited for the desktop.
      outcome = std::unexpected(Failure::inputCancelledAfter(false));
    }
    --pendingBegins_;
    co_await uninstallIfIdle();
    co_return outcome;
  });
}

boost::asio::awaitable<std::expected<MacOSComputerSystemFocusStealPreventionLease, Failure>>
MacOSComputerSystemFocusStealPreventer::begin(std::int32_t processID) {
  const auto frontmost = co_await frontmostProcess();
  if (co_await callerCancelled()) co_return std::unexpected(Failure::inputCancelledAfter(false));
  Lease lease{foundation::Uuid::random(), processID, frontmost == processID, 0};
  {
    const std::lock_guard lock(filterState_->lock);
    lease.externalInputSequenceAtStart = filterState_->snapshot.externalInputSequence;
  }
  if (lease.wasAlreadyFrontmost) {
    leases_.emplace(lease.id, lease);
    co_return lease;
  }
  if (parts_.settler.releaseAvailability() != MacOSComputerKeyFocusReleaseAvailability::available) {
    co_return std::unexpected(Failure::of(FailureCase::focusStealPreventionUnavailable));
  }
  if (!co_await ensureInstalled()) co_return std::unexpected(Failure::of(FailureCase::focusStealPreventionUnavailable));
  if (co_await callerCancelled()) co_return std::unexpected(Failure::inputCancelledAfter(false));
  {
    const std::lock_guard lock(filterState_->lock);
    auto& snapshot = filterState_->snapshot;
    if (snapshot.processIDs.empty()) {
      snapshot.resetDiagnostics();
      snapshot.externalInputUptimeNanoseconds.reset();
    }
    snapshot.processIDs.insert(processID);
  }
  leases_.emplace(lease.id, lease);
  co_return lease;
}

boost::asio::awaitable<std::optional<std::int32_t>> MacOSComputerSystemFocusStealPreventer::frontmostProcess() {
  auto reading = parts_.blocking.run([&workspace = parts_.workspace] { return workspace.frontmostApplicationProcessID(); });
  co_return co_await std::move(reading);
}

boost::asio::awaitable<bool> MacOSComputerSystemFocusStealPreventer::ensureInstalled() {
  requireOwnStrand();
  if (installation_) co_return true;
  if (!installationTask_) {
    auto task = std::make_shared<foundation::SharedOutcome<Installation>>();
    installationTask_ = task;
    auto install = [this, task]() -> boost::asio::awaitable<void> {
      auto installing = parts_.blocking.run(
          [&stream = parts_.stream, state = filterState_, settler = parts_.settler, &clock = parts_.clock] {
            return stream.installFilter([state, settler, &clock](const platform::FocusStreamEvent& event) {
              return filterFocusStreamEvent(*state, event, uptimeNanoseconds(clock.now()), settler);
            });
          });
      auto installed = co_await std::move(installing);
      if (installed && installationTask_ != task) {
        // Every begin that waited for it was cancelled and the idle clean-up dropped it meanwhile.
        co_await removeFilter(*installed);
      }
      task->resolve(std::move(installed));
    };
    foundation::spawnTask(strand(), install, "focus filter installation");
  }
  const auto task = installationTask_;
  const auto installed = co_await task->wait();
  if (!installed) {
    // The next begin tries again, once the idle clean-up has dropped this attempt.
    co_return false;
  }
  if (installationTask_ == task && !installation_) installation_ = *installed;
  co_return installation_.has_value();
}

boost::asio::awaitable<void> MacOSComputerSystemFocusStealPreventer::uninstallIfIdle() {
  requireOwnStrand();
  {
    const std::lock_guard lock(filterState_->lock);
    if (!filterState_->snapshot.processIDs.empty()) co_return;
  }
  if (pendingBegins_ != 0) co_return;
  const auto installation = installation_;
  installation_.reset();
  installationTask_.reset();
  if (!installation) co_return;
  co_await removeFilter(*installation);
}

boost::asio::awaitable<void> MacOSComputerSystemFocusStealPreventer::removeFilter(platform::FocusFilterToken token) {
  auto removing = parts_.blocking.run([&stream = parts_.stream, token] { stream.removeFilter(token); });
  co_await std::move(removing);
}

boost::asio::awaitable<std::expected<void, ComputerScrollWindowRoutingFailure>>
MacOSComputerSystemFocusStealPreventer::noteSyntheticAction(Lease lease) {
  return onStrand([this, lease]() -> boost::asio::awaitable<std::expected<void, Failure>> {
    const auto found = leases_.find(lease.id);
    if (found == leases_.end() || found->second != lease) {
      co_return std::unexpected(Failure::of(FailureCase::focusStealPreventionLeaseInvalid));
    }
    if (!lease.wasAlreadyFrontmost) {
      const std::lock_guard lock(filterState_->lock);
      auto& snapshot = filterState_->snapshot;
      if (snapshot.processIDs.contains(lease.processID)) snapshot.syntheticActionUptimeNanoseconds[lease.processID] = now();
    }
    co_return std::expected<void, Failure>{};
  });
}

boost::asio::awaitable<std::expected<void, ComputerScrollWindowRoutingFailure>>
MacOSComputerSystemFocusStealPreventer::endPrevention(Lease lease) {
  return onStrand([this, lease]() -> boost::asio::awaitable<std::expected<void, Failure>> {
    co_await boost::asio::this_coro::throw_if_cancelled(false);
    const auto found = leases_.find(lease.id);
    if (found == leases_.end() || found->second != lease) {
      co_return std::unexpected(Failure::of(FailureCase::focusStealPreventionLeaseInvalid));
    }
    leases_.erase(found);
    if (lease.wasAlreadyFrontmost) co_return std::expected<void, Failure>{};

    bool cancelled = co_await callerCancelled();
    if (!cancelled) {
      FocusStealUptime remaining = 0;
      {
        const std::lock_guard lock(filterState_->lock);
        const auto& actions = filterState_->snapshot.syntheticActionUptimeNanoseconds;
        if (const auto action = actions.find(lease.processID); action != actions.end()) {
          const auto current = now();
          remaining = action->second > current ? kPreventionSettleNanoseconds
                                                : std::max<FocusStealUptime>(0, kPreventionSettleNanoseconds - (current - action->second));
        }
      }
      try {
        if (remaining > 0) co_await parts_.clock.sleepFor(std::chrono::nanoseconds(remaining));
      } catch (const boost::system::system_error&) {
        cancelled = true;
      }
      cancelled = cancelled || co_await callerCancelled();
    }

    struct EndReading {
      bool filterEnabled = false;
      std::optional<std::int32_t> frontmost;
    };
    auto reading = parts_.blocking.run(
        [&stream = parts_.stream, &workspace = parts_.workspace, installation = installation_] {
          return EndReading{installation && stream.filterEnabled(*installation), workspace.frontmostApplicationProcessID()};
        });
    EndReading state;
    try {
      state = co_await std::move(reading);
    } catch (const boost::system::system_error&) {
      cancelled = true;
    }

    std::uint64_t externalInputSequence = 0;
    ComputerFocusTheftEvidence evidence;
    {
      const std::lock_guard lock(filterState_->lock);
      auto& snapshot = filterState_->snapshot;
      externalInputSequence = snapshot.externalInputSequence;
      evidence = snapshot.evidence(lease.processID);
      snapshot.syntheticActionUptimeNanoseconds.erase(lease.processID);
      snapshot.processIDs.erase(lease.processID);
    }
    co_await uninstallIfIdle();

    if (cancelled) co_return std::unexpected(Failure::of(FailureCase::focusStealPreventionCancelled));
    if (!state.filterEnabled) co_return std::unexpected(Failure::of(FailureCase::focusStealPreventionDisabled));
    if (externalInputSequence != lease.externalInputSequenceAtStart) {
      co_return std::unexpected(Failure::of(FailureCase::focusStealPreventionCompetingInputObserved));
    }
    if (state.frontmost == lease.processID) co_return std::unexpected(Failure::postconditionFailed(evidence));
    co_return std::expected<void, Failure>{};
  });
}

}  // namespace wayfern
